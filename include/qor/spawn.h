/*
** qor/spawn.h
** Spawned tasks: main-thread jobs that run again after the delay they
** return. A task ends when its function answers a negative number, when
** it is killed, or when its owner is no longer a valid object.
*/
#ifndef QOR_SPAWN_H
#define QOR_SPAWN_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* What a task runs: a negative result ends it, n > 0 runs it again n ms
   later, 0 at the next main-queue pass. The atom count is a qlong, as a
   gimme method receives it. */
typedef qlong (*spawnfn)(void *owner, symbol *selector, qlong argc, atom *argv);
/* Called once when a task ends, with the task and its own atoms. */
typedef void (*spawnfreefn)(void *task, symbol *selector, qlong argc, atom *argv);

/* Copies the atoms and queues the task's first run (at the head of the
   main queue when front is nonzero). Null when memory runs out. */
QOR_API void *spawn_new(void *owner, spawnfn fn, spawnfreefn freefn, symbol *selector,
                        qlong argc, atom *argv, qlong front);
/* The task ends at its next run without calling its function. */
QOR_API void spawn_kill(void *task);

QOR_END_DECLS

#endif
