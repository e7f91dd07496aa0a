/*
** runtime/timing/spawn.h
** Spawned tasks: main-thread jobs that run again after the delay they
** return. Outside code reaches them through the API framework only, so
** they are declared here rather than in a public header.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* What a task runs: a negative result ends it, n > 0 runs it again n ms
   later, 0 at the next main-queue pass. */
typedef qlong (*spawnfn)(void *owner, symbol *selector, qlong argc, atom *argv);
/* Called once when a task ends, with the task and its own atoms. */
typedef void (*spawnfreefn)(void *task, symbol *selector, qlong argc, atom *argv);

/* Copies the atoms and queues the task's first run (at the head of the
   main queue when front is nonzero). Null when memory runs out. */
void *spawn_new(void *owner, spawnfn fn, spawnfreefn freefn, symbol *selector, qlong argc,
                atom *argv, qlong front);
/* The task ends at its next run without calling its function. */
void spawn_kill(void *task);

} // extern "C"
