/*
** core/post_sink.h
** Where posted lines go. Until the console takes them, lines go to the
** standard streams; tests and the console install a sink of their own.
*/
#pragma once

#include "qor/post.h"

#include <cstdarg>

namespace qor {

/* Receives one finished line: its kind, the object it is attributed to
   (may be null) and its text, without a trailing newline. */
using PostSink = void (*)(void *context, int kind, object *owner, const char *text);

/* Installs a sink and returns the one it replaces; null restores the
   standard-stream sink. */
struct PostSinkSlot {
    PostSink sink;
    void *context;
};
PostSinkSlot post_setsink(PostSink sink, void *context);

/* Hands a finished line to the current sink. */
void post_emit(int kind, object *owner, const char *text);

/* Formats into a line of at most POST_LINE_MAX - 1 bytes and emits it. */
void post_vemit(int kind, object *owner, const char *fmt, va_list args);

} // namespace qor
