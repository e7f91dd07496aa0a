/*
** midiaudio/sequencing/midiseq.h
** The sequencer "seq": its record and the routines that act on it. The
** score follower's record begins with a t_midiseq and calls these on it,
** so the leading fields below are a layout others rely on: add fields
** only at the end.
*/
#pragma once

#include "midiaudio/sequencing/jmidifile.h"

#include "qor/class.h"
#include "qor/clock.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/types.h"

extern "C" {

typedef struct _midiseq {
    object ob;
    void *obex;          // the object's extension: its patcher and scheduler
    outlet *data;        // played bytes (int); a record of another class may set its own
    outlet *done;        // bang at the end of playback; may be null
    qlong tickcount;     // ticks since playback started
    qlong lasttick;      // scheduler time of the last tick, whole ms
    double tickmode;     // -1 driven by "tick", 0 its own clock
    qorclock *clock;     // playback
    double recordstart;  // scheduler time recording began
    symbol *filename;    // creation argument, or null
    char playing;
    char recording;
    char insysex;        // while recording
    char fileop;         // 0 read, 1 write; reset after each
    t_jmidifile *sequence;
    qlong next;          // index of the next event to play
    double scale;        // real ms per sequence ms
    double seqtime;      // sequence time waited for, or reached (tick mode)
    double appendoffset; // added to recorded times while appending
} t_midiseq;

/* Makes the record's sequence and clock, with playback from `data` and the
   done bang from `done` (null for none): the constructor of a class whose
   record begins with a t_midiseq calls it after making its outlets. Such a
   class sets its extension at offsetof(t_midiseq, obex), so that the clock
   runs on the scheduler of the object's patcher. */
void midiseq_setup(t_midiseq *x, outlet *data, outlet *done, symbol *filename);
/* The sequencer's messages a class sharing the record answers as "seq"
   does: "start", "bang", "stop", "record", "append", "read", "write",
   "delay", "print" and "dump". */
void midiseq_addmethods(qorclass *c);
/* Stops, frees the sequence and the clock (not the object). */
void midiseq_free(t_midiseq *x);

/* Records one byte at the scheduler's time while recording. */
void midiseq_int(t_midiseq *x, qlong byte);
void midiseq_start(t_midiseq *x, qlong rate);
void midiseq_bang(t_midiseq *x);
void midiseq_stop(t_midiseq *x);
void midiseq_record(t_midiseq *x);
void midiseq_append(t_midiseq *x);
/* "tick": advances playback in tick mode. */
void midiseq_clk(t_midiseq *x);
void midiseq_delay(t_midiseq *x, qlong ms);
/* "read" and "write" (selector s), deferred to the main thread. */
void midiseq_rw(t_midiseq *x, symbol *s, qlong argc, atom *argv);
void midiseq_print(t_midiseq *x);
void midiseq_dump(t_midiseq *x);
/* Reads a standard MIDI file or a text sequence found on the search path
   into the sequence, now; 0, or nonzero on failure (posted). */
qlong midiseq_locate(t_midiseq *x, symbol *name);

/* The legacy creation receiver's "seq". */
void *midiseq_new(symbol *s, qlong argc, atom *argv);

} // extern "C"
