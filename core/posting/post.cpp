/*
** core/posting/post.cpp
** The posting entry points: a line is formatted once, cut to the line
** limit, and handed to the console's entry; error lines then go to the
** error subscribers and the error count. Until the console exists, its
** entry hands rows to the sink kept here.
*/
#include "core/posting/post_errors.h"
#include "core/posting/post_sink.h"
#include "qor/attr.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>

namespace qor {
namespace {

void stream_sink(void *, int kind, object *, const char *text) {
    post_stream(kind, text);
    post_stream_flush();
}

std::mutex g_sink_lock;
PostSinkSlot g_sink{stream_sink, nullptr};
std::atomic<bool> g_sink_installed{false};

} // namespace

PostSinkSlot post_setsink(PostSink sink, void *context) {
    std::lock_guard<std::mutex> hold(g_sink_lock);
    PostSinkSlot old = g_sink;
    g_sink = {sink ? sink : stream_sink, sink ? context : nullptr};
    g_sink_installed.store(sink != nullptr, std::memory_order_release);
    return old;
}

bool post_sink_installed() { return g_sink_installed.load(std::memory_order_acquire); }

void post_stream(int kind, const char *text) {
    FILE *out = kind == POST_KIND_POST ? stdout : stderr;
    static const char *const prefix[] = {"", "error: ", "warning: ", "bug: "};
    // Many lines arrive with the newline of their format already; a row
    // is one line either way.
    size_t n = std::strlen(text);
    const char *end = n && text[n - 1] == '\n' ? "" : "\n";
    std::fprintf(out, "%s%s%s", prefix[kind & 3], text, end);
}

void post_stream_flush() {
    std::fflush(stdout);
    std::fflush(stderr);
}

void post_emit(int kind, object *owner, const char *text) {
    PostSinkSlot slot;
    {
        std::lock_guard<std::mutex> hold(g_sink_lock);
        slot = g_sink;
    }
    slot.sink(slot.context, kind, owner, text);
}

size_t post_linelength(const char *text) {
    size_t n = text ? std::strlen(text) : 0;
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    return n;
}

namespace {

// A line within the limit goes to the console, and errors beyond it,
// without its line ends: the line is our own copy.
void deliver(int kind, object *owner, char *line) {
    line[post_linelength(line)] = 0;
    object_poststring(owner, kind, POST_FLAGS_FORMATTED, line);
    if (kind == POST_KIND_ERROR)
        error_report(owner, line);
}

} // namespace

void post_text(int kind, object *owner, const char *text) {
    char line[POST_LINE_MAX];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    deliver(kind, owner, line);
}

void post_vemit(int kind, object *owner, const char *fmt, va_list args) {
    char line[POST_LINE_MAX];
    line[0] = 0;
    if (fmt)
        std::vsnprintf(line, sizeof line, fmt, args);
    deliver(kind, owner, line);
}

} // namespace qor

// Every entry formats its own arguments and posts the finished line, so a
// line is formatted exactly once, whichever entry it came through.
#define QOR_POST_FORWARD(kind, owner)                                                              \
    va_list args;                                                                                  \
    va_start(args, fmt);                                                                           \
    qor::post_vemit(kind, static_cast<object *>(owner), fmt, args);                                \
    va_end(args)

extern "C" {

void post(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_POST, nullptr); }
void error(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_ERROR, nullptr); }
void warn(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_WARNING, nullptr); }
void bug(const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_BUG, nullptr); }

void object_post(void *x, const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_POST, x); }
void object_error(void *x, const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_ERROR, x); }
void object_warn(void *x, const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_WARNING, x); }
void object_bug(void *x, const char *fmt, ...) { QOR_POST_FORWARD(POST_KIND_BUG, x); }

void poststring(const char *text) { qor::post_text(POST_KIND_POST, nullptr, text); }

void xsetpost(void) { qor::post_text(POST_KIND_POST, nullptr, "\n"); }

void post_displayrecent(void) { bug("post_displayrecent: deprecated and no longer supported"); }

void post_getpos(short *row, short *column) {
    if (row)
        *row = 0;
    if (column)
        *column = 0;
}

void post_init(void) {}

// The preference is an attribute of the application object, bound to "qor".
void post_mayshow(void) {
    object *application = gensym("qor")->thing;
    if (application && object_attr_getlong(application, gensym("qoratstartup")))
        qorwindowcontroller_showstandalone();
}

void readerror(const char *name) { error("%s: read failed", name ? name : ""); }

} // extern "C"
