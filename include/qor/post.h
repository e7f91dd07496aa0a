/*
** qor/post.h
** Posting lines to the console, attributed to an object or to nobody.
*/
#ifndef QOR_POST_H
#define QOR_POST_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Row kinds of posted lines. */
enum postkind { POST_KIND_POST = 0, POST_KIND_ERROR = 1, POST_KIND_WARNING = 2, POST_KIND_BUG = 3 };

/* A posted line holds at most this many bytes, terminator included. */
#define POST_LINE_MAX 2048

QOR_API void post(const char *fmt, ...) QOR_PRINTF(1, 2);
QOR_API void error(const char *fmt, ...) QOR_PRINTF(1, 2);
QOR_API void warn(const char *fmt, ...) QOR_PRINTF(1, 2);
QOR_API void bug(const char *fmt, ...) QOR_PRINTF(1, 2);
/* Posts the text as it stands, never as a format. */
QOR_API void poststring(const char *text);
/* Console post that also goes to the system log unless QOR_LOGGING is "disabled". */
QOR_API void cpost(const char *fmt, ...) QOR_PRINTF(1, 2);

QOR_END_DECLS

#endif
