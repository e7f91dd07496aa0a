/*
** midiaudio/sequencing/follow.cpp
** "follow": a score of MIDI notes held in a sequencer record, followed
** through a player's pitches. Each pitch is matched against the notes
** expected next, tolerating skipped and extra notes: up to the look-ahead
** count of notes may be skipped freely, beyond it only those within the
** window (ms of score time) of the first over the count. Skipped notes
** are kept a while, so one played late is taken silently. The left
** outlet tells how many score notes have passed; the sequencer's playing
** and "next" go through an outlet of no box into this object's own "in1",
** whose note parser sends their pitches from the right outlet.
*/
#include "midiaudio/midiaudio_entries.h"
#include "midiaudio/sequencing/midiseq.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace qor::midi::follow {
namespace {

constexpr int kHistory = 16;

struct Skipped {
    int32_t time; // score time, ms
    int16_t pitch; // 0: empty
};

struct Follow {
    t_midiseq seq; // first: the sequencer's routines act on it
    outlet *count;
    outlet *pitches;
    outlet *internal; // belongs to no box; joined to in1
    inlet *in1;
    qlong cursor; // index of the expected score note
    qlong notecount;
    double scoretime;
    char following;
    char octave;
    char parser; // 0 idle, 1 expecting a pitch, 2 expecting a velocity
    qlong pending;
    double lastmatch; // score time of the last match
    double lastsched; // scheduler time of the last match
    int16_t lookahead;
    int16_t window;
    Skipped history[kHistory];
};

qorclass *g_class = nullptr;

double now() {
    double t = 0;
    clock_getftime(&t);
    return t;
}

bool score_note(const t_midifile_event &e) {
    return e.count == 3 && e.bytes && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0;
}

qlong events(Follow *x) { return x->seq.sequence ? jmidifile_getnumevents(x->seq.sequence) : 0; }

bool event_at(Follow *x, qlong index, t_midifile_event *e) {
    return index >= 0 && x->seq.sequence && jmidifile_getevent(x->seq.sequence, index, e) == 0;
}

bool matches(Follow *x, qlong expected, qlong played) {
    return expected == played ||
           (x->octave && (expected == played + 12 || expected == played - 12));
}

// The cursor to the next score note, one more passed; false at the end.
bool step(Follow *x) {
    const qlong n = events(x);
    if (x->cursor >= n)
        return false;
    x->notecount++;
    t_midifile_event e;
    qlong i = x->cursor + 1;
    while (i < n && !(event_at(x, i, &e) && score_note(e)))
        i++;
    x->cursor = i;
    if (i < n)
        x->scoretime = e.time;
    return true;
}

bool fwd(Follow *x) {
    if (step(x))
        return true;
    object_post(&x->seq.ob, "still end of score");
    return false;
}

void clear_history(Follow *x) {
    for (Skipped &h : x->history)
        h = Skipped{};
}

void send_count(Follow *x) { outlet_int(x->count, x->notecount); }

struct Saved {
    qlong cursor, notecount;
    double scoretime;
};

void restore(Follow *x, const Saved &s) {
    x->cursor = s.cursor;
    x->notecount = s.notecount;
    x->scoretime = s.scoretime;
}

// A pitch skipped earlier and played now, while the window holds it.
bool late_note(Follow *x, qlong pitch) {
    for (Skipped &h : x->history) {
        if (!h.pitch)
            continue;
        if (x->lastmatch - h.time >= x->window)
            h.pitch = 0;
        else if (matches(x, h.pitch, pitch)) {
            h.pitch = 0;
            return true;
        }
    }
    return false;
}

void match(Follow *x, qlong pitch) {
    const Saved saved{x->cursor, x->notecount, x->scoretime};
    if (late_note(x, pitch))
        return;
    t_midifile_event e;
    if (!event_at(x, x->cursor, &e)) {
        restore(x, saved);
        return;
    }
    Skipped local[kHistory] = {};
    int used = 0, at = 0; // entries, and where the next goes (wrapping)
    qlong skips = 0;
    bool limited = false;
    double limit = 0;
    for (;;) {
        if (limited && x->scoretime > limit) {
            restore(x, saved);
            return;
        }
        if (!score_note(e))
            object_error(&x->seq.ob, "follow_check");
        const qlong expected = e.count >= 2 && e.bytes ? e.bytes[1] : -1;
        if (matches(x, expected, pitch))
            break;
        if (!limited && ++skips > x->lookahead) {
            limited = true;
            limit = x->scoretime + x->window;
        }
        local[at] = Skipped{static_cast<int32_t>(x->scoretime), static_cast<int16_t>(expected)};
        at = (at + 1) % kHistory;
        used = used < kHistory ? used + 1 : kHistory;
        if (!step(x) || !event_at(x, x->cursor, &e)) {
            restore(x, saved);
            return;
        }
    }
    x->lastmatch = x->scoretime;
    for (const Skipped &h : x->history)
        if (h.pitch && used <= kHistory - 1) {
            local[at] = h;
            at = (at + 1) % kHistory;
            used++;
        }
    for (int i = 0; i < kHistory; i++)
        x->history[i] = i < used ? local[i] : Skipped{};
    fwd(x);
    x->lastsched = now();
    for (qlong n = saved.notecount + 1; n <= x->notecount; n++)
        outlet_int(x->count, n);
}

void follow_int(Follow *x, qlong pitch) {
    if (x->seq.recording) {
        midiseq_int(&x->seq, 144);
        midiseq_int(&x->seq, pitch & 127);
        midiseq_int(&x->seq, 60);
    } else if (x->following) {
        match(x, pitch);
    }
}

void follow_float(Follow *x, double v) { follow_int(x, truncate_float(v)); }

// Advancing stops at the end of the score: a large count posts once
// rather than once a step.
void follow_follow(Follow *x, qlong n) {
    midiseq_stop(&x->seq);
    clear_history(x);
    x->cursor = -1;
    x->notecount = -1;
    x->lastmatch = 0;
    x->lastsched = 0;
    x->following = 1;
    fwd(x);
    x->lastsched = now();
    for (qlong i = 0; i < n && fwd(x); i++) {
    }
    send_count(x);
}

void follow_next(Follow *x) {
    clear_history(x);
    if (!x->following) {
        object_error(&x->seq.ob, "next: need to turn on follow");
        return;
    }
    t_midifile_event e;
    if (x->cursor < events(x) && event_at(x, x->cursor, &e) && e.bytes) {
        for (qlong i = 0; i < e.count; i++)
            outlet_int(x->internal, e.bytes[i]);
        fwd(x);
    } else {
        object_post(&x->seq.ob, "end of score");
    }
    x->lastsched = now();
    x->lastmatch = 0;
    send_count(x);
}

void follow_in1(Follow *x, qlong byte) {
    if (byte & 0x80) {
        x->parser = (byte & 0xF0) == 0x90 ? 1 : 0;
    } else if (x->parser == 1) {
        x->pending = byte;
        x->parser = 2;
    } else if (x->parser == 2) {
        outlet_int(x->pitches, x->pending & 127);
        x->parser = 1;
    }
}

void follow_assist(Follow *, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1 && n == 0)
        std::snprintf(s, 512, " MIDI Pitch Input, Many Other Messages");
    else if (io == 2 && n == 0)
        std::snprintf(s, 512, " Number of Note In Score");
    else if (io == 2 && n == 1)
        std::snprintf(s, 512, " MIDI Pitch Output");
}

bool int_arg(const atom &a, qlong *v) {
    if (atom_gettype(&a) != ATOM_LONG)
        return false;
    *v = atom_getlong(&a);
    return true;
}

void *follow_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Follow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    qlong i = 0;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == gensym("-o")) {
        x->octave = 1;
        i++;
    }
    x->in1 = intin(x, 1);
    x->pitches = intout(x);
    x->count = intout(x);
    x->internal = c_outlet_new(nullptr, gensym("int"));
    if (x->internal && x->in1)
        outlet_add(x->internal, x->in1);
    x->lookahead = 2;
    x->window = 150;
    x->cursor = -1;
    x->notecount = -1;
    symbol *name = nullptr;
    if (argc > i) {
        if (atom_gettype(argv + i) == ATOM_SYM)
            name = atom_getsym(argv + i);
        else
            object_error(&x->seq.ob, "bad filename");
    }
    midiseq_setup(&x->seq, x->internal, nullptr, name);
    if (!x->seq.sequence || !x->seq.clock) {
        object_free(x);
        return nullptr;
    }
    if (name && midiseq_locate(&x->seq, name) != 0)
        object_error(&x->seq.ob, "couldn't read %s", name->name);
    qlong v = 0;
    if (argc > i + 1) {
        if (int_arg(argv[i + 1], &v))
            x->lookahead = static_cast<int16_t>(v < 0 ? 0 : v > INT16_MAX ? INT16_MAX : v);
        else
            object_error(&x->seq.ob, "third arg needs an integer");
    }
    if (argc > i + 2) {
        if (int_arg(argv[i + 2], &v))
            x->window = static_cast<int16_t>(v < 0 ? 0 : v > INT16_MAX ? INT16_MAX : v);
        else
            object_error(&x->seq.ob, "fourth arg needs an integer");
    }
    return x;
}

void follow_free(Follow *x) {
    if (x->internal) {
        if (x->in1)
            outlet_rm(x->internal, x->in1);
        outlet_delete(x->internal);
        x->internal = nullptr;
    }
    midiseq_free(&x->seq);
}

void make_class() {
    midiseq_initclass();
    qorclass *c = class_new("follow", as_method(follow_new), as_method(follow_free),
                            sizeof(Follow), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_midiseq, obex));
    class_addmethod(c, as_method(follow_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(follow_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(follow_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, as_method(follow_follow), "follow", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(follow_next), "next", 0);
    midiseq_addmethods(c); // answered by the sequencer itself
    class_addmethod(c, as_method(follow_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace
} // namespace qor::midi::follow

void follow_initclass() {
    static std::once_flag once;
    std::call_once(once, qor::midi::follow::make_class);
}
