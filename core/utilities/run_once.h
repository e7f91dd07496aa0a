/*
** core/utilities/run_once.h
** std::call_once for what is asked on every call (class getters asked at
** every instance made): once the work is done, one load answers, where
** call_once itself sets thread-local state and calls into the thread
** library each time.
*/
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace qor {

class RunOnce {
public:
    template <class F> void operator()(F &&work) {
        if (done.load(std::memory_order_acquire))
            return;
        std::call_once(once, std::forward<F>(work));
        done.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> done{false};
    std::once_flag once;
};

} // namespace qor
