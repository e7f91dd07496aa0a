/*
** midiaudio/sequencing/midiseq.cpp
** "seq": records MIDI bytes with their scheduler times into a MIDI file
** object and plays them back on its own clock at a chosen speed, or driven
** by "tick" messages at the rate of MIDI clock at 120 beats per minute.
** Everything here runs on the object's scheduler; files are read and
** written on the main thread (midiseq_files.cpp).
*/
#include "midiaudio/sequencing/midiseq.h"

#include "midiaudio/midiaudio_entries.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <mutex>

namespace qor::midi::seq {
namespace {

// Moves MIDI bytes between the scheduler's time and a stored sequence. Recorded bytes are stamped
// relative to the start of recording and given to the sequence, which assembles them into events;
// playback fetches the events by index, each step arming the clock for the next. Start, record,
// append and stop change mode through the shared playing and recording flags. play_step is common
// to both kinds of playback: the clock calls it, and in tick mode midiseq_clk does too.
// midiseq_setup must come first, as it makes the clock and the sequence.
constexpr double kNormalRate = 1024.0;
// MIDI clock has 24 ticks a beat, and 120 beats a minute are 2 a second: 1000 / 48 ms.
constexpr double kTickMs = 20.83333333;              // 1/48 s
// Sixty times kTickMs, which limits the scale measured from ticks to 60.
constexpr double kTickIntervalMax = 1249.9999997999998;

qorclass *g_class = nullptr;

double now() {
    double t = 0;
    clock_getftime(&t);
    return t;
}

// An event starting with 0xFF is a meta event of the file, such as a tempo or a track name. On a
// MIDI line that byte means system reset, so it must not be sent.
void send_bytes(t_midiseq *x, const t_midifile_event &e) {
    if (e.count <= 0 || !e.bytes || e.bytes[0] == 0xFF)
        return;
    for (qlong i = 0; i < e.count; i++)
        outlet_int(x->data, e.bytes[i]);
}

// Plays the event due at the sequence time and sets the clock for the
// next; in tick mode every event up to the sequence time goes at once.
void play_step(t_midiseq *x) {
    if (!x->playing || !x->sequence)
        return;
    t_midifile_event e;
    // In tick mode an event still ahead of the sequence time waits here for a later tick.
    if (jmidifile_getevent(x->sequence, x->next, &e) != 0 || e.time > x->seqtime)
        return;
    const double time = e.time;
    send_bytes(x, e);
    t_midifile_event following;
    // Looking one event ahead finds the end right after the last event is sent. The playing flag
    // is cleared before the bang, so a start triggered by that bang stays in force.
    if (jmidifile_getevent(x->sequence, x->next + 1, &following) != 0) {
        x->playing = 0;
        if (x->done)
            outlet_bang(x->done);
        return;
    }
    x->next++;
    // On its own clock the sequence time jumps to the event waited for, so the test above passes
    // when the clock fires.
    if (x->tickmode == 0)
        x->seqtime = following.time;
    else if (following.time > x->seqtime)
        return;
    // The gap in sequence time becomes real time: 500 ms at scale 0.5 is a wait of 250 ms. Tick
    // mode gets here only when the following event is already due.
    clock_fdelay(x->clock, (following.time - time) * x->scale);
}

void midiseq_tick(t_midiseq *x) { play_step(x); }

void midiseq_float(t_midiseq *x, double v) { midiseq_int(x, truncate_float(v)); }

void midiseq_clear(t_midiseq *x) {
    if (x->sequence)
        jmidifile_clear(x->sequence);
}

void midiseq_addeventdelay(t_midiseq *x, double ms) {
    if (!std::isfinite(ms)) {
        object_warn(&x->ob, "addeventdelay: the delay must be a finite number");
        return;
    }
    if (jmidifile_getnumevents(x->sequence) == 0) {
        object_warn(&x->ob, "empty");
        return;
    }
    // Returns quietly, because jmidifile_delayevents also gives -1 for 0 and the warning below
    // would not fit.
    if (ms == 0)
        return;
    if (jmidifile_delayevents(x->sequence, ms) != 0)
        object_warn(&x->ob, "first event delayed before time 0");
}

void midiseq_hook(t_midiseq *x, double factor) {
    if (!std::isfinite(factor)) {
        object_warn(&x->ob, "hook: the factor must be a finite number");
        return;
    }
    jmidifile_scaleevents(x->sequence, factor);
    // The position is scaled with the events, so playback under way keeps its place: with factor
    // 0.5 an event awaited at 1000 moves to 500, and so does seqtime. A clock already set keeps
    // its present wait.
    x->seqtime *= factor;
}

void midiseq_assist(t_midiseq *, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1 && n == 0)
        std::snprintf(s, 512, " MIDI Data In, Many Other Messages");
    else if (io == 2 && n == 0)
        std::snprintf(s, 512, " MIDI Data Out When Playing");
    else if (io == 2 && n == 1)
        std::snprintf(s, 512, " bang When Sequence Done");
}

void midiseq_classfree(t_midiseq *x) { midiseq_free(x); }

void make_class() {
    jmidifile_initclass();
    qorclass *c = class_new("seq", as_method(midiseq_new), as_method(midiseq_classfree),
                            sizeof(t_midiseq), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_midiseq, obex));
    class_addmethod(c, as_method(midiseq_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(midiseq_float), "float", ATOM_FLOAT, 0);
    midiseq_addmethods(c);
    // These are added here and not in midiseq_addmethods, so a class sharing the record does not
    // get them from that call.
    class_addmethod(c, as_method(midiseq_clk), "tick", 0);
    class_addmethod(c, as_method(midiseq_clear), "clear", 0);
    class_addmethod(c, as_method(midiseq_addeventdelay), "addeventdelay", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiseq_hook), "hook", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(midiseq_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace
} // namespace qor::midi::seq

using namespace qor::midi::seq;

extern "C" {

void midiseq_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
    jmidifile_initclass();
}

void midiseq_addmethods(qorclass *c) {
    class_addmethod(c, qor::as_method(midiseq_start), "start", ATOM_DEFLONG, 0);
    class_addmethod(c, qor::as_method(midiseq_bang), "bang", 0);
    class_addmethod(c, qor::as_method(midiseq_stop), "stop", 0);
    class_addmethod(c, qor::as_method(midiseq_record), "record", 0);
    class_addmethod(c, qor::as_method(midiseq_append), "append", 0);
    class_addmethod(c, qor::as_method(midiseq_rw), "read", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(midiseq_rw), "write", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(midiseq_delay), "delay", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(midiseq_print), "print", 0);
    class_addmethod(c, qor::as_method(midiseq_dump), "dump", 0);
}

void midiseq_setup(t_midiseq *x, outlet *data, outlet *done, symbol *filename) {
    x->data = data;
    x->done = done;
    x->clock = clock_new(x, reinterpret_cast<clockfn>(midiseq_tick));
    x->sequence = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
    x->scale = 1.0;
    x->filename = filename;
}

void *midiseq_new(symbol *, qlong argc, atom *argv) {
    // object_alloc needs g_class, so the class is made here if nothing has done it yet.
    midiseq_initclass();
    auto *x = static_cast<t_midiseq *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    symbol *name = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    // The outlet made first is the rightmost, so the done bang is outlet 1 and the data outlet 0.
    outlet *done = bangout(x);
    outlet *data = intout(x);
    midiseq_setup(x, data, done, name);
    // midiseq_free checks each pointer, so it can clean up when only one of the two was made.
    if (!x->sequence || !x->clock) {
        object_free(x);
        return nullptr;
    }
    // Comes after the setup because reading replaces the sequence and touches the clock. The
    // result is not used: an object whose file can't be read is still created.
    if (name && name != gensym(""))
        midiseq_locate(x, name);
    return x;
}

void midiseq_free(t_midiseq *x) {
    if (!x)
        return;
    x->playing = x->recording = 0;
    // The clock goes before the sequence, since its callback reads the sequence. Both pointers are
    // nulled, so a second call frees nothing twice.
    if (x->clock) {
        clock_unset(x->clock);
        clock_free(x->clock);
        x->clock = nullptr;
    }
    if (x->sequence) {
        jmidifile_clear(x->sequence);
        object_free(x->sequence);
        x->sequence = nullptr;
    }
}

void midiseq_int(t_midiseq *x, qlong byte) {
    byte &= 0xFF;
    // 0xFE is active sensing, which some instruments repeat several times a second; it would fill
    // the recording.
    if (!x->recording || !x->sequence || byte == 0xFE)
        return;
    if (byte == 0xF0)
        x->insysex = 1;
    else if (byte == 0xF7 && x->insysex)
        x->insysex = 0;
    // When appending, new bytes follow the old end: with the start at 5000, an offset of 2000 and
    // a byte at 5300, the time is 2300.
    t_midifile_byte b{now() - x->recordstart + x->appendoffset, static_cast<unsigned char>(byte)};
    jmidifile_addbyte(x->sequence, &b);
}

void midiseq_stop(t_midiseq *x) {
    // An open sysex is closed before the flags are cleared, because midiseq_int ignores bytes once
    // recording is 0. The closing 0xF7 goes into the sequence when recording, otherwise to the
    // outlet.
    if (x->insysex) {
        object_post(&x->ob, "incomplete sysex");
        if (x->recording) {
            midiseq_int(x, 0xF7);
        } else if (x->data) {
            outlet_int(x->data, 0xF7);
        }
        x->insysex = 0;
    }
    x->playing = 0;
    x->recording = 0;
    if (x->clock)
        clock_unset(x->clock);
}

void midiseq_record(t_midiseq *x) {
    // Does not go through midiseq_stop: the sequence is emptied anyway, so an open sysex needs no
    // closing byte.
    if (x->clock)
        clock_unset(x->clock);
    if (x->sequence)
        jmidifile_clear(x->sequence);
    x->recording = 1;
    x->playing = 0;
    x->recordstart = now();
    x->appendoffset = 0;
    x->insysex = 0;
}

void midiseq_append(t_midiseq *x) {
    // Stopping first lets a closing 0xF7 enter the sequence before the time of its last event is
    // taken as the offset.
    midiseq_stop(x);
    const qlong count = jmidifile_getnumevents(x->sequence);
    t_midifile_event last;
    x->appendoffset =
        count > 0 && jmidifile_getevent(x->sequence, count - 1, &last) == 0 ? last.time : 0;
    x->recording = 1;
    x->recordstart = now();
    x->insysex = 0;
}

void midiseq_start(t_midiseq *x, qlong rate) {
    x->tickmode = rate < 0 ? -1.0 : 0.0;
    // A rate of 2048 gives 0.5, twice as fast, and 512 gives 2. Zero means normal speed; a
    // negative rate starts at scale 1 until ticks have been measured.
    x->scale = kNormalRate / (rate <= 0 ? kNormalRate : double(rate));
    midiseq_stop(x);
    t_midifile_event first;
    if (x->sequence && jmidifile_getevent(x->sequence, 0, &first) == 0) {
        x->playing = 1;
        x->next = 0;
        x->seqtime = first.time;
        x->tickcount = 0;
        // In tick mode no clock is set here, and playback waits for midiseq_clk.
        if (x->tickmode == 0)
            clock_fdelay(x->clock, first.time * x->scale);
    }
    x->insysex = 0;
}

void midiseq_bang(t_midiseq *x) { midiseq_start(x, qlong(kNormalRate)); }

void midiseq_clk(t_midiseq *x) {
    const qlong previous = x->lasttick;
    // Kept up to date even while stopped, so an interval is measured from the tick just before.
    x->lasttick = qlong(now());
    if (!x->playing || x->tickmode == 0)
        return;
    // The first tick after a start only begins the count; sequence time moves from the second on.
    if (x->tickcount++ == 0)
        return;
    // Ticks 10 ms apart give a scale of about 0.48. The lower bound of 2 keeps the scale above
    // zero when two ticks share a millisecond.
    const double interval = std::clamp(double(x->lasttick - previous), 2.0, kTickIntervalMax);
    x->scale = interval / kTickMs;
    // Each tick is worth the same stretch of sequence time however long it took, which is how the
    // tempo follows the ticks.
    x->seqtime += kTickMs;
    play_step(x);
}

void midiseq_delay(t_midiseq *x, qlong ms) {
    // Both refusals are tested here to give each its own warning, as the result of the call below
    // is not looked at.
    if (jmidifile_getnumevents(x->sequence) == 0) {
        object_warn(&x->ob, "empty");
        return;
    }
    if (ms < 0) {
        object_warn(&x->ob, "cannot set delay before time 0");
        return;
    }
    jmidifile_setinitialdelay(x->sequence, double(ms));
}

} // extern "C"
