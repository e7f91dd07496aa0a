/*
** objects/events/loadbang_queue.h
** The queue of patchers waiting for their load bang, its suspension while
** boxes are made, and sending the load bangs of a whole nesting.
*/
#pragma once

#include "qor/loadbang.h"
#include "qor/types.h"

extern "C" {

/* Puts the patcher at the head of the queue (once). */
void loadbang_queueobject(object *patcher);
/* Takes the patcher out of the queue. */
void loadbang_deleteobject(object *patcher);
/* Empties the queue; not while load bangs are being sent. */
void loadbang_clearqueue(void);
/* Every queued patcher, head first, gets the load bang of its nesting. */
void loadbang_dequeue(void);
/* "loadbang" to the patcher and every patcher nested in it, innermost
   first, inside a loading event; each leaves the queue. */
void loadbang_patcher(object *patcher);
/* loadbang_suspend and loadbang_resume: qor/loadbang.h. */

} // extern "C"

namespace qor {

/* True while the patcher waits in the queue. */
bool loadbang_isqueued(object *patcher);

} // namespace qor
