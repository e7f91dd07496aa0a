/*
** runtime/events/eventcontext_internal.h
** The event reporter's names, held records for callers that open
** contexts at a high rate, and what the event-context pool lets its own
** tests see.
*/
#pragma once

#include "qor/eventcontext.h"

namespace qor {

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
void eventcontext_push_held(eventcontext *record, qlong kind, qlong variant, void *data,
                            void *object);
/* Closes it: the context before it becomes current again, and contexts
   still open above it are ended first. Nothing when it is no longer on
   the calling thread's stack. */
void eventcontext_pop_held(eventcontext *record);

/* Whether the record is one of the pool's (else it came from the heap). */
bool eventcontext_inpool(const eventcontext *c);
/* Records of the pool not claimed right now. */
int eventcontext_poolfree();

} // namespace qor
