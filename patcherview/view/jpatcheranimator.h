/*
** patcherview/view/jpatcheranimator.h
** The patcher animator: short animations of a patcher's objects, stepped
** on the main thread about every 33 ms, one animator per patcher kept in
** the patcher's object extension.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The animated object's "animate" method, as the animator calls it. */
typedef void (*jpatcheranimator_fn)(object *x, void *data, qlong done, double progress);

/* The patcher's animator, made and stored on first use; null when it
   cannot be made. */
object *jpatcheranimator_get(object *patcher);
/* The stored animator, or null; never makes one. */
object *jpatcheranimator_find(object *patcher);
object *jpatcheranimator_new(object *owner);
void jpatcheranimator_free(object *animator);
/* Adds a task; the first task of an idle animator starts its clock. The
   animator listens to the object, so freeing it cancels its tasks. */
void jpatcheranimator_addtask(object *animator, object *obj, void *data, double duration);
/* Removes every task of the object without calling it again; safe from
   inside a task's own step. */
void jpatcheranimator_canceltasks(object *animator, object *obj);
/* Tasks waiting, and whether a tick is scheduled; for tests. */
qlong jpatcheranimator_taskcount(object *animator);
qlong jpatcheranimator_isticking(object *animator);

} // extern "C"
