/*
** core/memory/alloc_failure.h
** Allocations that fail on purpose: a test lets a number of block, handle
** and small-heap allocations pass and makes the next ones fail, each
** returning what it returns when memory really ran out. A sweep over
** that number reaches every allocation of an operation in turn. While
** nothing is asked for, an allocation pays one relaxed load.
*/
#pragma once

#include "qor/types.h"

#include <atomic>

namespace qor {

/* Set while failures are asked for; the only thing the allocation path
   reads otherwise. */
extern std::atomic<bool> g_alloc_failing;

/* After `after` more allocations succeed, the next `count` fail;
   count 0 ends what is left of an earlier request. */
void alloc_fail_next(qlong count, qlong after = 0);
/* Failures asked for and not yet taken. */
qlong alloc_failures_left();

/* Counts one allocation against the request: true when it is to fail. */
bool alloc_take_failure();

/* True when this allocation is to fail as if memory ran out. */
inline bool alloc_should_fail() {
    return g_alloc_failing.load(std::memory_order_relaxed) && alloc_take_failure();
}

} // namespace qor
