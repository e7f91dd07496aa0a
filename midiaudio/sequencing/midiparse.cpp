/*
** midiaudio/sequencing/midiparse.cpp
** "midiparse": a stream of MIDI bytes split into notes, pressures,
** controllers, programs, pitch bend and channel. Any status byte, system
** and real-time bytes included, replaces the running status and drops a
** half-received message, so a clock byte between two data bytes loses that
** message rather than pairing bytes of two messages.
*/
#include "midiaudio/midiaudio_entries.h"
#include "midiaudio/sequencing/bend_resolution.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "core/messaging/inout_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstdio>
#include <mutex>

namespace qor::midi::parse {
namespace {

enum Outlet { kNote, kPoly, kControl, kProgram, kTouch, kBend, kChannel, kEvent, kOutlets };

struct MidiParse {
    object ob;
    outlet *outs[kOutlets];
    qlong status;  // running status, -1 none
    qlong pending; // first data byte of a two-byte message, -1 none
    qlong hires;
};

qorclass *g_class = nullptr;
symbol *g_midievent = nullptr;
symbol *g_list = nullptr;

// An outlet nobody is joined to, nor probes, gets nothing: a stream with
// few outlets heard then costs little more than its state machine.
inline bool unheard(const outlet *o) {
    return !o->o_connections && !(o->o_flags & OUTLET_FLAG_PROBED);
}

void send_int(outlet *o, qlong v) {
    if (!unheard(o))
        outlet_int(o, v);
}

void send_pair(outlet *o, qlong a, qlong b) {
    if (unheard(o))
        return;
    atom pair[2];
    atom_setlong(pair, a);
    atom_setlong(pair + 1, b);
    outlet_list(o, g_list, 2, pair);
}

void send_event(MidiParse *x, qlong count, qlong a, qlong b, qlong c) {
    if (unheard(x->outs[kEvent]))
        return;
    atom bytes[3];
    atom_setlong(bytes, a);
    atom_setlong(bytes + 1, b);
    atom_setlong(bytes + 2, c);
    outlet_anything(x->outs[kEvent], g_midievent, count, bytes);
}

void send_bend(MidiParse *x, qlong lsb, qlong msb) {
    if (unheard(x->outs[kBend]))
        return;
    const qlong value = (msb << 7) | lsb;
    switch (x->hires) {
    case kBendFloat: outlet_float(x->outs[kBend], double(value - 8192) / 8192.0); break;
    case kBendFixed: outlet_int(x->outs[kBend], value - 8192); break;
    default: outlet_int(x->outs[kBend], msb); break;
    }
}

// The outlet of each kind's value, by the status's high nibble less 8.
constexpr Outlet kValueOutlet[7] = {kNote, kNote, kPoly, kControl, kProgram, kTouch, kBend};

// Whether any outlet a message of this kind goes to is heard: a message
// nobody hears costs no more than its bytes.
inline bool heard(const MidiParse *x, qlong kind) {
    return !unheard(x->outs[kChannel]) || !unheard(x->outs[kValueOutlet[(kind >> 4) - 8]]) ||
           !unheard(x->outs[kEvent]);
}

// A complete message: the channel, the message, then "midievent".
__attribute__((noinline)) void send_message(MidiParse *x, qlong status, qlong v) {
    const qlong kind = status & 0xF0;
    const qlong channel = (status & 0x0F) + 1;
    if (kind == 0xC0 || kind == 0xD0) {
        send_int(x->outs[kChannel], channel);
        send_int(x->outs[kind == 0xC0 ? kProgram : kTouch], v);
        send_event(x, 2, status, v, 0);
        return;
    }
    const qlong first = x->pending;
    x->pending = -1;
    send_int(x->outs[kChannel], channel);
    switch (kind) {
    case 0x80: send_pair(x->outs[kNote], first, 0); break;
    case 0x90: send_pair(x->outs[kNote], first, v); break;
    case 0xA0: send_pair(x->outs[kPoly], first, v); break;
    case 0xB0: send_pair(x->outs[kControl], first, v); break;
    default: send_bend(x, first, v); break;
    }
    send_event(x, 3, status, first, v);
}

void midiparse_int(MidiParse *x, qlong v) {
    if (v >= 128) {
        x->status = v & 0xFF;
        x->pending = -1;
        return;
    }
    v &= 0x7F;
    const qlong status = x->status;
    if (status < 128 || status >= 240)
        return;
    const qlong kind = status & 0xF0;
    // The first data byte of a two-byte kind only waits for the second.
    const bool two = kind != 0xC0 && kind != 0xD0;
    if (two && x->pending < 0) {
        x->pending = v;
        return;
    }
    if (heard(x, kind))
        send_message(x, status, v);
    else if (two)
        x->pending = -1;
}

void midiparse_float(MidiParse *x, double v) { midiparse_int(x, truncate_float(v)); }

void midiparse_bang(MidiParse *x) {
    x->status = -1;
    x->pending = -1;
}

void midiparse_assist(MidiParse *x, void *, qlong io, qlong n, char *s) {
    static const char *const texts[kOutlets] = {
        "Note-on and Note-off (list: Pitch, Velocity)",
        "Poly Key Pressure (list: Key, Value)",
        "Control Change (list: Controller Number, Value)",
        "Program Change",
        "Aftertouch",
        nullptr,
        "MIDI Channel",
        "midievent Message",
    };
    if (!s)
        return;
    if (io == 1 && n == 0)
        std::snprintf(s, 512, " MIDI Message Input");
    else if (io == 2 && n >= 0 && n < kOutlets)
        std::snprintf(s, 512, "%s", n == kBend ? bend_resolution_assist(x->hires, false) : texts[n]);
}

void *midiparse_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<MidiParse *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->status = -1;
    x->pending = -1;
    x->hires = kBendCoarse;
    // Outlets are made right to left.
    x->outs[kEvent] = outlet_new(x, nullptr);
    x->outs[kChannel] = intout(x);
    x->outs[kBend] = outlet_new(x, nullptr);
    x->outs[kTouch] = intout(x);
    x->outs[kProgram] = intout(x);
    x->outs[kControl] = listout(x);
    x->outs[kPoly] = listout(x);
    x->outs[kNote] = listout(x);
    attr_args_process(x, argc, argv);
    return x;
}

void make_class() {
    qorclass *c = class_new("midiparse", as_method(midiparse_new), nullptr, sizeof(MidiParse),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    g_midievent = gensym("midievent");
    g_list = gensym("list");
    class_addmethod(c, as_method(midiparse_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiparse_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiparse_bang), "bang", 0);
    class_addmethod(c, as_method(midiparse_assist), "assist", ATOM_CANT, 0);
    bend_resolution_addattr(c, "long", offsetof(MidiParse, hires));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace
} // namespace qor::midi::parse

void midiparse_initclass() {
    static std::once_flag once;
    std::call_once(once, qor::midi::parse::make_class);
}
