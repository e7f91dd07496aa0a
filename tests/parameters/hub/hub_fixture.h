/*
** tests/parameters/hub/hub_fixture.h
** A device of real records in a real patcher for the hub's tests: owners
** in boxes with registered records of chosen order, type and visibility,
** the hub's messages sent by name with their plain arguments, and views
** of its current table.
*/
#pragma once

#include "../host_devices.h"
#include "../record/record_fixture.h"

#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/hub/param_touched_array.h"
#include "parameters/hub/patcher_parameters.h"

#include "qor/linklist.h"
#include "qor/message.h"

#include <string>
#include <vector>

namespace qor::test::hubtest {

using record::S;

struct Spec {
    const char *name;
    qlong order = 0;
    int32_t type = PARAM_TYPE_FLOAT;
    char invisible = 0;
};

class HubTest : public record::RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        host::log() = host::Log{};
    }
    void TearDown() override {
        host::log() = host::Log{};
        RecordTest::TearDown();
    }

    // A registered record of a new owner in `patcher` (the test's own by
    // default).
    param_object *param(Spec s, object *patcher = nullptr) {
        object *box = make_object_box(patcher ? patcher : p, "param_test_owner");
        auto *o = box ? reinterpret_cast<record::Owner *>(jbox_get_object(box)) : nullptr;
        param_object *x = o ? param_object_new(&o->ob) : nullptr;
        if (!x)
            return nullptr;
        object_obex_store(o, S("_parameter"), x);
        x->longname = S(s.name);
        x->order = s.order;
        x->type = s.type;
        x->invisible = s.invisible;
        param_object_loadfn(x);
        return x;
    }

    object *hub(object *patcher = nullptr) {
        return parameter_get_hub_for_patcher(patcher ? patcher : p, 1);
    }
    param_hub *rec(object *patcher = nullptr) { return qor::hub_record(hub(patcher)); }

    // The hub's messages take plain C arguments, some of them doubles:
    // they are called through their method as a host's wrapper does.
    template <class... A> void *call(const char *message, A... args) {
        return call_on(hub(), message, args...);
    }
    template <class... A> static void *call_on(object *h, const char *message, A... args) {
        method m = object_getmethod(h, S(message));
        EXPECT_NE(m, nullptr) << message;
        return m ? reinterpret_cast<void *(*)(object *, A...)>(m)(h, args...) : nullptr;
    }
    qlong lcall(const char *message, auto... args) {
        return reinterpret_cast<qlong>(call(message, args...));
    }

    void gather_swap(qlong toplevel = 0) {
        call("gather", toplevel);
        call("swap");
    }

    // Long names of the current list, and by index ("-" for an empty slot).
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        param_hub *x = rec();
        for (qlong i = 0, n = x->cur && x->cur->list ? linklist_getsize(x->cur->list) : 0; i < n;
             i++)
            out.push_back(static_cast<param_object *>(linklist_getindex(x->cur->list, i))
                              ->longname->name);
        return out;
    }
    std::vector<std::string> indexed() {
        std::vector<std::string> out;
        param_hub *x = rec();
        for (qlong i = 0; x->cur && x->cur->indexed && i < x->cur->count; i++)
            out.push_back(x->cur->indexed[i]
                              ? reinterpret_cast<param_object *>(x->cur->indexed[i])->longname->name
                              : "-");
        return out;
    }
    static std::vector<std::string> heard() {
        auto out = host::log().heard;
        host::log().heard.clear();
        return out;
    }
};

} // namespace qor::test::hubtest
