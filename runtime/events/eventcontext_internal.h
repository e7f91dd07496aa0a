/*
** runtime/events/eventcontext_internal.h
** The event reporter's names, and what the event-context pool lets its
** own tests see.
*/
#pragma once

#include "qor/eventcontext.h"

namespace qor {

/* The reporter's names of a kind ("class_ui", ...) and of a variant. */
symbol *eventcontext_kindname(qlong kind);
symbol *eventcontext_variantname(qlong variant);

/* Whether the record is one of the pool's (else it came from the heap). */
bool eventcontext_inpool(const eventcontext *c);
/* Records of the pool not claimed right now. */
int eventcontext_poolfree();

} // namespace qor
