/*
** midiaudio/sequencing/midiformat.cpp
** "midiformat": notes, pressures, controllers, programs and pitch bend
** built into MIDI bytes on one channel. Each message leaves as
** "midievent" first, then byte by byte; the channel inlet only sets the
** channel of the seven status bytes kept ready.
*/
#include "midiaudio/midiaudio_entries.h"
#include "midiaudio/sequencing/bend_resolution.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <mutex>

namespace qor::midi::format {
namespace {

// Turns the numbers that arrive at seven inlets into channel messages. The int, float and list
// handlers pick a status slot by the inlet in use and hand it to send, the one way out; bend input
// first passes through the chosen resolution to become a 14-bit value. The status bytes are the
// shared state: set_channel writes them and send only reads them, so the constructor fills them
// before any input can come. A channel change therefore affects later messages only.
enum Inlet { kNoteIn, kPolyIn, kControlIn, kProgramIn, kTouchIn, kBendIn, kChannelIn, kInlets };
// The status bytes kept, each with the channel in its low four bits.
enum Status { kNoteOff, kPolyStatus, kNoteOn, kControlStatus, kProgramStatus, kTouchStatus,
              kBendStatus, kStatuses };
// In the order of Status, because set_channel pairs the two by index. The low four bits are zero
// so that the channel can be or'ed in: 144 | 2 = 146, a note-on for channel 3.
constexpr unsigned char kStatusBase[kStatuses] = {128, 160, 144, 176, 192, 208, 224};

struct MidiFormat {
    object ob;
    outlet *bytes;
    outlet *event;
    unsigned char status[kStatuses];
    char hires;
    proxy *inlets[kInlets]; // the proxies of inlets 1 to 6; [0] unused
    qlong inletnum;
};

qorclass *g_class = nullptr;
symbol *g_midievent = nullptr;

// count includes the status byte, so it is 2 or 3, and with 2 the last argument is not sent. Only
// the byte outlet gets data cut to seven bits; the event carries d1 and d2 as given.
void send(MidiFormat *x, int which, qlong count, qlong d1, qlong d2) {
    // Read once, so that both forms of the message keep one channel even if something fed by the
    // event outlet changes it before the bytes go out.
    const qlong status = x->status[which];
    atom event[3];
    atom_setlong(event, status);
    atom_setlong(event + 1, d1);
    atom_setlong(event + 2, d2);
    outlet_anything(x->event, g_midievent, count, event);
    outlet_int(x->bytes, status);
    outlet_int(x->bytes, d1 & 0x7F);
    if (count == 3)
        outlet_int(x->bytes, d2 & 0x7F);
}

// Splits a 14-bit position into its low and high seven bits, low first as MIDI orders them: the
// centre 8192 goes out as 0 and 64.
void send_bend_value(MidiFormat *x, qlong value) {
    value = std::clamp<qlong>(value, 0, 16383);
    send(x, kBendStatus, 3, value & 0x7F, value >> 7);
}

void bend_float(MidiFormat *x, double v);

void bend_int(MidiFormat *x, qlong v) {
    switch (x->hires) {
    case kBendCoarse: {
        const qlong msb = std::clamp<qlong>(v, 0, 127);
        // The low byte grows with the high one above the centre, so that the top of a 7-bit range
        // comes near the top of the 14-bit one: 64 gives 0 and exactly 8192, 100 gives 72, 127
        // gives 126 and so 16382.
        send(x, kBendStatus, 3, msb < 66 ? 0 : 2 * msb - 128, msb);
        break;
    }
    // The two bend functions call each other, but bend_float comes back here only when the mode is
    // not kBendFloat, so the calls end after one hop.
    case kBendFloat: bend_float(x, double(v)); break;
    case kBendFixed: send_bend_value(x, v + 8192); break;
    default: break;
    }
}

void bend_float(MidiFormat *x, double v) {
    if (x->hires != kBendFloat) {
        bend_int(x, truncate_float(v));
        return;
    }
    if (std::isnan(v)) // no bend position stands for it
        return;
    v = std::clamp(v, -1.0, 1.0);
    // Each side has its own factor because there are 8192 steps below the centre and 8191 above.
    // The extra half makes the cast round to nearest: -1 gives 0, 0 gives 8192, 1 gives 16383.
    send_bend_value(x, qlong(v >= 0 ? v * 8191.0 + 8192.5 : v * 8192.0 + 8192.5));
}

void set_channel(MidiFormat *x, qlong n) {
    // The remainder of a negative number is negative in C++, hence the added 16 and the second
    // remainder: 0 gives -1, then 15, while 17 wraps to 0.
    const qlong channel = ((n - 1) % 16 + 16) % 16; // 0 to 15: 0 selects the last
    for (int i = 0; i < kStatuses; i++)
        x->status[i] = static_cast<unsigned char>(kStatusBase[i] | channel);
}

qlong current_inlet(MidiFormat *x) { return proxy_getinlet(&x->ob); }

void midiformat_int(MidiFormat *x, qlong v) {
    switch (current_inlet(x)) {
    case kProgramIn: send(x, kProgramStatus, 2, v, 0); break;
    case kTouchIn: send(x, kTouchStatus, 2, v, 0); break;
    case kBendIn: bend_int(x, v); break;
    case kChannelIn: set_channel(x, v); break;
    default: break; // the list inlets take lists only
    }
}

void midiformat_float(MidiFormat *x, double v) {
    const qlong in = current_inlet(x);
    // A float at another inlet is ignored, not truncated to an int.
    if (in == kBendIn)
        bend_float(x, v);
}

void midiformat_list(MidiFormat *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv)
        return;
    const qlong a = atom_getlong(argv), b = atom_getlong(argv + 1);
    switch (current_inlet(x)) {
    case kNoteIn:
        // A note of velocity 0 with a third number is a note-off carrying
        // its release velocity; any other list is a note-on.
        if (argc == 3 && atom_getfloat(argv + 1) == 0.0 && atom_getfloat(argv + 2) > 0.0)
            send(x, kNoteOff, 3, a, atom_getlong(argv + 2));
        else
            send(x, kNoteOn, 3, a, b);
        break;
    case kPolyIn: send(x, kPolyStatus, 3, a, b); break;
    case kControlIn: send(x, kControlStatus, 3, a, b); break;
    default: break;
    }
}

void midiformat_assist(MidiFormat *x, void *, qlong io, qlong n, char *s) {
    static const char *const inlets[kInlets] = {
        " Note-on or Note-off (list: Pitch, Velocity)",
        " Poly Key Pressure (list: Key, Value)",
        " Control Change (list: Controller Number, Value)",
        " Program Change",
        " After Touch",
        nullptr,
        " Set MIDI Channel",
    };
    if (!s)
        return;
    if (io == 1 && n >= 0 && n < kInlets)
        std::snprintf(s, 512, "%s", n == kBendIn ? bend_resolution_assist(x->hires, true) : inlets[n]);
    else if (io == 2 && (n == 0 || n == 1))
        std::snprintf(s, 512, "%s", n == 0 ? " MIDI Message Output" : "midievent Message Output");
}

// Only the channel inlet is cold.
void midiformat_inletinfo(MidiFormat *, void *, qlong n, char *t) {
    if (t)
        *t = n == kChannelIn ? 1 : 0;
}

void midiformat_free(MidiFormat *x) {
    // Slot 0 is never filled, so the loop stops at 1.
    for (int i = kInlets - 1; i >= 1; i--)
        if (x->inlets[i])
            proxy_delete(x->inlets[i]);
}

void *midiformat_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<MidiFormat *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    qlong channel = 1;
    // A leading number is the channel and is taken off the arguments, so that the attributes are
    // parsed from what follows it.
    if (argc > 0 && argv && (argv->a_type == ATOM_LONG || argv->a_type == ATOM_FLOAT)) {
        channel = atom_getlong(argv);
        // As an argument 0 means channel 1, though at the channel inlet it selects channel 16.
        if (channel == 0)
            channel = 1;
        argc--;
        argv++;
    }
    set_channel(x, channel);
    // Set before attr_args_process, so that a resolution typed in the box replaces this default.
    x->hires = kBendCoarse;
    for (int i = kInlets - 1; i >= 1; i--) // right to left
        x->inlets[i] = proxy_new(x, i, &x->inletnum);
    // Outlets are made right to left, which puts the byte outlet, made last, at index 0 as the
    // assist text expects.
    x->event = outlet_new(x, nullptr);
    x->bytes = intout(x);
    attr_args_process(x, argc, argv);
    return x;
}

void make_class() {
    qorclass *c = class_new("midiformat", as_method(midiformat_new), as_method(midiformat_free),
                            sizeof(MidiFormat), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    g_midievent = gensym("midievent");
    class_addmethod(c, as_method(midiformat_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiformat_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiformat_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(midiformat_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(midiformat_inletinfo), "inletinfo", ATOM_CANT, 0);
    bend_resolution_addattr(c, "char", offsetof(MidiFormat, hires));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace
} // namespace qor::midi::format

void midiformat_initclass() {
    static std::once_flag once;
    std::call_once(once, qor::midi::format::make_class);
}
