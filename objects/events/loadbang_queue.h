/*
** objects/events/loadbang_queue.h
** The queue of patchers waiting for their load bang, its suspension while
** boxes are made, and sending the load bangs of a whole nesting.
*/
#pragma once

#include "qor/loadbang.h"
#include "qor/types.h"

extern "C" {

/* loadbang_queueobject, loadbang_dequeue, loadbang_suspend and
   loadbang_resume: qor/loadbang.h. */

/* Takes the patcher out of the queue; nothing when it does not wait. */
void loadbang_deleteobject(object *patcher);
/* Empties the queue; nothing while a drain runs. */
void loadbang_clearqueue(void);
/* "loadbang" to the patcher and every patcher nested in it, innermost
   first, inside a loading event; each leaves the queue first. */
void loadbang_patcher(object *patcher);
/* The number of holds in force. */
qlong loadbang_suspended(void);

} // extern "C"

namespace qor {

/* True while the patcher waits in the queue. */
bool loadbang_isqueued(object *patcher);

} // namespace qor
