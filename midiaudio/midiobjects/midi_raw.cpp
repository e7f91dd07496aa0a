/*
** midiaudio/midiobjects/midi_raw.cpp
** The raw byte classes: "midiin", "rtin" and "sysexin" hear packets on
** three named channels, "midiout" sends single bytes. Each delivery sends
** one copy of the packet's bytes; receivers on other schedulers get it
** later, so the copy is freed by the send's completion, after the last of
** them.
*/
#include "midiaudio/midiobjects/midi_raw.h"

#include "midiaudio/midi/midi_layer.h"
#include "midiaudio/midiobjects/midi_common.h"
#include "midiaudio/midiaudio_entries.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "core/messaging/through_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/through.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace qor::midi {
namespace raw {
namespace {

// Passes raw MIDI bytes between ports and objects. For input, midiin_sendinput picks one of three
// named channels by kind, copies the packet and sends the copy; midiin_input unpacks it in the
// receiving object, and midiin_input1 tests the port and puts the bytes out one by one. For
// output, midiout_int writes a single byte to the object's port, and floats and lists go through
// it too. make_raw_classes must have run first: until the channels are made, incoming packets are
// dropped.
enum Kind { kRealtime = 1, kPacket = 2, kSysex = 3 };

struct RawInputClass {
    const char *name;
    const char *channelname;
    const char *assist;
    bool allportswithout; // without a port: the bytes of every port
    qorclass *cls;
};

RawInputClass g_inputs[] = {
    {"midiin", "##midiin_midiin##", " Raw MIDI Messages", false, nullptr},
    {"rtin", "##midiin_rtin##", " Incoming MIDI Clock Messages", true, nullptr},
    {"sysexin", "##midiin_sysexin##", " System-Exclusive Messages", true, nullptr},
};

// Indexes g_inputs and g_channels alike, so their orders must agree. It is not the Kind number:
// kind 2 maps to index 0.
enum InputIndex { kMidiin, kRtin, kSysexin };

// Delivery may read these while the classes are still being made. The release store and acquire
// load mean it sees either null, and drops the packet, or a channel that is completely made.
std::atomic<through *> g_channels[3]; // by input index, made once

struct RawIn {
    MidiCommon c;
    const RawInputClass *kind;
    outlet *out;
};

struct RawOut {
    MidiCommon c;
};

qorclass *g_midiout = nullptr;
thread_local const RawInputClass *t_making = nullptr;

// bytes is borrowed: the copy is freed once the send completes, so nothing here may keep the
// pointer.
void midiin_input1(RawIn *x, t_midiportinfo *port, unsigned char *bytes, qlong length) {
    if (!x->c.enabled || !bytes)
        return;
    if (x->c.pluginterface)
        midicommon_getport(&x->c);
    t_midiportinfo *mine = current_port(&x->c);
    // With a port of its own the object takes that port's packets alone. Without one, "rtin" and
    // "sysexin" take any port, while "midiin" stays silent.
    if (mine ? port != mine : !x->kind->allportswithout)
        return;
    // The whole length: one system-exclusive packet may exceed 64 KB.
    for (qlong i = 0; i < length; i++)
        outlet_int(x->out, bytes[i]);
}

void midiin_input(RawIn *x, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return;
    eventcontext_begin(EVENTCONTEXT_MIDI, 0, x, x);
    // The second atom carries a plain byte pointer in an object slot, so it must not be treated as
    // an object.
    midiin_input1(x, reinterpret_cast<t_midiportinfo *>(atom_getobj(argv)),
                  reinterpret_cast<unsigned char *>(atom_getobj(argv + 1)), atom_getlong(argv + 2));
    eventcontext_end();
}

void midiin_assist(RawIn *x, void *, qlong io, qlong n, char *s) {
    if (!s || n != 0)
        return;
    std::snprintf(s, 512, "%s", io == 1 ? " port Message Sets MIDI Input Port/Device" : x->kind->assist);
}

void *construct_input(qlong portid, qlong n1, qlong, qlong, qlong letter, qlong found) {
    const RawInputClass *k = t_making;
    auto *x = static_cast<RawIn *>(object_alloc(k->cls));
    if (!x)
        return nullptr;
    x->kind = k;
    x->c.raw = 1;
    midicommon_setup(&x->c, {portid, 0, letter, found, true, k->channelname});
    // "midiin" would stay silent without a port, so it falls back to the input port at offset 16 *
    // n1: 0 gives 0, 1 gives 16. With pluginterface set, midiin_input1 looks the port up at each
    // packet instead.
    if (k == &g_inputs[kMidiin] && !x->c.pluginterface && !current_port(&x->c))
        store_port(&x->c, sysmidi_offsettoport(16 * n1, 1));
    x->out = intout(x);
    return x;
}

void *rawin_new(const RawInputClass *k, qlong argc, atom *argv) {
    const RawInputClass *was = t_making;
    t_making = k;
    void *x = nullptr;
    if (k == &g_inputs[kMidiin]) {
        // Made while no poll runs: the poll reads the port of every "midiin".
        critical timer = scheduler_get_timer_critical(scheduler_getglobal());
        // The lock spans the whole of getmidiargs, because construct_input sets the port inside
        // it. Nothing may return before the matching exit.
        critical_enter(timer);
        x = getmidiargs(construct_input, 1, k->name, argc, argv);
        critical_exit(timer);
    } else {
        x = getmidiargs(construct_input, 1, k->name, argc, argv);
    }
    t_making = was;
    return x;
}

template <int I> void *rawin_new_for(symbol *, qlong argc, atom *argv) {
    return rawin_new(&g_inputs[I], argc, argv);
}

void rawin_free(RawIn *x) { midicommon_free(&x->c); }

template <int I> void make_input_class() {
    RawInputClass &k = g_inputs[I];
    qorclass *c = class_new(k.name, as_method(rawin_new_for<I>), as_method(rawin_free),
                            sizeof(RawIn), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(RawIn, c) + offsetof(MidiCommon, obex));
    class_addmethod(c, as_method(midiin_input), "input", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiin_input1), "input1", ATOM_CANT, 0);
    class_addmethod(c, as_method(midiin_assist), "assist", ATOM_CANT, 0);
    midicommon_addmethods(c);
    class_register(gensym("box"), c);
    k.cls = c;
}

void midiout_int(RawOut *x, qlong value) {
    if (!x->c.enabled)
        return;
    if (x->c.pluginterface)
        midicommon_getport(&x->c);
    // The byte is passed on as given, with no clamp and no status byte added; without a port it is
    // dropped.
    if (t_midiportinfo *port = current_port(&x->c))
        sysmidi_sendbytes(port, 1, value, 0, 0);
}

void midiout_float(RawOut *x, double value) { midiout_int(x, qor::truncate_float(value)); }

void midiout_list(RawOut *x, symbol *, qlong argc, atom *argv) {
    for (qlong i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_LONG)
            midiout_int(x, atom_getlong(argv + i));
}

void midiout_info(RawOut *) { sysmidi_listinfo(); }

void midiout_assist(RawOut *, void *, qlong io, qlong n, char *s) {
    if (s && io == 1 && n == 0)
        std::snprintf(s, 512, " Raw MIDI Messages");
}

void *construct_output(qlong portid, qlong, qlong, qlong, qlong letter, qlong found) {
    auto *x = static_cast<RawOut *>(object_alloc(g_midiout));
    if (!x)
        return nullptr;
    x->c.raw = 1;
    midicommon_setup(&x->c, {portid, 0, letter, found, false, nullptr});
    // Without a port the object takes the output port at offset 0; no argument shifts it, unlike
    // "midiin".
    if (!x->c.pluginterface && !current_port(&x->c))
        store_port(&x->c, sysmidi_offsettoport(0, 0));
    return x;
}

void *midiout_new(symbol *, qlong argc, atom *argv) {
    return getmidiargs(construct_output, 0, "midiout", argc, argv);
}

void midiout_free(RawOut *x) { midicommon_free(&x->c); }

void make_midiout() {
    qorclass *c = class_new("midiout", as_method(midiout_new), as_method(midiout_free),
                            sizeof(RawOut), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(RawOut, c) + offsetof(MidiCommon, obex));
    class_addmethod(c, as_method(midiout_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiout_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiout_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiout_info), "info", 0);
    class_addmethod(c, as_method(midiout_assist), "assist", ATOM_CANT, 0);
    midicommon_addmethods(c);
    class_register(gensym("box"), c);
    // construct_output allocates from this pointer; with a single output class no t_making is
    // needed.
    g_midiout = c;
}

void make_all() {
    // The channels live as long as the program: delivery needs no lookup.
    for (int i : {kMidiin, kRtin, kSysexin})
        g_channels[i].store(through_new(gensym(g_inputs[i].channelname)),
                            std::memory_order_release);
    // The channels come first, so that they exist by the time an object can be made to listen on
    // them.
    make_input_class<kMidiin>();
    make_input_class<kRtin>();
    make_input_class<kSysexin>();
    make_midiout();
}

void free_copy(void *bytes) { sysmem_freeptr(bytes); }

} // namespace

void make_raw_classes() {
    static std::once_flag once;
    // Four entry points lead here; the first call makes all four classes, and concurrent callers
    // wait for it.
    std::call_once(once, make_all);
}

} // namespace raw

void midiin_sendinput(qlong kind, scheduler *s, t_midiparsestate *, t_midiportinfo *port,
                      const unsigned char *bytes, qlong length) {
    using namespace raw;
    int index = -1;
    // An unknown kind returns here, before -1 could be used as an index.
    switch (kind) {
    case kRealtime: index = kRtin; break;
    case kPacket: index = kMidiin; break;
    case kSysex: index = kSysexin; break;
    default: return;
    }
    through *channel = g_channels[index].load(std::memory_order_acquire);
    // Every packet is offered to two of the channels: one nobody hears
    // costs no copy.
    if (!channel || !bytes || length <= 0 || !through_heard(channel))
        return;
    // The caller's bytes need not outlast this call, while a receiver on another scheduler runs
    // later, hence the copy. If memory runs out the packet is dropped.
    auto *copy = static_cast<unsigned char *>(sysmem_newptr(length));
    if (!copy)
        return;
    std::memcpy(copy, bytes, size_t(length));
    atom atoms[3];
    atom_setobj(atoms, port);
    atom_setobj(atoms + 1, copy);
    atom_setlong(atoms + 2, length);
    // From here the copy belongs to the send, which releases it through free_copy. It may be gone
    // when the call returns, so it must not be touched afterwards.
    through_scheduler_sendit_extended(channel, s, nullptr, 0, gensym("input"), 3, atoms,
                                      free_copy, copy);
}

} // namespace qor::midi

void midiin_initclass() { qor::midi::raw::make_raw_classes(); }
void rtin_initclass() { qor::midi::raw::make_raw_classes(); }
void sysexin_initclass() { qor::midi::raw::make_raw_classes(); }
void midiout_initclass() { qor::midi::raw::make_raw_classes(); }
