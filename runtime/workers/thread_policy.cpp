/*
** runtime/workers/thread_policy.cpp
** The time-constraint policy of high-priority slot threads: the policy of
** the thread that first executes a high task, read once for the process.
*/
#include "platform/system/thread_scheduling.h"
#include "runtime/workers/parallel_pool.h"

#include "qor/post.h"

#include <mutex>

namespace qor {

namespace {

std::once_flag policy_once;
bool policy_known = false;
platform::SchedulingPolicy policy{};

} // namespace

void thread_policy_read_once() {
    std::call_once(policy_once, [] {
        const int err = platform::scheduling_policy_read(&policy);
        if (err)
            error("get_threadpolicy() time constraint failed. %d", err);
        else
            policy_known = true;
    });
}

void thread_policy_apply_to_self() {
    // A slot of a pool whose task never read the policy reads it here.
    thread_policy_read_once();
    if (!policy_known)
        return;
    if (const int err = platform::scheduling_policy_apply(policy))
        error("set_threadpolicy() time constraint failed. %d", err);
}

} // namespace qor
