/*
** midiaudio/midiobjects/midi_output.cpp
** The six typed output classes share one output side: they differ only in
** their status byte, byte count, the order of their two data bytes and
** their inlets. The status byte is kept whole so that a send is a clamp
** and one call of the driver's send routine.
*/
#include "midiaudio/midiobjects/midi_common.h"
#include "midiaudio/midiaudio_entries.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"

#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <mutex>

namespace qor::midi::output {
namespace {

// Sends one MIDI message whenever a number reaches the left inlet of an output object. The other
// inlets merely store: stdout_data keeps a clamped data byte, and stdout_chan turns a channel into
// a ready status byte and, if no port was chosen, a port. stdout_int then combines these with the
// value and calls sysmidi_sendbytes. What differs between the classes sits in g_classes, whose
// class pointers make_output_classes fills; t_making carries the table entry to construct.
enum class Numbers { Channel, DataThenChannel };

struct OutputClass {
    const char *name;
    unsigned char statusbase;
    unsigned char bytecount;
    unsigned char dataorder; // 1: (status, stored data, value)
    qlong inlets;
    Numbers numbers;
    qlong valueoffset; // "pgmout" counts programs from 1
    const char *assist[3];
    qorclass *cls;
};

OutputClass g_classes[] = {
    {"noteout", 144, 3, 0, 3, Numbers::Channel, 0,
     {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}, nullptr},
    {"ctlout", 176, 3, 1, 3, Numbers::DataThenChannel, 0,
     {" Controller Value", " Controller Number", " MIDI Channel"}, nullptr},
    {"polyout", 160, 3, 1, 3, Numbers::DataThenChannel, 0,
     {" Key Pressure", " Key Number", " MIDI Channel"}, nullptr},
    {"pgmout", 192, 2, 0, 2, Numbers::Channel, 1, {" Program Change", " MIDI Channel"}, nullptr},
    {"touchout", 208, 2, 0, 2, Numbers::Channel, 0, {" After Touch", " MIDI Channel"}, nullptr},
    {"bendout", 224, 3, 1, 2, Numbers::Channel, 0, {" Pitch Bend Amount", " MIDI Channel"},
     nullptr},
};

// These index g_classes and must follow its order.
enum ClassIndex { kNoteout, kCtlout, kPolyout, kPgmout, kTouchout, kBendout };

// status is complete, the base plus the channel within the port, while c.chan keeps the absolute
// channel that stdout_int needs to find the port again.
struct MidiOut {
    MidiCommon c;
    const OutputClass *kind;
    int16_t status;
    int16_t data;
};

thread_local const OutputClass *t_making = nullptr;

qlong to_data_byte(qlong v) { return std::clamp<qlong>(v, 0, 127); }

bool has_specific_port(MidiOut *x) { return port_chosen(&x->c); }

// The output port whose offset holds the absolute channel.
t_midiportinfo *port_for_channel(qlong channel) {
    // Integer division rounds down to a block of 16: channel 16 gives offset 0, channel 18 gives
    // 16.
    return sysmidi_offsettoport(((channel - 1) / 16) * 16, 0);
}

void stdout_chan(MidiOut *x, qlong channel) {
    channel = channel < 2 ? 1 : std::min(channel, sysmidi_outchans());
    x->c.chan = int16_t(channel);
    // Channel 18 on "noteout" gives 17 % 16 + 144 = 145, the second channel of the port at offset
    // 16.
    x->status = int16_t((channel - 1) % 16 + x->kind->statusbase);
    if (!has_specific_port(x) && !x->c.pluginterface)
        store_port(&x->c, port_for_channel(channel));
}

void stdout_data(MidiOut *x, qlong value) { x->data = int16_t(to_data_byte(value)); }

void stdout_int(MidiOut *x, qlong value) {
    if (!x->c.enabled)
        return;
    // When pluginterface is set, the port is asked for again at each send rather than kept from
    // setup.
    if (x->c.pluginterface)
        midicommon_getport(&x->c);
    // Without a chosen port the absolute channel picks the port at each
    // send, so offsets changed since still hold.
    t_midiportinfo *port = !has_specific_port(x) && !x->c.pluginterface
                               ? port_for_channel(x->c.chan)
                               : current_port(&x->c);
    if (!port)
        return;
    // The offset comes off before the clamp: "pgmout" turns 1 into 0 and 128 into 127, and a 0,
    // now -1, is clamped back to 0.
    const qlong v = to_data_byte(value - x->kind->valueoffset);
    const qlong first = x->kind->dataorder ? x->data : v;
    // "bendout" has no inlet for the stored byte, so data stays 0 and 64 goes out on channel 1 as
    // 224, 0, 64. "ctlout" with 7 stored sends 176, 7, 64.
    const qlong second = x->kind->dataorder ? v : x->data;
    sysmidi_sendbytes(port, x->kind->bytecount, x->status, first, second);
}

void stdout_float(MidiOut *x, double value) { stdout_int(x, qor::truncate_float(value)); }

// The right inlet sets the channel; a middle inlet the stored data byte.
void stdout_in1(MidiOut *x, qlong value) {
    if (x->kind->inlets == 3)
        stdout_data(x, value);
    else
        stdout_chan(x, value);
}

void stdout_in2(MidiOut *x, qlong value) { stdout_chan(x, value); }

void stdout_assist(MidiOut *x, void *, qlong io, qlong n, char *s) {
    // The bound on n also keeps two-inlet classes away from their null third text.
    if (s && io == 1 && n >= 0 && n < x->kind->inlets)
        std::snprintf(s, 512, "%s", x->kind->assist[n]);
}

struct SetupArgs {
    qlong portid, chanarg, letter, found;
};

void stdout_setup(MidiOut *x, const SetupArgs &a) {
    midicommon_setup(&x->c, {a.portid, a.chanarg, a.letter, a.found, false, nullptr});
    x->data = 0;
    // Inlets are made from the highest number down, the rightmost first.
    if (x->kind->inlets == 3) {
        intin(x, 2);
        intin(x, 1);
    } else {
        intin(x, 1);
    }
    // Must come last: it reads the port state that midicommon_setup leaves, and the statusbase of
    // x->kind, which construct has set beforehand.
    stdout_chan(x, a.chanarg);
}

void *construct(qlong portid, qlong n1, qlong n2, qlong count, qlong letter, qlong found) {
    const OutputClass *k = t_making;
    auto *x = static_cast<MidiOut *>(object_alloc(k->cls));
    if (!x)
        return nullptr;
    x->kind = k;
    x->c.raw = 0;
    const bool datafirst = k->numbers == Numbers::DataThenChannel;
    stdout_setup(x, {portid, datafirst ? n2 : n1, letter, found});
    // stdout_setup clears data, so the argument is stored after it. "ctlout" with count 0 starts
    // at controller 1; otherwise n1 is taken, clamped to 0 to 127.
    if (datafirst)
        stdout_data(x, &g_classes[kCtlout] == k && count == 0 ? 1 : n1);
    return x;
}

void *stdout_new(const OutputClass *k, qlong argc, atom *argv) {
    // Restoring the earlier entry keeps an outer creation on this thread intact if another object
    // is made inside it.
    const OutputClass *was = t_making;
    t_making = k;
    void *x = getmidiargs(construct, 0, k->name, argc, argv);
    t_making = was;
    return x;
}

template <int I> void *stdout_new_for(symbol *, qlong argc, atom *argv) {
    return stdout_new(&g_classes[I], argc, argv);
}

void stdout_free(MidiOut *x) { midicommon_free(&x->c); }

template <int I> void make_class() {
    OutputClass &k = g_classes[I];
    qorclass *c = class_new(k.name, as_method(stdout_new_for<I>), as_method(stdout_free),
                            sizeof(MidiOut), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(MidiOut, c) + offsetof(MidiCommon, obex));
    class_addmethod(c, as_method(stdout_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(stdout_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(stdout_in1), "in1", ATOM_LONG, 0);
    // Two-inlet classes need no "in2": their "in1" already sets the channel.
    if (k.inlets == 3)
        class_addmethod(c, as_method(stdout_in2), "in2", ATOM_LONG, 0);
    class_addmethod(c, as_method(stdout_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    midicommon_addmethods(c);
    class_register(gensym("box"), c);
    k.cls = c;
}

void make_all() {
    make_class<kNoteout>();
    make_class<kCtlout>();
    make_class<kPolyout>();
    make_class<kPgmout>();
    make_class<kTouchout>();
    make_class<kBendout>();
}

void make_output_classes() {
    static std::once_flag once;
    // The six entry points below may run in any order; the first makes all the classes.
    std::call_once(once, make_all);
}

} // namespace
} // namespace qor::midi::output

void noteout_initclass() { qor::midi::output::make_output_classes(); }
void ctlout_initclass() { qor::midi::output::make_output_classes(); }
void polyout_initclass() { qor::midi::output::make_output_classes(); }
void pgmout_initclass() { qor::midi::output::make_output_classes(); }
void touchout_initclass() { qor::midi::output::make_output_classes(); }
void bendout_initclass() { qor::midi::output::make_output_classes(); }
