/*
** midiaudio/midiobjects/midi_input.cpp
** The six typed input classes. Delivery builds at most four atoms on the
** stack and sends once on the kind's channel: objects on the global
** scheduler hear it at once, others get a copy on their own scheduler.
** Each object then tests port and channel itself.
*/
#include "midiaudio/midiobjects/midi_input.h"

#include "midiaudio/midi/midi_layer.h"
#include "midiaudio/midiobjects/midi_common.h"
#include "midiaudio/midiaudio_entries.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/through.h"

#include <cstdio>
#include <cstddef>
#include <mutex>

namespace qor::midi {
namespace {

// Turns parsed channel messages into numbers at the outlets of the listening objects.
// stdin_sendinput packs port, data and channel into atoms and sends "input" on the channel of the
// matching class; midiin_input unpacks them in the receiving object, and midiin_input2 or
// midiin_input1 filters by port, number and channel before the value goes out. stdin_handlemapping
// is a separate path from the same parsed state to parameter mapping. make_input_classes fills the
// class and channel pointers in g_classes, so it must run first: until then messages are dropped.
enum class Numbers { Channel, FilterThenChannel, PolyKeys };

struct InputClass {
    const char *name;
    const char *channelname;
    bool fouratoms;
    Numbers numbers;
    char dataorder;
    qlong valueoffset; // "pgmin" counts programs from 1
    const char *assist[3]; // value, second, channel
    qorclass *cls;
    through *channel;
};

InputClass g_classes[] = {
    {"notein", "##stdin_notein##", true, Numbers::Channel, 0, 0,
     {" Pitch", " Velocity", " MIDI Channel"}, nullptr, nullptr},
    {"ctlin", "##stdin_ctlin##", true, Numbers::FilterThenChannel, 1, 0,
     {" Controller Value", " Controller Number", " MIDI Channel"}, nullptr, nullptr},
    {"polyin", "##stdin_polyin##", true, Numbers::PolyKeys, 1, 0,
     {" Key Pressure", " Key Number", " MIDI Channel"}, nullptr, nullptr},
    {"pgmin", "##stdin_pgmin##", false, Numbers::Channel, 0, 1,
     {" Program Change", nullptr, " MIDI Channel"}, nullptr, nullptr},
    {"touchin", "##stdin_touchin##", false, Numbers::Channel, 0, 0,
     {" After Touch", nullptr, " MIDI Channel"}, nullptr, nullptr},
    {"bendin", "##stdin_bendin##", false, Numbers::Channel, 0, 0,
     {" Pitch Bend Amount", nullptr, " MIDI Channel"}, nullptr, nullptr},
};

// These values index g_classes, so the two orders must stay the same.
enum ClassIndex { kNotein, kCtlin, kPolyin, kPgmin, kTouchin, kBendin };

// match is the data number the object is fixed to, or negative when it takes any. second and
// chanout are made only when the arguments leave that number open, so other methods test them for
// null.
struct MidiIn {
    MidiCommon c;
    const InputClass *kind;
    outlet *value;
    outlet *second;
    outlet *chanout;
    qlong match;
};

// getmidiargs calls construct with numbers alone, so the table entry being made reaches it through
// this variable.
thread_local const InputClass *t_making = nullptr;

// The value of the channel step, or false when the message is not taken.
bool take_channel(MidiIn *x, t_midiportinfo *port, qlong channel) {
    qlong value = channel;
    t_midiportinfo *mine = current_port(&x->c);
    if (mine)
        value = channel - mine->offset;
    if (x->chanout) {
        outlet_int(x->chanout, value);
        return true;
    }
    // value is relative to the port: offset 16 turns absolute channel 18 into 2. The wanted
    // channel is folded into 1 to 16 to match, so 18 gives 17 % 16 + 1 = 2; adding 16 before the
    // second remainder keeps 0 from going negative.
    if (mine)
        return value == ((x->c.chan - 1) % 16 + 16) % 16 + 1;
    (void)port;
    return value == x->c.chan;
}

// An object with no current port asks again through midicommon_getport; if that finds none either,
// it accepts messages from whichever port they come. Otherwise ports are compared by pointer.
bool from_our_port(MidiIn *x, t_midiportinfo *port) {
    if (!x->c.enabled)
        return false;
    t_midiportinfo *mine = current_port(&x->c);
    if (!mine) {
        midicommon_getport(&x->c);
        mine = current_port(&x->c);
    }
    return !mine || port == mine;
}

void midiin_input2(MidiIn *x, t_midiportinfo *port, qlong d1, qlong d2, qlong channel) {
    if (!from_our_port(x, port))
        return;
    if (x->match >= 0 && d1 != x->match)
        return;
    // This has to be the last test, because it may already send the channel outlet; a rejection
    // after it would leave a channel number with no data following.
    if (!take_channel(x, port, channel))
        return;
    if (x->match >= 0) {
        outlet_int(x->value, d2);
        return;
    }
    // "ctlin" has order 1, so 7, 100 sends 7 to the second outlet and 100 to the value outlet;
    // "notein" has order 0, so 60, 90 sends 60 as the value.
    const qlong to_second = x->kind->dataorder ? d1 : d2;
    const qlong to_value = x->kind->dataorder ? d2 : d1;
    // An object made for a fixed number has no second outlet, yet "set" with a negative number can
    // open its filter, hence the test. The value goes last, after the numbers that belong to it.
    if (x->second)
        outlet_int(x->second, to_second);
    outlet_int(x->value, to_value);
}

void midiin_input1(MidiIn *x, t_midiportinfo *port, qlong value, qlong channel) {
    if (!from_our_port(x, port) || !take_channel(x, port, channel))
        return;
    outlet_int(x->value, value + x->kind->valueoffset);
}

void midiin_input(MidiIn *x, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return;
    auto *port = reinterpret_cast<t_midiportinfo *>(atom_getobj(argv));
    // Begin and end must pair, so nothing may return between them. A four-atom class given three
    // atoms passes through without output.
    eventcontext_begin(EVENTCONTEXT_MIDI, 0, x, x);
    if (x->kind->fouratoms && argc >= 4)
        midiin_input2(x, port, atom_getlong(argv + 1), atom_getlong(argv + 2),
                      atom_getlong(argv + 3));
    else if (!x->kind->fouratoms)
        midiin_input1(x, port, atom_getlong(argv + 1), atom_getlong(argv + 2));
    eventcontext_end();
}

void ctlin_set(MidiIn *x, qlong match) { x->match = match; }

void midiin_assist(MidiIn *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1) {
        if (n == 0)
            std::snprintf(s, 512, " port Message Sets MIDI Input Port/Device");
        return;
    }
    // Outlets are counted from the left, skipping those not made: for a "ctlin" with a fixed
    // controller and an open channel, n = 1 finds the channel outlet.
    const outlet *outlets[3] = {x->value, x->second, x->chanout};
    qlong place = 0;
    for (int role = 0; role < 3; role++) {
        if (!outlets[role])
            continue;
        if (place++ == n) {
            std::snprintf(s, 512, "%s", x->kind->assist[role]);
            return;
        }
    }
}

struct Filter {
    qlong match;
    bool second;
};

// Turns the number argument into a filter: 128 means number 0, and 0 itself means 0 only when
// count is not zero. Other values outside 0 to 127, or 0 with count 0, leave the filter open and
// ask for a second outlet.
Filter filter_of(qlong n, qlong count) {
    if (n == 128)
        return {0, false};
    if (n > 127 || n < 0 || (n == 0 && count == 0))
        return {-1, true};
    return {n, false};
}

void *construct(qlong portid, qlong n1, qlong n2, qlong count, qlong letter, qlong found) {
    const InputClass *k = t_making;
    auto *x = static_cast<MidiIn *>(object_alloc(k->cls));
    if (!x)
        return nullptr;
    x->kind = k;
    x->c.raw = 0;
    const bool portargument =
        gensym("##sysmidi_savedportname##")->thing != nullptr || portid != 0;
    qlong channel = n1;
    Filter filter{-1, k->fouratoms};
    // For "polyin" the meaning of n1 depends on a port argument: without one, 60 and 2 mean key 60
    // on channel 2; with one, n1 is the channel and the key stays open.
    if (k->numbers == Numbers::FilterThenChannel ||
        (k->numbers == Numbers::PolyKeys && !portargument)) {
        filter = filter_of(n1, count);
        channel = n2;
    }
    x->match = filter.match;
    midicommon_setup(&x->c, {portid, channel, letter, found, true, k->channelname});
    if (channel <= 0 || channel > sysmidi_inchans())
        x->chanout = intout(x);
    // Outlets are made from right to left, the leftmost last, which is the order midiin_assist
    // relies on.
    if (filter.second)
        x->second = intout(x);
    x->value = intout(x);
    return x;
}

void *midiin_new(const InputClass *k, qlong argc, atom *argv) {
    // The old entry is put back afterwards, so a creation nested in another on this thread does
    // not lose the outer class.
    const InputClass *was = t_making;
    t_making = k;
    void *x = getmidiargs(construct, 1, k->name, argc, argv);
    t_making = was;
    return x;
}

template <int I> void *midiin_new_for(symbol *, qlong argc, atom *argv) {
    return midiin_new(&g_classes[I], argc, argv);
}

void midiin_free(MidiIn *x) { midicommon_free(&x->c); }

template <int I> void make_class() {
    InputClass &k = g_classes[I];
    qorclass *c = class_new(k.name, as_method(midiin_new_for<I>), as_method(midiin_free),
                            sizeof(MidiIn), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(MidiIn, c) + offsetof(MidiCommon, obex));
    class_addmethod(c, as_method(midiin_input), "input", ATOM_GIMME, 0);
    if (k.fouratoms)
        class_addmethod(c, as_method(midiin_input2), "input2", ATOM_CANT, 0);
    else
        class_addmethod(c, as_method(midiin_input1), "input1", ATOM_CANT, 0);
    if (I == kCtlin)
        class_addmethod(c, as_method(ctlin_set), "set", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiin_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    midicommon_addmethods(c);
    class_register(gensym("box"), c);
    k.cls = c;
    // The channel lives as long as the program: delivery needs no lookup.
    k.channel = through_new(gensym(k.channelname));
}

void make_all() {
    make_class<kNotein>();
    make_class<kCtlin>();
    make_class<kPolyin>();
    make_class<kPgmin>();
    make_class<kTouchin>();
    make_class<kBendin>();
}

void send(ClassIndex which, scheduler *s, atom *atoms, qlong argc) {
    if (through *channel = g_classes[which].channel)
        through_scheduler_sendit(channel, s, nullptr, 0, gensym("input"), argc, atoms);
}

} // namespace

void make_input_classes() {
    static std::once_flag once;
    std::call_once(once, make_all);
}

void stdin_sendinput(scheduler *s, t_midiparsestate *in, t_midiportinfo *port,
                     const unsigned char *data) {
    static constexpr ClassIndex channel_of[7] = {kNotein, kNotein, kPolyin, kCtlin,
                                                 kPgmin,  kTouchin, kBendin};
    if (!in || in->kind < 0 || in->kind > 6)
        return;
    const qlong channel = in->channel + 1;
    // data points into in->bytes, so this is what remains from data to the end: 3 bytes with data
    // at the second leave 2. Missing data bytes become 0 instead of being read past the end.
    const qlong length = in->length - (data - in->bytes);
    const qlong d1 = length > 0 ? data[0] : 0;
    const qlong d2 = length > 1 ? data[1] : 0;
    atom atoms[4];
    atom_setobj(atoms, port);
    switch (in->kind) {
    case 0:
    case 1:
    case 2:
    case 3:
        atom_setlong(atoms + 1, d1);
        atom_setlong(atoms + 2, in->kind == 0 ? 0 : d2);
        atom_setlong(atoms + 3, channel);
        send(channel_of[in->kind], s, atoms, 4);
        return;
    default:
        // For kind 6 the second data byte alone is sent, the upper seven bits of a pitch bend, so
        // the centre arrives as 64.
        atom_setlong(atoms + 1, in->kind == 6 ? d2 : d1);
        atom_setlong(atoms + 2, channel);
        send(channel_of[in->kind], s, atoms, 3);
    }
}

void stdin_handlemapping(t_midiparsestate *in, t_midiportinfo *port, const unsigned char *data) {
    if (!in || !port || !port->mappingenabled)
        return;
    if (in->kind != 0 && in->kind != 1 && in->kind != 3 && in->kind != 6)
        return;
    const qlong length = in->length - (data - in->bytes);
    midi_eventnotification event{};
    event.kind = static_cast<unsigned char>(in->kind);
    event.data1 = length > 0 ? data[0] : 0;
    // Unlike the path to the objects, this one keeps the second byte of kind 0 and the channel
    // without the added 1.
    event.data2 = length > 1 ? data[1] : 0;
    event.channel = in->channel;
    event.portname = port->name;
    event.portnumber = port->letter;
    parameter_map_global_midievent(&event);
}

} // namespace qor::midi

void notein_initclass() { qor::midi::make_input_classes(); }
void ctlin_initclass() { qor::midi::make_input_classes(); }
void polyin_initclass() { qor::midi::make_input_classes(); }
void pgmin_initclass() { qor::midi::make_input_classes(); }
void touchin_initclass() { qor::midi::make_input_classes(); }
void bendin_initclass() { qor::midi::make_input_classes(); }
