/*
** runtime/queues/defer_internal.h
** The functions behind deferred and scheduled calls that their classes
** and clocks call back: shared with the tests, which drive a call's end
** without waiting for a queue pass or a clock.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The "defer" class's free function: frees the copied atoms and the
   call's queue or redraw element. */
void defer_free(void *call);
/* A scheduled call's clock function: runs the call (or hands it to
   defer) when its owner is absent or still valid, then frees it. */
void schedule_exec(void *call);
/* The "schedule" class's free function: the copied atoms and the clock. */
void schedule_free(void *call);
/* A scheduled queue's clock function: delivers up to one firing's share
   of the queued items. */
void schedule_queue_exec(void *queue);

} // extern "C"
