// Bytes from MIDI drivers, which come from other programs and devices:
// random packets (running status, system exclusive split across packets,
// real-time bytes, a disabled port, a port already deleted) go through
// the ring and the poll's delivery to one object of each typed input
// class. Nothing may read outside a packet or leave the ring unaligned.
#include "midiaudio/midi/midi_layer.h"
#include "midiaudio/midiaudio_entries.h"
#include "support/boot.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct FuzzDriver {
    t_mididriver base;
};

t_midiportinfo *g_ports[4];

void *fuzz_driver_new() {
    auto *x = static_cast<FuzzDriver *>(
        object_alloc(class_findbyname(gensym("nobox"), gensym("qorfuzzmidi"))));
    if (x)
        x->base.name = gensym("qorfuzzmidi");
    return x;
}

void fuzz_driver_info(FuzzDriver *x) { x->base.usable = 1; }

void fuzz_driver_setup(FuzzDriver *x, object *) {
    const char *names[] = {"one", "two", "off", "gone"};
    for (int i = 0; i < 4; i++)
        g_ports[i] = sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym(names[i]), &x->base.ob,
                                        1, i == 2 ? 0 : SYSMIDI_PORT_ENABLED);
    g_ports[1]->offset = 16;
}

void start() {
    qorclass *c = class_new("qorfuzzmidi", qor::as_method(fuzz_driver_new), nullptr,
                            sizeof(FuzzDriver), nullptr, 0);
    class_addmethod(c, qor::as_method(fuzz_driver_info), "mididriverinfo", 0);
    class_addmethod(c, qor::as_method(fuzz_driver_setup), "setup", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    qor::midi::default_driver_class() = "qorfuzzmidi";
    sysmidi_init();
    if (!sysmidi_usingdriver())
        std::abort();
    g_ports[3]->deleted = 1;
    sysmidi_deletemarked(1);
    midiaudio_initclasses();
    const char *texts[][3] = {{"notein", "", ""},  {"ctlin", "", ""},     {"polyin", "two", "3"},
                              {"pgmin", "b", ""}, {"touchin", "19", ""}, {"bendin", "one", "1"}};
    for (const auto &t : texts) {
        atom args[2];
        qlong argc = 0;
        for (int i = 1; i < 3 && t[i][0]; i++) {
            if (t[i][0] >= '0' && t[i][0] <= '9')
                atom_setlong(args + argc++, std::atol(t[i]));
            else
                atom_setsym(args + argc++, gensym(t[i]));
        }
        if (!object_new_typed(gensym("box"), gensym(t[0]), argc, args))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!sysmidi_getinstance()) {
        qor::test::boot();
        start();
    }
    size_t at = 0;
    while (at < size) {
        // Port in bits 0-1, length - 1 in bits 2-5 (15: the next byte
        // holds it), stamp on receipt in bit 7, a poll after it in bit 6.
        const uint8_t op = data[at++];
        size_t length = size_t((op >> 2) & 0x0f) + 1;
        if (length == 16 && at < size)
            length = size_t(data[at++]) + 1;
        length = std::min(length, size - at);
        if (length == 0)
            break;
        sysmidi_enqbigpacket(g_ports[op & 3], data + at, qlong(length), op & 0x80, 0.0);
        at += length;
        if (op & 0x40)
            sched_poll(1);
    }
    for (int i = 0; i < 10000 && sysmidi_haspacket(); i++)
        sched_poll(1);
    if (sysmidi_haspacket())
        std::abort();
    return 0;
}
