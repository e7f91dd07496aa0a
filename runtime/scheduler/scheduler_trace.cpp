/*
** runtime/scheduler/scheduler_trace.cpp
** The message tracer's switch. While tracing, overdrive is held off so
** that scheduler work runs on the main thread, where the tracer can stop
** it; switching off at a breakpoint lets the tracer run on instead.
*/
#include "runtime/scheduler/scheduler_seams.h"
#include "qor/scheduler.h"

#include <atomic>

namespace {

std::atomic<bool> tracing{false};

} // namespace

namespace qor {

bool trace_enabled() { return tracing.load(); }

} // namespace qor

extern "C" {

void trace_enable(qlong on) {
    qor::RuntimeSeams &seams = qor::runtime_seams();
    if (on) {
        if (tracing.load())
            return;
        if (seams.overdrive_lock)
            seams.overdrive_lock();
        tracing.store(true);
        if (seams.tracer_state_changed)
            seams.tracer_state_changed(true);
        if (seams.watchpoints_redraw)
            seams.watchpoints_redraw();
        return;
    }
    if (!tracing.load())
        return;
    if (seams.tracer_clear_waiting)
        seams.tracer_clear_waiting();
    if (seams.tracer_can_step && seams.tracer_can_step()) {
        if (seams.tracer_continue)
            seams.tracer_continue();
        return;
    }
    tracing.store(false);
    if (seams.tracer_state_changed)
        seams.tracer_state_changed(false);
    if (seams.watchpoints_redraw)
        seams.watchpoints_redraw();
    if (seams.overdrive_unlock)
        seams.overdrive_unlock();
}

} // extern "C"
