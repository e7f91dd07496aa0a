/*
** midiaudio/sequencing/jmidifile.h
** "jmidifile": a MIDI sequence in memory with times in milliseconds,
** assembled byte by byte or read from a standard MIDI file, and written
** as one (format 1, 960 ticks per quarter note). "seq" keeps its events in
** one and calls these functions directly; other objects send the messages
** of the same names.
*/
#pragma once

#include "qor/object.h"
#include "qor/types.h"

#include <cstddef>

extern "C" {

/* One event as handed out: time in ms, its bytes (the object's own,
   valid until the sequence changes). */
typedef struct _midifile_event {
    double time;
    qlong count;
    unsigned char *bytes;
} t_midifile_event;

/* One byte to assemble, at a time in ms. */
typedef struct _midifile_byte {
    double time;
    unsigned char byte;
} t_midifile_byte;

typedef struct _jmidifile t_jmidifile;

/* Registers "jmidifile" in "nobox" (once) and gives ".mid" to "Midi". */
void jmidifile_initclass();

/* 0, or -1 (no name, not found, not a MIDI file): then nothing changed. */
qlong jmidifile_read(t_jmidifile *x, const char *name, qlong path);
/* The same from the bytes of a file in memory. */
qlong jmidifile_readbytes(t_jmidifile *x, const void *bytes, size_t size);
/* 0, or -1 (no name, no sequence yet, writing failed): the file as it was
   is kept when writing fails. */
qlong jmidifile_write(t_jmidifile *x, const char *name, qlong path, qlong keeptracks);
qlong jmidifile_getnumevents(t_jmidifile *x);
/* 0 with the event filled, or -1. */
qlong jmidifile_getevent(t_jmidifile *x, qlong index, t_midifile_event *event);
/* -1 when ms is 0 or not finite, there is no sequence, or the first event
   would come before 0 (nothing changes then). */
qlong jmidifile_delayevents(t_jmidifile *x, double ms);
/* -1 for a factor that is not finite or no sequence. */
qlong jmidifile_scaleevents(t_jmidifile *x, double factor);
void jmidifile_clear(t_jmidifile *x);
/* -1 when ms is negative or not finite, or there is no sequence. */
qlong jmidifile_setinitialdelay(t_jmidifile *x, double ms);
/* The bytes of the message the byte completed, or 0. */
qlong jmidifile_addbyte(t_jmidifile *x, const t_midifile_byte *b);

} // extern "C"
