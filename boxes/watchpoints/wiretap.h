/*
** boxes/watchpoints/wiretap.h
** Watchpoints on patch lines: a "wiretap" monitors the connection of one
** line while the message debugger traces, keeping the last message, a
** count and a history ring of atoms, printing or letting the debugger
** stop there by its flags. Numbers run 1 to 1000 and are kept in a list
** sorted by number. Everything here runs on the main thread except the
** monitor, which runs on the sending thread; the readers below copy out
** under the watchpoint's lock and may run beside it.
*/
#pragma once

#include "qor/inout.h"
#include "qor/types.h"

struct t_history;

/* Flag bits of a watchpoint and of a line's "watchpoint_flags". */
enum {
    WIRETAP_FLAG_MONITOR = 1, /* record and show the messages */
    WIRETAP_FLAG_BREAK = 2,   /* the message debugger stops at the connection */
    WIRETAP_FLAG_PRINT = 4    /* post each message to the console */
};

/* Atoms a watchpoint's history keeps. */
#define WIRETAP_HISTORY_CAPACITY 2048
/* Watchpoint numbers run from 1 to this. */
#define WIRETAP_MAXID 1000

extern "C" {

/* Makes the "wiretap" and "history" classes (nobox); once. */
void wiretap_initclass(void);

/* A watchpoint on the connection from outlet to receiver, with the wanted
   number when it is free (else the lowest free, 0 when none is), its
   monitor installed with the flags, registered, in the sorted list and in
   the Watchpoints window. Null when it cannot be made. */
object *wiretap_new(outlet *o, object *source, object *destination, void *receiver,
                    object *patcher, object *line, qlong id, qlong flags);
/* Frees the watchpoint and its number; the last one switches tracing off.
   The caller has removed the monitor first (wiretap_remove). */
void wiretap_free(object *wiretap);
/* Takes the monitor off the connection. */
void wiretap_remove(object *wiretap);
/* The connection watched from now on (null: none, after the line was
   unplugged), and the objects at its ends. */
void wiretap_bind(object *wiretap, outlet *o, void *receiver, object *source,
                  object *destination);
/* Installs the monitor again with the flags and repaints the line. */
void wiretap_setflags(object *wiretap, qlong flags);
/* The number of watchpoints. */
qlong wiretap_count(void);
/* Every watched line is told "linechanged" and the window redraws. */
void wiretap_redraw(void);
/* The nth watchpoint in number order, null past the end. */
object *wiretap_nth(qlong index);
/* The wanted number when free, else the lowest free, else 0; taken. */
qlong wiretap_newid(qlong wanted);

/* ---- what the window and the line's bubble read (any thread) ---- */
/* The last message's text into buffer (size bytes, cut); empty without one. */
void wiretap_lastmessage_text(object *wiretap, char *buffer, qlong size);
qlong wiretap_getcount(object *wiretap);
void wiretap_resetcount(object *wiretap);
qlong wiretap_getrecording(object *wiretap);
void wiretap_setrecording(object *wiretap, qlong on);
/* Atoms the history holds. */
qlong wiretap_historylength(object *wiretap);
void wiretap_clearhistory(object *wiretap);
/* history_textrecent of the watchpoint's history, under its lock. */
void wiretap_historyrecent(object *wiretap, qlong n, qlong size, char *buffer);
/* Opens the whole history in a text window named after the source class. */
void wiretap_openhistory(object *wiretap);
symbol *wiretap_classname(object *wiretap);
object *wiretap_patcher(object *wiretap);
object *wiretap_patchline(object *wiretap);

/* ---- the history ring ---- */
/* A ring of capacity atoms (2048 for 0 or less); null when out of memory. */
t_history *history_new(qlong capacity);
void history_appendatom(t_history *h, const atom *a);
/* The text of the n (3 for 0, at most 16 and length - 1) atoms before the
   newest, newest first, separated by spaces; empty when length <= 1. */
void history_textrecent(t_history *h, qlong n, qlong size, char *buffer);
/* The text of n atoms (all for n <= 0) from the oldest on, in a block the
   caller frees with sysmem_freeptr; the wrapped parts joined by one space.
   flags are atom_gettext's. */
qerr history_totext_count(t_history *h, qlong n, qlong flags, qlong *length, char **text);
/* Opens the whole history in a text window titled with the name; nothing
   when the history is empty. */
void history_open(t_history *h, symbol **name);

} // extern "C"
