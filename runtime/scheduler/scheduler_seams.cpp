/*
** runtime/scheduler/scheduler_seams.cpp
** The seams' calls and the layer's own timer clock: a monotonic count of
** milliseconds from first use, kept until the timer layer takes over.
*/
#include "runtime/scheduler/scheduler_seams.h"

#include "core/messaging/msgdebug_record.h"
#include "qor/eventcontext.h"
#include "qor/msgdebug.h"
#include "qor/symbol.h"

#include <chrono>

namespace qor {
namespace {

bool tracer_at_breakpoint() { return msg_debug_canstep() != 0; }

void *begin_context(qlong kind, void *object) {
    return eventcontext_begin(kind, 0, nullptr, object);
}

void end_context(void *context) {
    if (context && eventcontext_get() == context)
        eventcontext_end();
}

void retarget_context(void *from, void *to) {
    eventcontext *c = eventcontext_get();
    if (c && c->object == from)
        c->object = to;
}

// The tracer is the message debugger below this layer and event contexts
// are this folder's own, so their slots start filled: a clock that fires
// during start-up, before any run loop exists, already says it is the
// scheduler's work. The others wait for the layers above.
constexpr RuntimeSeams initial_seams() {
    RuntimeSeams seams{};
    seams.context_begin = begin_context;
    seams.context_end = end_context;
    seams.context_retarget = retarget_context;
    seams.tracer_can_step = tracer_at_breakpoint;
    seams.tracer_continue = msg_debug_autocontinue;
    seams.tracer_state_changed = msgdebug_set_tracing;
    return seams;
}
constinit RuntimeSeams g_seams = initial_seams();

double steady_ms() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

} // namespace

RuntimeSeams &runtime_seams() { return g_seams; }

double timer_now() { return g_seams.timer_now ? g_seams.timer_now() : steady_ms(); }

void request_queue_pass() {
    if (g_seams.request_queue_pass)
        g_seams.request_queue_pass();
}

void request_redraw_pass() {
    if (g_seams.request_redraw_pass)
        g_seams.request_redraw_pass();
}

void request_poll() {
    if (g_seams.request_poll)
        g_seams.request_poll();
}

void timer_signal() {
    if (g_seams.timer_signal)
        g_seams.timer_signal();
}

void *context_begin(qlong kind, void *object) {
    return g_seams.context_begin ? g_seams.context_begin(kind, object) : nullptr;
}

void context_end(void *context) {
    if (g_seams.context_end)
        g_seams.context_end(context);
}

void context_retarget(void *from, void *to) {
    if (g_seams.context_retarget)
        g_seams.context_retarget(from, to);
}

void notify_transport(const char *message) {
    if (g_seams.notify_transport)
        g_seams.notify_transport(gensym(message));
}

} // namespace qor
