/*
** runtime/scheduler/scheduler_seams.h
** Where the scheduler layer meets what is built around it: the timer
** clock and thread, the main-thread event pump that runs passes, event
** contexts, the stop key, the user alert, the global transport and the
** MIDI input. Each slot may be null; the layer then does without (no
** pump: nothing requests passes, and whoever runs the loop calls them).
** Slots are filled once at start-up, before other threads run.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct RuntimeSeams {
    double (*timer_now)();         // monotonic ms; null: the layer's own clock
    void (*request_queue_pass)();  // any thread: a main-queue pass is wanted
    void (*request_redraw_pass)(); // any thread: a redraw pass is wanted
    void (*request_poll)();        // any thread: a scheduler poll is wanted
    void (*timer_signal)();        // the first due time changed: recompute the sleep
    void (*timer_start)();
    void (*timer_stop)();
    bool (*stop_key_down)(); // the user's stop key is held
    void (*notify_transport)(symbol *message);
    // Event contexts: begin answers a token that end takes back.
    void *(*context_begin)(qlong kind, void *object);
    void (*context_end)(void *context);
    // The calling thread's current context names `from`: let it name `to`.
    void (*context_retarget)(void *from, void *to);
    void (*timer_settime)(double ms); // makes the timer clock read ms now
    void (*takeover_action)();        // the audio engine's poll, once it has taken over
    void (*midi_init)();
    void (*midi_stop)();
    // The tracer and overdrive, for trace_enable. The tracer slots start
    // filled with the message debugger below this layer.
    void (*overdrive_lock)();
    void (*overdrive_unlock)();
    bool (*tracer_can_step)();             // the tracer stands at a breakpoint
    void (*tracer_continue)();             // let it go on by itself
    void (*tracer_clear_waiting)();        // forget a wanted step
    void (*tracer_state_changed)(bool on); // the message debugger's own flag
    // The watched lines and the Watchpoints window repaint when tracing
    // changes (boxes/). Null: there are no watchpoints to show.
    void (*watchpoints_redraw)();
};

RuntimeSeams &runtime_seams();

/* Event-context kinds the layer opens. */
constexpr qlong kContextMainQueue = 3;
constexpr qlong kContextScheduler = 4;
constexpr qlong kContextRedraw = 5;

/* Whether the message tracer is on (trace_enable): work that must go on
   while the tracer holds the main queue uses redraw passes then. */
bool trace_enabled();

/* The slots, called when filled. */
double timer_now();
void request_queue_pass();
void request_redraw_pass();
void request_poll();
void timer_signal();
void *context_begin(qlong kind, void *object);
void context_end(void *context);
void context_retarget(void *from, void *to);
void notify_transport(const char *message);

} // namespace qor
