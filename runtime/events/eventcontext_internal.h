/*
** runtime/events/eventcontext_internal.h
** The event reporter's names, held records for callers that open
** contexts at a high rate, and what the event-context pool lets its own
** tests see.
*/
#pragma once

#include "qor/eventcontext.h"

#include <cstdint>

namespace qor {

/* The calling thread's current context. A thread variable rather than a
   key of the thread library: every context opened and closed reads and
   writes it, and a key costs a call each time. Constant-initialised, so
   that code outside this folder reads it without a call to make it. */
extern constinit thread_local eventcontext *t_eventcontext_current;

/* Held records take their serials from a run the thread reserves on the
   counter at once: still one of a kind each, without a locked add for
   every context opened. A caller that keeps per-thread records of its own
   may keep its run with them. */
constexpr int32_t kEventcontextSerialRun = 64;
struct HeldSerials {
    uint32_t next;
    int32_t left;
};
extern constinit thread_local HeldSerials t_held_serials;
/* Reserves a run of serials: the first of them. */
int32_t eventcontext_reserve_serials(int32_t run);

/* The in-use word of a record its opener keeps: never returned anywhere. */
constexpr int32_t kEventcontextHeld = -1;

/* The reporter's names of a kind ("class_ui", ...) and of a variant. */
symbol *eventcontext_kindname(qlong kind);
symbol *eventcontext_variantname(qlong variant);

/* Opens a context in a record the caller keeps (its own, for as long as the
   context is open) instead of one of the pool's: the same fields as
   eventcontext_begin gives, made current on the calling thread, without a
   compare-and-swap on the pool. Its serial is one of a kind too, taken
   from a run of serials the thread reserved at once, so serials of
   different threads' held records need not follow the order they were
   opened in. eventcontext_free never frees a
   held record, so an eventcontext_end that reaches it only pops it. */
inline void eventcontext_push_held(eventcontext *record, qlong kind, qlong variant, void *data,
                                   void *object, HeldSerials &run) {
    if (run.left == 0) {
        run.next = static_cast<uint32_t>(eventcontext_reserve_serials(kEventcontextSerialRun));
        run.left = kEventcontextSerialRun;
    }
    run.left--;
    record->kind = kind;
    record->variant = variant;
    record->data = data;
    record->object = object;
    record->serial = static_cast<int32_t>(run.next++);
    record->inuse = kEventcontextHeld;
    record->previous = t_eventcontext_current;
    t_eventcontext_current = record;
}
inline void eventcontext_push_held(eventcontext *record, qlong kind, qlong variant, void *data,
                                   void *object) {
    eventcontext_push_held(record, kind, variant, data, object, t_held_serials);
}
/* Closes it: the context before it becomes current again, and contexts
   still open above it are ended first. Nothing when it is no longer on
   the calling thread's stack. */
void eventcontext_pop_held_above(eventcontext *record);
inline void eventcontext_pop_held(eventcontext *record) {
    if (t_eventcontext_current == record)
        t_eventcontext_current = record->previous;
    else
        eventcontext_pop_held_above(record);
}
/* eventcontext_get without the call. */
inline eventcontext *eventcontext_current() { return t_eventcontext_current; }

/* Whether the record is one of the pool's (else it came from the heap). */
bool eventcontext_inpool(const eventcontext *c);
/* Records of the pool not claimed right now. */
int eventcontext_poolfree();

} // namespace qor
