/*
** tests/parameters/mapping/mapping_fixture.h
** Real parameters in a real patcher with its mapping table: registered
** records of chosen type and range, mappings made directly, MIDI messages
** and keys offered as the MIDI layer and the key notifier offer them, and
** the parameters' values read back.
*/
#pragma once

#include "../record/record_fixture.h"

#include "parameters/api/parameter_api.h"
#include "patcher/controller/controller_hooks.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/mapping/mapping_sources.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/mapping/parameter_map_record.h"

#include "core/classes/class_record.h"
#include "qor/dictionary.h"
#include "qor/live.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/sysmem.h"
#include "qor/sysmidi.h"

#include <string>

namespace qor::test::mapping {

using record::S;

class MappingTest : public record::RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        qor::mapping::midi_pairing_reset();
        // Every edit a second after the last: none merges with another.
        saved_now = controller_hooks().now;
        controller_hooks().now = [] {
            static double t = 0;
            return t += 1000;
        };
    }
    void TearDown() override {
        controller_hooks().now = saved_now;
        RecordTest::TearDown();
    }
    decltype(ControllerHooks::now) saved_now = nullptr;

    // A registered record of that type ("0" Float, "1" Int, "2" Enum) and
    // range in a box of the patcher.
    param_object *param(const char *name, const char *type = "0", const char *range = "0 100") {
        param_object *x = make_record();
        if (!x)
            return nullptr;
        set(x, "parameter_type", type);
        if (range)
            set(x, "parameter_range", range);
        x->speedlim = 0;
        x->longname = S(name);
        param_object_loadfn(x);
        owner->sets->clear();
        return x;
    }
    parameter_map *table() { return parameter_map_frompatcher(p, 1); }

    // A mapping made directly, as a document's table makes it.
    struct Map {
        const char *type, *src, *dst;
        double min = 0, zod = 1;
        qlong flags = 2;
        double scale = 1;
        qlong steps = 0, trigger = 0, pickup = 0, relative = 0;
    };
    qerr map(const Map &m) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, S("srctype"), S(m.type));
        dictionary_appendsym(d, S("srcname"), S(m.src));
        dictionary_appendsym(d, S("dstname"), S(m.dst));
        dictionary_appendfloat(d, S("min"), m.min);
        dictionary_appendfloat(d, S("zod"), m.zod);
        dictionary_appendfloat(d, S("scale"), m.scale);
        dictionary_appendfloat(d, S("steps"), double(m.steps));
        dictionary_appendlong(d, S("flags"), m.flags);
        dictionary_appendlong(d, S("trigger"), m.trigger);
        dictionary_appendlong(d, S("pickup"), m.pickup);
        dictionary_appendlong(d, S("relative"), m.relative);
        const qerr err = parameter_map_docreate_direct(p, d);
        object_free(d);
        return err;
    }
    // The stored record (the table's own), or null.
    parameter_mapinfo *stored(const char *type, const char *dst) {
        return qor::mapping::stored(table(), S(type), S(dst));
    }

    double value(const char *name) {
        atom a;
        atom *v = &a;
        qlong n = 1;
        return parameter_api_getvalue(p, S(name), &n, &v) == 0 ? atom_getfloat(v) : -999;
    }
    void setvalue(const char *name, double v) {
        atom a;
        atom_setfloat(&a, v);
        ASSERT_EQ(parameter_api_setvalue(p, S(name), 1, &a), 0) << name;
    }

    // The parameter's owner changes its value itself, as a dial does
    // when it is dragged.
    void move(const char *name, double real) {
        auto *x = reinterpret_cast<param_object *>(object_parameter_get_param_object(p, S(name)));
        ASSERT_NE(x, nullptr) << name;
        auto *o = reinterpret_cast<record::Owner *>(x->owner);
        atom_setfloat(o->value->data(), real);
        object_notify(o, S("modified"), nullptr);
    }

    // Channel messages as the MIDI layer offers them.
    static void midi(unsigned char kind, unsigned char d1, unsigned char d2, qlong channel = 0,
                     const char *port = "Keys", int16_t number = 0) {
        midi_eventnotification e{kind, d1, d2, channel, gensym(port), number};
        parameter_map_global_midievent(&e);
    }
    static void cc(unsigned char controller, unsigned char v, qlong channel = 0) {
        midi(3, controller, v, channel);
    }
    static qlong key(qlong code, qlong modifiers, bool down) {
        return parameter_map_source_key_newevent_keycode(code, modifiers, down ? 1 : 0);
    }
};

} // namespace qor::test::mapping
