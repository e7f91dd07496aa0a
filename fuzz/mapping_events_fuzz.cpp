// Incoming controls reaching a patcher's mapping table: the input is read
// as records of six bytes, each a MIDI message as the MIDI layer offers it
// (any kind byte, data bytes, a signed channel, a port number) or a key
// press or release as the key notifier announces it (any codes and
// modifier bits). The table maps controllers, 14-bit controllers, notes,
// pitch bend and keys to Float, Int and Enum parameters in every trigger,
// pickup and relative mode, with ranges inverted and empty. Nothing may
// crash, and no parameter may take a value that is not a number.
#include "tests/patcher/document/light_box.h"

#include "fuzz/fuzz_hub_device.h"
#include "fuzz/fuzz_registry.h"
#include "parameters/api/parameter_api.h"
#include "parameters/mapping/mapping_sources.h"
#include "parameters/mapping/parameter_map.h"
#include "support/boot.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using qor::fuzz::check;

struct Mapping {
    const char *type, *src, *dst;
    double min, zod, scale;
    qlong steps, flags, trigger, pickup, relative;
};

// Every mode against each kind of control.
constexpr Mapping k_mappings[] = {
    {"midi", "7.ctrl.0.chan.midi", "float", 0, 1, 1, 0, 2, 0, 1, 0},
    {"midi", "7.ctrl.0.chan.midi", "int", 5, -5, 2, 4, 2, 0, 2, 0},
    {"midi", "7.ctrl.0.chan.midi", "enum", 0, 2, 1, 0, 2, 0, 0, 1},
    {"midi", "8.ctrl.1.chan.midi", "flat", 0.5, 0.5, 1, 0, 2, 0, 1, 2},
    {"midi", "8.ctrl.1.chan.midi", "float", 1, 0, 0.5, 1, 2, 0, 0, 3},
    {"midi", "7.ctrl14.0.chan.midi", "enum", 2, 0, 1, 0, 2, 0, 2, 0},
    {"midi", "60.note.0.chan.midi", "int", -5, 5, 1, 0, 3, 2, 0, 0},
    {"midi", "61.note.0.chan.midi", "enum", 2, 0, 1, 0, 3, 2, 0, 0},
    {"midi", "62.note.0.chan.midi", "flat", 0.5, 0.5, 1, 0, 3, 3, 0, 0},
    {"midi", "bend.0.chan.midi", "flat", 0.5, 0.5, 1, 0, 2, 0, 2, 1},
    {"key", "0.modifiers.97.code.key", "float", 0, 1, 1, 0, 1, 0, 0, 0},
    {"key", "2.modifiers.-7.code.key", "int", -5, 5, 1, 0, 1, 1, 0, 0},
    {"key", "0.modifiers.-2.code.key", "enum", 0, 2, 1, 0, 1, 2, 0, 0},
};

constexpr const char *k_names[] = {"float", "int", "enum", "flat"};

object *make_device() {
    object *p = qor::fuzz::make_patcher();
    qor::fuzz::parameter(p, "float", PARAM_TYPE_FLOAT, 0, 0);
    qor::fuzz::parameter(p, "int", PARAM_TYPE_INT, 0, 1)->mmax = 5;
    qor::fuzz::parameter(p, "enum", PARAM_TYPE_ENUM, 0, 2);
    param_object *flat = qor::fuzz::parameter(p, "flat", PARAM_TYPE_FLOAT, 0, 3);
    flat->mmin = flat->mmax = 0.5;
    for (const Mapping &m : k_mappings) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("srctype"), gensym(m.type));
        dictionary_appendsym(d, gensym("srcname"), gensym(m.src));
        dictionary_appendsym(d, gensym("dstname"), gensym(m.dst));
        dictionary_appendfloat(d, gensym("min"), m.min);
        dictionary_appendfloat(d, gensym("zod"), m.zod);
        dictionary_appendfloat(d, gensym("scale"), m.scale);
        dictionary_appendfloat(d, gensym("steps"), double(m.steps));
        for (auto [key, v] : {std::pair{"flags", m.flags}, {"trigger", m.trigger},
                              {"pickup", m.pickup}, {"relative", m.relative}})
            dictionary_appendlong(d, gensym(key), v);
        check(parameter_map_docreate_direct(p, d) == 0);
        object_free(d);
    }
    return p;
}

void check_values(object *p) {
    for (const char *name : k_names) {
        atom a;
        atom *v = &a;
        qlong n = 1;
        if (parameter_api_getvalue(p, gensym(name), &n, &v) == 0)
            check(std::isfinite(atom_getfloat(v)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::fuzz::boot_with_patchers();
    parameter_map_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qor::mapping::midi_pairing_reset();
    object *p = make_device();
    object *notifier = static_cast<object *>(gensym("##eventnotifier##")->thing);
    for (size_t at = 0; at + 6 <= size && at < 6 * 256; at += 6) {
        const uint8_t *r = data + at;
        if (r[0] & 1) {
            qlong words[4] = {r[1], r[2], qlong(r[3]) | (qlong(r[4] & 3) << 8), int8_t(r[5])};
            if (notifier)
                object_notify(notifier, gensym(r[0] & 2 ? "keyup" : "key"), words);
            else
                parameter_map_source_key_newevent_keycode(words[3], words[2], !(r[0] & 2));
        } else {
            midi_eventnotification e{uint8_t(r[0] >> 1 & 7), r[1], r[2], int8_t(r[3]),
                                     gensym(r[4] & 1 ? "one" : "two"), int16_t(r[5] % 4)};
            parameter_map_global_midievent(&e);
        }
        check_values(p);
    }
    object_free(p);
    return 0;
}
