/*
** qor/backgroundtask.h
** Background tasks: a function, or a message to an object, run on one of
** four worker threads in arrival order, then a completion on the same
** thread; cancelled, waited for and purged per object.
*/
#ifndef QOR_BACKGROUNDTASK_H
#define QOR_BACKGROUNDTASK_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Names one request for as long as anyone asks about it: a request that has
   finished is never mistaken for a later one. */
typedef struct backgroundtask backgroundtask;

/* task(object, argument, request) and completion(object, argument, request). */
typedef void (*backgroundtask_fn)(void *object, void *argument, backgroundtask *request);

/* 0, or -1 when memory runs out or the service has been shut down. The
   request is stored in *request when asked for. */
QOR_API qerr backgroundtask_execute(void *object, void *argument, backgroundtask_fn task,
                                    backgroundtask_fn completion, backgroundtask **request,
                                    void *extra);
/* Sends the selector and a copy of the atoms to target, then the completion
   message to completiontarget; either target may be null. */
QOR_API qerr backgroundtask_execute_method(void *target, symbol *selector, qlong argc,
                                           atom *argv, void *completiontarget,
                                           symbol *completionselector, qlong completionargc,
                                           atom *completionargv, backgroundtask **request,
                                           void *extra);
/* A queued request is freed unrun: 0. A running one is waited for: 1. */
QOR_API qerr backgroundtask_cancel(backgroundtask *request);
/* Waits until the request has finished: 0, or -1 when it was neither queued
   nor running. */
QOR_API qerr backgroundtask_join(backgroundtask *request);
/* Cancel or wait for every request of the object (as the object, the target
   or the completion target); one running on the calling thread is skipped. */
QOR_API qerr backgroundtask_purge_object(void *object);
QOR_API qerr backgroundtask_join_object(void *object);
/* Stops the four threads; later requests answer -1. */
QOR_API void backgroundtask_terminate(void);

QOR_END_DECLS

#endif
