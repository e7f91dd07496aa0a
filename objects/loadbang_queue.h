/*
** objects/loadbang_queue.h
** The queue of patchers waiting for their load bang.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Puts the patcher at the head of the queue (once). */
void loadbang_queueobject(object *patcher);
/* Takes the patcher out of the queue. */
void loadbang_deleteobject(object *patcher);

} // extern "C"

namespace qor {

/* True while the patcher waits in the queue. */
bool loadbang_isqueued(object *patcher);

} // namespace qor
