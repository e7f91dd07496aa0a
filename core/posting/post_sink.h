/*
** core/posting/post_sink.h
** Where finished lines go. Console rows also go to one small sink: the
** standard streams, which keep every line before the console exists and
** after (once it exists, its drain writes them on the main thread, so a
** posting thread never waits on a stream); tests install a sink of their
** own, which hears each line as it is posted. Lines that reach the system log go to a
** second sink, the platform's log unless replaced.
*/
#pragma once

#include "qor/post.h"

#include <cstdarg>
#include <cstddef>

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

/* Hands a finished line to the console sink alone: no error counting, no
   subscribers. The console's entry (object_poststring) calls it. */
void post_emit(int kind, object *owner, const char *text);

/* Whether a sink other than the standard streams is installed: the console
   then hands it each row as it is posted. Lock-free. */
bool post_sink_installed();

/* Writes a line to the standard streams as the standard sink does, without
   flushing: the caller flushes once after a batch (post_stream_flush). */
void post_stream(int kind, const char *text);
void post_stream_flush();

/* The length of the text without its trailing CR and LF bytes: a row is
   one line whatever line ends its poster left on it. */
size_t post_linelength(const char *text);

/* Posts a finished line as object_post and its kin do: the console row,
   then for errors the subscribers and the error count. The text is cut to
   POST_LINE_MAX - 1 bytes and never read as a format. */
void post_text(int kind, object *owner, const char *text);

/* Formats into a line of at most POST_LINE_MAX - 1 bytes and posts it with
   post_text. */
void post_vemit(int kind, object *owner, const char *fmt, va_list args);

/* Receives lines meant for the system log. */
using LogSink = void (*)(void *context, const char *text);
struct LogSinkSlot {
    LogSink sink;
    void *context;
};
/* Installs the sink that stands for the system log and returns the one it
   replaces; null restores the platform's log. */
LogSinkSlot post_setlogsink(LogSink sink, void *context);

/* Sees every line cpost formats, whether or not the system log takes it
   (the tests' window onto cpost); returns the tap it replaces. */
LogSinkSlot post_setcposttap(LogSink tap, void *context);

} // namespace qor
