/*
** dataview/console/postrow.h
** One console row: the text a thread posted, who posted it, its kind and
** flags, and what the viewers show beside it. Rows are made on the posting
** thread and owned by the console's queue, then by its row list.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

/* Row flags. Every posting function passes complete | partial | flush;
   dictionary posts add 0x10, which the console ignores. */
enum postrow_flag {
    POSTROW_COMPLETE = 1,
    POSTROW_PARTIAL = 2,
    POSTROW_FLUSH = 4,
    POSTROW_ENDS_OTHER = 8, /* ends the pending row when its poster differs */
    POSTROW_DICTIONARY = 0x10
};

/* Row kinds; kind 4 only asks the poster what to show and becomes 0. */
enum postrow_kind {
    POSTROW_POST = 0,
    POSTROW_ERROR = 1,
    POSTROW_WARNING = 2,
    POSTROW_BUG = 3,
    POSTROW_INFO = 4
};

/* The poster is kept as a pointer and its object serial: it is only ever
   used once the serial shows it still live (postrow_poster), so a freed
   poster reads as null and an object made later at its address is not
   taken for it. */
struct Postrow {
    object *reference; /* the posting object, or null; never read unchecked */
    uint64_t serial;   /* the poster's object serial, 0 when it has none */
    symbol *name;      /* shown for the poster; null until the main thread names it */
    char *text;        /* owned, without trailing CR and LF */
    object *loop;      /* the console's "loop" value when the row was made */
    int8_t kind;       /* enum postrow_kind, 0 to 3 */
    uint8_t flags;     /* enum postrow_flag */
    uint8_t added;     /* listed while still pending */
    int64_t value;     /* shown as a badge when not 0 */
    double time;       /* the posting thread's logical time in ms */
    symbol *classname; /* the poster's class name when posted, or null */
};

extern "C" {

/* A new row; the text is copied without its trailing line ends. Any
   thread: the poster is not sent a message, only its class name is read. */
Postrow *postrow_new(object *ob, long kind, long flags, const char *text, long value, object *loop);
void postrow_free(Postrow *row);
/* row's text becomes its text, a space unless it was empty, and other's. */
void postrow_appendtext(Postrow *row, const Postrow *other);
/* The row's poster while it lives, else null. */
object *postrow_poster(const Postrow *row);
/* The name the row shows; names it first (main thread) when not yet named. */
symbol *postrow_getname(Postrow *row);

} // extern "C"
