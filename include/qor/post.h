/*
** qor/post.h
** Posting lines to the console, attributed to an object or to nobody;
** error counting and error subscribers; the system log; the legacy modal
** alerts.
*/
#ifndef QOR_POST_H
#define QOR_POST_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _dictionary;

/* Row kinds of posted lines. */
enum postkind { POST_KIND_POST = 0, POST_KIND_ERROR = 1, POST_KIND_WARNING = 2, POST_KIND_BUG = 3 };

/* Row flags handed to the console with a line. */
#define POST_FLAGS_FORMATTED 7
#define POST_FLAGS_DICTIONARY 23

/* A posted line holds at most this many bytes, terminator included. */
#define POST_LINE_MAX 2048

/* Console lines. Every form formats with printf rules and cuts the line
   to POST_LINE_MAX - 1 bytes. */
QOR_API void post(const char *fmt, ...) QOR_PRINTF(1, 2);
QOR_API void error(const char *fmt, ...) QOR_PRINTF(1, 2);
QOR_API void warn(const char *fmt, ...) QOR_PRINTF(1, 2);
QOR_API void bug(const char *fmt, ...) QOR_PRINTF(1, 2);
/* The same, shown as coming from the object (null allowed). */
QOR_API void object_post(void *x, const char *fmt, ...) QOR_PRINTF(2, 3);
QOR_API void object_error(void *x, const char *fmt, ...) QOR_PRINTF(2, 3);
QOR_API void object_warn(void *x, const char *fmt, ...) QOR_PRINTF(2, 3);
QOR_API void object_bug(void *x, const char *fmt, ...) QOR_PRINTF(2, 3);
/* In the message bar of the patcher holding the object (or its box) when
   there is one, else as object_error. */
QOR_API void object_error_obtrusive(void *x, const char *fmt, ...) QOR_PRINTF(2, 3);
/* Posts the text as it stands, never as a format. */
QOR_API void poststring(const char *text);
/* Posts the atom's text, unless it is empty. */
QOR_API void postatom(const atom *a);
/* Posts the dictionary's text as one row for the object; nothing when the
   text is empty or cannot be made. */
QOR_API void object_postdictionary(void *x, struct _dictionary *d);
/* Posts a line holding only a line feed. */
QOR_API void xsetpost(void);
QOR_API void post_displayrecent(void);
/* The console has no cursor: both become 0. */
QOR_API void post_getpos(short *row, short *column);
QOR_API void post_init(void);
/* Shows the console window when the "qoratstartup" preference is on. */
QOR_API void post_mayshow(void);
/* error("%s: read failed", name). */
QOR_API void readerror(const char *name);

/* Writes to the system log (never to the console) unless the environment
   variable QOR_LOGGING was "disabled" at the first call. */
QOR_API void cpost(const char *fmt, ...) QOR_PRINTF(1, 2);

/* Error lines posted so far. */
QOR_API qlong errorcount_get(void);
QOR_API void errorcount_set(qlong count);

/* Error subscribers receive every error line as the typed message "error":
   the poster's console name followed by a colon (when there is a poster),
   then the line's words. */
QOR_API void error_subscribe(void *x);
QOR_API void error_unsubscribe(void *x);

/* The console's entries. object_poststring queues one row; any thread may
   call it, at any rate, and it never waits: a full queue drops the row and
   reports the loss once. The text's trailing CR and LF are left out of the
   row; the caller's text is not changed. kind is a postkind, or 4: the
   object is asked "info" (object **, qlong *) for the object the row shows
   and the number shown beside it. flags: POST_FLAGS_FORMATTED for a whole
   line; 2 alone continues a line, 4 shows the line so far at once.
   postrow_refname is the name a row shows for its object: its "postname"
   answer unless null or empty, else its class name; the empty symbol
   without a valid object. */
QOR_API void object_poststring(void *x, qlong kind, qlong flags, const char *text);
QOR_API symbol *postrow_refname(void *x);
QOR_API void qorwindowcontroller_showstandalone(void);
/* The dictionary's text in a new block (*text; the caller frees it with
   sysmem_freeptr): one line per key in key order, "key: " and the value's
   atoms separated by spaces; a dictionary inside starts on the next line,
   its keys three spaces deeper ("a: 1 2\nb: \n   c: x"). -1, *text null,
   when no text can be made. */
QOR_API qerr dictionary_stringify(struct _dictionary *d, char **text);
/* Nonzero: every console row is also written to the system log. */
QOR_API extern uint8_t g_qor_mirrortoconsole;

/* Alerts. Shown modally on the main thread; the result names the button
   chosen: 1 the first, 3 the second, 2 the third. */

/* Button "OK". From another thread the alert waits for the main thread;
   while one waits, further ones are dropped. */
QOR_API void ouchstring(const char *fmt, ...) QOR_PRINTF(1, 2);
/* ouchstring("Out of memory"). */
QOR_API void memouch(void);
/* Buttons "Yes" (1), "No" (3), "Cancel" (2). */
QOR_API qlong advise(const char *fmt, ...) QOR_PRINTF(1, 2);
/* Second and third button may be null. 0, showing nothing, without message. */
QOR_API qlong advise_explain(const char *message, const char *explanation, const char *first,
                             const char *second, const char *third);
/* The same, on the window that x answers to "getsyswind". */
QOR_API qlong wind_advise_explain(void *x, const char *message, const char *explanation,
                                  const char *first, const char *second, const char *third);
/* The save-changes alert: "Save" (1), "Cancel" (3), "Don't Save" (2). */
QOR_API qlong wind_advise(void *x, const char *fmt, ...) QOR_PRINTF(2, 3);
/* Disables "Save", resp. asks the window layer for no "Cancel", in the
   next save-changes alerts until the window layer clears the flags. */
QOR_API void wind_nosave(void);
QOR_API void wind_nocancel(void);

QOR_END_DECLS

#endif
