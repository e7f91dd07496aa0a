/*
** core/memory/alloc_failure.cpp
** The allocations still to pass and still to fail, counted down under
** one lock by whichever thread allocates.
*/
#include "core/memory/alloc_failure.h"

#include <mutex>

namespace qor {

std::atomic<bool> g_alloc_failing{false};

namespace {

std::mutex g_lock;
qlong g_to_pass = 0;
qlong g_to_fail = 0;

} // namespace

void alloc_fail_next(qlong count, qlong after) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_to_fail = count > 0 ? count : 0;
    g_to_pass = after > 0 ? after : 0;
    g_alloc_failing.store(g_to_fail > 0);
}

qlong alloc_failures_left() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_to_fail;
}

bool alloc_take_failure() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_to_fail == 0)
        return false;
    if (g_to_pass > 0) {
        --g_to_pass;
        return false;
    }
    if (--g_to_fail == 0)
        g_alloc_failing.store(false);
    return true;
}

} // namespace qor
