/*
** core/posting/post_cpost.cpp
** cpost: lines for the system log, never for the console. Whether the log
** hears anything is decided once, at the first cpost, from QOR_LOGGING.
*/
#include "core/posting/post_sink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <syslog.h>

namespace qor {
namespace {

void platform_log(void *, const char *text) { syslog(LOG_NOTICE, "%s", text); }

std::mutex g_log_lock;
LogSinkSlot g_logsink{platform_log, nullptr};
LogSinkSlot g_tap{nullptr, nullptr};

// -1 until the first cpost reads the environment, then 1 (disabled) or 0.
// Two first calls racing read the same environment, so no lock is needed.
std::atomic<int32_t> g_disable_cpost{-1};

bool log_disabled() {
    int32_t state = g_disable_cpost.load(std::memory_order_relaxed);
    if (state < 0) {
        const char *value = std::getenv("QOR_LOGGING");
        state = value && std::strcmp(value, "disabled") == 0 ? 1 : 0;
        g_disable_cpost.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

LogSinkSlot slot_of(const LogSinkSlot &slot) {
    std::lock_guard<std::mutex> hold(g_log_lock);
    return slot;
}

} // namespace

LogSinkSlot post_setlogsink(LogSink sink, void *context) {
    std::lock_guard<std::mutex> hold(g_log_lock);
    LogSinkSlot old = g_logsink;
    g_logsink = {sink ? sink : platform_log, sink ? context : nullptr};
    return old;
}

LogSinkSlot post_setcposttap(LogSink tap, void *context) {
    std::lock_guard<std::mutex> hold(g_log_lock);
    LogSinkSlot old = g_tap;
    g_tap = {tap, tap ? context : nullptr};
    return old;
}

} // namespace qor

extern "C" {

void cpost(const char *fmt, ...) {
    char line[POST_LINE_MAX];
    line[0] = 0;
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(line, sizeof line, fmt, args);
        va_end(args);
    }
    qor::LogSinkSlot tap = qor::slot_of(qor::g_tap);
    if (tap.sink)
        tap.sink(tap.context, line);
    if (qor::log_disabled())
        return;
    qor::LogSinkSlot log = qor::slot_of(qor::g_logsink);
    log.sink(log.context, line);
}

} // extern "C"
