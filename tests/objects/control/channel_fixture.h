/*
** tests/objects/control/channel_fixture.h
** The channel and patcher-control objects in patchers, made from box
** text and heard through the storage objects' recorders; deferred work is
** run by main-queue passes.
*/
#pragma once

#include "tests/objects/storage/storage_fixture.h"

#include "qor/scheduler.h"

namespace qor::test::control {

using namespace qor::test::storage;

class ControlFixture : public StorageCases {
protected:
    void SetUp() override {
        StorageCases::SetUp();
        send_initclass();
        receive_initclass();
        thispatcher_initclass();
        pcontrol_initclass();
    }

    void TearDown() override {
        StorageCases::TearDown();
        for (object *x : after_patchers)
            object_free(x);
    }

    // The object of a box of that text in patcher q.
    object *make_in(object *q, const char *text) {
        object *box = make_object_box(q, text);
        return box ? jbox_get_object(box) : nullptr;
    }

    // Main-queue passes until nothing deferred is left (a bounded few).
    static void passes(int n = 3) {
        for (int i = 0; i < n; i++)
            sched_dequeue();
    }

    // Freed after the patchers, whose objects keep pointers to them.
    std::vector<object *> after_patchers;
};

} // namespace qor::test::control
