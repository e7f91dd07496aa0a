/*
** core/post.cpp
** The posting entry points and the sink they write through.
*/
#include "core/post_sink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <syslog.h>

namespace qor {
namespace {

// Only plain posts go to stdout. The mask keeps the prefix index within the four entries, and the
// newline is added here.
void stream_sink(void *, int kind, object *, const char *text) {
    FILE *out = kind == POST_KIND_POST ? stdout : stderr;
    static const char *const prefix[] = {"", "error: ", "warning: ", "bug: "};
    std::fprintf(out, "%s%s\n", prefix[kind & 3], text);
    std::fflush(out);
}

// Guards the sink and its context as a pair, so that one is never read with the other's
// predecessor.
std::mutex g_sink_lock;
PostSinkSlot g_sink{stream_sink, nullptr};

} // namespace

// A null sink puts stream_sink back and drops the context. The old slot is returned so that the
// caller can reinstate it later.
PostSinkSlot post_setsink(PostSink sink, void *context) {
    std::lock_guard<std::mutex> hold(g_sink_lock);
    PostSinkSlot old = g_sink;
    g_sink = {sink ? sink : stream_sink, sink ? context : nullptr};
    return old;
}

void post_emit(int kind, object *owner, const char *text) {
    PostSinkSlot slot;
    {
        // The slot is copied under the lock and called outside it, so a sink may itself post or
        // change the sink without deadlocking. A replaced sink can therefore still be running
        // after post_setsink returns, and its context must outlive that call.
        std::lock_guard<std::mutex> hold(g_sink_lock);
        slot = g_sink;
    }
    slot.sink(slot.context, kind, owner, text);
}

void post_vemit(int kind, object *owner, const char *fmt, va_list args) {
    char line[POST_LINE_MAX];
    // Longer text is cut to POST_LINE_MAX - 1 characters.
    std::vsnprintf(line, sizeof line, fmt, args);
    post_emit(kind, owner, line);
}

} // namespace qor

// Expands only inside a variadic function whose last named parameter is called fmt.
#define QOR_POST_FORWARD(kind)             \
    va_list args;                          \
    va_start(args, fmt);                   \
    qor::post_vemit(kind, nullptr, fmt, args); \
    va_end(args)

extern "C" {

void post(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_POST); }
void error(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_ERROR); }
void warn(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_WARNING); }
void bug(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_BUG); }

void poststring(const char *text) {
    char line[POST_LINE_MAX];
    // The text is an argument, not the format, so percent signs in it print as they are; null
    // posts an empty line.
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    qor::post_emit(POST_KIND_POST, nullptr, line);
}

void cpost(const char *fmt, ...) {
    // The environment is read once: a process decides at its first cpost
    // whether the system log hears from it.
    static const bool to_syslog = [] {
        const char *v = std::getenv("QOR_LOGGING");
        // Only the exact value "disabled" turns the log off; an unset variable leaves it on.
        return !(v && std::strcmp(v, "disabled") == 0);
    }();
    char line[POST_LINE_MAX];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (to_syslog)
        syslog(LOG_NOTICE, "%s", line);
    size_t n = std::strlen(line);
    // One trailing newline is dropped, because stream_sink adds its own; the length test keeps an
    // empty line from being indexed at -1.
    if (n && line[n - 1] == '\n')
        line[n - 1] = 0;
    qor::post_emit(POST_KIND_POST, nullptr, line);
}

} // extern "C"
