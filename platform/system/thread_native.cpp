/*
** platform/system/thread_native.cpp
** The Linux side of the thread layer.
*/
#include "platform/system/thread_native.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace qor {

// Thin wrappers over Linux and pthread calls for stack sizes, timed waits, denormals, time and
// busy waiting. Two of them belong together: cond_timedwait_relative sets its deadline on the
// monotonic clock, so its condition must come from cond_init_monotonic. The stack queries turn
// failure into 0, while the condition functions return the pthread error code.
size_t thread_native_stacksize() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) != 0)
        size = 0;
    pthread_attr_destroy(&attr);
    return size;
}

bool thread_is_process_main() { return gettid() == getpid(); }

size_t process_stack_limit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

int cond_init_monotonic(pthread_cond_t *cond) {
    pthread_condattr_t attr;
    int err = pthread_condattr_init(&attr);
    if (err)
        return err;
    // A condition uses the realtime clock by default; against that, a monotonic deadline would
    // normally be long past and the wait would end at once.
    err = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    if (!err)
        err = pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
    return err;
}

int cond_timedwait_relative(pthread_cond_t *cond, pthread_mutex_t *mutex,
                            const struct timespec &relative) {
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += relative.tv_sec;
    until.tv_nsec += relative.tv_nsec;
    // One carry is enough while both parts are below a second: 0.7 s + 0.6 s becomes 1 s and
    // 300000000 ns. A larger nanosecond field would be refused with EINVAL.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    // This can return 0 without a signal, so the caller rechecks its predicate with the mutex
    // held; calling again starts the full relative time anew.
    return pthread_cond_timedwait(cond, mutex, &until);
}

void fpu_flush_denormals() {
#if defined(__x86_64__) || defined(__i386__)
    // Flush-to-zero (bit 15) for results, denormals-are-zero (bit 6) for inputs.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#elif defined(__aarch64__)
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= uint64_t(1) << 24;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
}

double monotonic_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void sleep_microseconds(uint32_t microseconds) {
    // 2500000 microseconds become 2 s and 500000000 ns, which keeps the nanoseconds below a full
    // second.
    struct timespec left = {static_cast<time_t>(microseconds / 1000000u),
                            static_cast<long>(microseconds % 1000000u) * 1000L};
    // An interrupted nanosleep writes the remaining time back into left, so the next round sleeps
    // only the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void SpinPause::pause() {
    if (++spins % 1024 == 0) {
        sched_yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

} // namespace qor
