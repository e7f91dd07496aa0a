/*
** core/posting/post_alert.cpp
** The legacy modal alerts: fixed button texts, an answer naming the
** button chosen. Alerts show on the main thread only; ouchstring from any
** other thread leaves its text in a single waiting slot for the main
** thread, and drops it while another one waits there.
*/
#include "core/posting/post_alert.h"
#include "core/posting/posting_hooks.h"

#include "qor/defer.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qor {
namespace {

// ouchstring's and advise's messages, terminator included.
constexpr size_t kAlertTextMax = 256;

std::atomic<bool> g_nosave{false};
std::atomic<bool> g_nocancel{false};

// The waiting slot: claimed by the thread that fills it, emptied by the
// main thread once the alert it holds was shown.
std::atomic<bool> g_waiting{false};
char g_waiting_text[kAlertTextMax];

// With no window layer to ask, the alert is told on the standard error
// stream and answered as Return would: the first enabled button.
qlong advise_on_stream(const char *message, const char *explanation, const char *const buttons[3],
                       const qlong enabled[3]) {
    std::fprintf(stderr, "alert: %s%s%s\n", message, explanation ? " -- " : "",
                 explanation ? explanation : "");
    // The answer codes count the third button before the second.
    constexpr qlong kAnswerOf[3] = {1, 3, 2};
    for (int b = 0; b < 3; b++)
        if (buttons[b] && enabled[b])
            return kAnswerOf[b];
    return kAnswerOf[0];
}

qlong show_alert(void *view, const char *message, const char *explanation, const char *first,
                 const char *second, const char *third, qlong first_enabled, qlong second_enabled,
                 qlong third_enabled) {
    if (auto advise = posting_hooks().advise)
        return advise(view, message, explanation, first, second, third, first_enabled,
                      second_enabled, third_enabled);
    const char *const buttons[3] = {first, second, third};
    const qlong enabled[3] = {first_enabled, second_enabled, third_enabled};
    return advise_on_stream(message ? message : "", explanation, buttons, enabled);
}

void show_ouch(const char *message) {
    show_alert(nullptr, message, "", "OK", nullptr, nullptr, 1, 1, 1);
}

void show_waiting(void *, symbol *, short, atom *) {
    show_ouch(g_waiting_text);
    g_waiting_text[0] = 0;
    g_waiting.store(false, std::memory_order_release);
}

void ouch_later(const char *message) {
    bool expected = false;
    if (!g_waiting.compare_exchange_strong(expected, true, std::memory_order_acquire))
        return;
    std::snprintf(g_waiting_text, sizeof g_waiting_text, "%s", message);
    defer(nullptr, show_waiting, nullptr, 0, nullptr);
}

void *syswind_of(void *x) {
    static symbol *const s_getsyswind = gensym("getsyswind");
    return x ? object_method(x, s_getsyswind) : nullptr;
}

} // namespace

SaveAlertFlags savealert_flags() {
    return {g_nosave.load(std::memory_order_relaxed), g_nocancel.load(std::memory_order_relaxed)};
}

void savealert_flags_clear() {
    g_nosave.store(false, std::memory_order_relaxed);
    g_nocancel.store(false, std::memory_order_relaxed);
}

} // namespace qor

extern "C" {

void ouchstring(const char *fmt, ...) {
    char message[qor::kAlertTextMax];
    message[0] = 0;
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(message, sizeof message, fmt, args);
        va_end(args);
    }
    if (systhread_ismainthread())
        qor::show_ouch(message);
    else
        qor::ouch_later(message);
}

void memouch(void) { ouchstring("Out of memory"); }

qlong advise(const char *fmt, ...) {
    char message[qor::kAlertTextMax];
    message[0] = 0;
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(message, sizeof message, fmt, args);
        va_end(args);
    }
    return qor::show_alert(nullptr, message, nullptr, "Yes", "No", "Cancel", 1, 1, 1);
}

qlong advise_explain(const char *message, const char *explanation, const char *first,
                     const char *second, const char *third) {
    if (!message)
        return 0;
    return qor::show_alert(nullptr, message, explanation, first, second, third, 1, 1, 1);
}

qlong wind_advise_explain(void *x, const char *message, const char *explanation, const char *first,
                          const char *second, const char *third) {
    if (!message)
        return 0;
    return qor::show_alert(qor::syswind_of(x), message, explanation, first, second, third, 1, 1, 1);
}

qlong wind_advise(void *x, const char *fmt, ...) {
    char message[POST_LINE_MAX];
    message[0] = 0;
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(message, sizeof message, fmt, args);
        va_end(args);
    }
    const bool cansave = !qor::g_nosave.load(std::memory_order_relaxed);
    return qor::show_alert(qor::syswind_of(x), message, nullptr, "Save", "Cancel", "Don't Save",
                           cansave, 1, 1);
}

void wind_nosave(void) { qor::g_nosave.store(true, std::memory_order_relaxed); }

void wind_nocancel(void) { qor::g_nocancel.store(true, std::memory_order_relaxed); }

} // extern "C"
