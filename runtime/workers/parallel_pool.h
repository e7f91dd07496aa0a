/*
** runtime/workers/parallel_pool.h
** Pools of worker threads for parallel tasks: 64 slots whose threads start
** on first use and wait between executions, and one control record that
** counts the workers out and wakes the executing thread.
*/
#pragma once

#include "qor/sysparallel.h"

#include <cstdint>

namespace qor {

struct ParallelPool;

/* Null when memory runs out. */
ParallelPool *parallel_pool_new();
/* Stops and joins every slot thread, then frees the pool. */
void parallel_pool_free(ParallelPool *pool);
/* Runs workers 0 .. active-2 on the pool's slots and the last one on the
   calling thread, and returns when all are done: 0, or -1 when the pool is
   running another execution (the claim is made under the control lock, so
   of two racing executions exactly one runs). */
qerr parallel_pool_execute(ParallelPool *pool, sysparallel_task *task);

/* The pool shared by tasks of low priority, made on first use; it lives
   until the process ends. */
ParallelPool *parallel_pool_shared();

/* Slot threads started so far in the whole process. */
uint64_t parallel_pool_threads_started();

/* The time-constraint policy: read once for the process from the calling
   thread (posting an error on refusal), then applied to slot threads. */
void thread_policy_read_once();
void thread_policy_apply_to_self();

} // namespace qor
