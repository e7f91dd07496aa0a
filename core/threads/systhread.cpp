/*
** core/threads/systhread.cpp
** Threads over POSIX threads: creation with the -30..30 priority scale,
** the main, timer and audio thread marks, stack queries and sleeping.
*/
#include "core/threads/systhread_internal.h"
#include "platform/system/thread_native.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cmath>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <sched.h>

// Releases a timer thread's outlet delivery record. The outlet layer
// defines it; until it is linked in, threads have no record to release.
extern "C" __attribute__((weak)) void outlet_thread_destroy(void);

namespace {

// Runs threads on pthreads behind opaque handles that carry the bits of a pthread_t.
// systhread_create passes a heap StartRecord to thread_main, which sets up the new thread and then
// calls the entry. Timer and audio marks live in thread variables, so a thread can mark and query
// only itself. The main thread is the one that called systhread_init; until then the platform is
// asked instead.
struct StartRecord {
    systhread_entry entry;
    void *arg;
    int32_t priority;
};

// What the calling thread is marked as: thread variables, since the
// scheduler asks for every time it reads (a value set reads it each time).
thread_local void *t_timer_stackbase = nullptr; // set on the timer thread
// A count rather than a flag, so nested begin and end pairs work; each begin needs its end on the
// same thread.
thread_local intptr_t t_audio_depth = 0;        // open audio marks

// Stored with release after g_main_thread is written and loaded with acquire before it is read, so
// a reader that sees true also sees the thread.
std::atomic<bool> g_main_recorded{false};
pthread_t g_main_thread;

static_assert(sizeof(pthread_t) <= sizeof(systhread));

// Starting from null leaves any bytes that pthread_t does not fill at zero.
systhread handle_of(pthread_t thread) {
    systhread h = nullptr;
    std::memcpy(&h, &thread, sizeof thread);
    return h;
}

pthread_t native_of(systhread h) {
    pthread_t thread{};
    std::memcpy(&thread, &h, sizeof thread);
    return thread;
}

// Copies the start record and frees it before the entry runs, so nothing leaks if the entry ends
// the thread through systhread_exit. Priority 0 leaves the scheduling as the thread was created.
void *thread_main(void *p) {
    StartRecord start = *static_cast<StartRecord *>(p);
    sysmem_freeptr(p);
    if (start.priority != 0)
        systhread_setpriority(systhread_self(), start.priority);
    systhread_eliminatedenormals();
    void *result = start.entry(start.arg);
    // A weak function that nobody defines has a null address, hence the test before the call.
    if (systhread_istimerthread() && outlet_thread_destroy)
        outlet_thread_destroy();
    return result;
}

} // namespace

namespace qor {

// With a range of 1 to 99, priority 0 gives 50 and 30 gives 99; 10 gives 66.33, kept as 66.
int priority_to_native(qlong priority, int minimum, int maximum) {
    double x = (static_cast<double>(priority) + 30.0) / 60.0;
    double native = std::trunc((1.0 - x) * minimum + x * maximum);
    // The bounds are tested while the value is still a double, because converting one that does
    // not fit an int is undefined.
    if (!(native > INT_MIN))
        return INT_MIN;
    if (!(native < INT_MAX))
        return INT_MAX;
    return static_cast<int>(native);
}

// Both directions truncate, so a round trip can lose a step: in a range of 1 to 99, 10 becomes 66,
// which reads back as 9.
qlong priority_from_native(int native, int minimum, int maximum) {
    if (maximum == minimum)
        return 0;
    double x = (static_cast<double>(native) - minimum) / (static_cast<double>(maximum) - minimum);
    return static_cast<qlong>(std::trunc(30.0 * x - 30.0 * (1.0 - x)));
}

// Positive times are milliseconds and negative ones microseconds: 5 gives 5000, -250 gives 250.
// The limits are tested before multiplying or negating, so neither can overflow.
uint32_t sleep_microseconds_for(qlong time) {
    // The count is 32 bits wide; longer sleeps stop at its largest value
    // rather than wrapping round to a short one.
    constexpr qlong most = UINT32_MAX;
    if (time > 0)
        return time > most / 1000 ? UINT32_MAX : static_cast<uint32_t>(time * 1000);
    return time < -most ? UINT32_MAX : static_cast<uint32_t>(-time);
}

} // namespace qor

extern "C" {

void systhread_init(void) {
    g_main_thread = pthread_self();
    g_main_recorded.store(true, std::memory_order_release);
}

// On success the new thread owns the start record; if pthread_create fails it is freed here. The
// entry may already be running before *thread is written, so it should not rely on that variable.
qerr systhread_create(systhread_entry entry, void *arg, qlong, qlong priority, qlong,
                      systhread *thread) {
    if (!entry)
        return QERR_GENERIC;
    auto *start = static_cast<StartRecord *>(sysmem_newptr(sizeof(StartRecord)));
    if (!start)
        return QERR_GENERIC;
    *start = {entry, arg, static_cast<int32_t>(priority)};
    pthread_t native;
    int err = pthread_create(&native, nullptr, thread_main, start);
    if (err) {
        sysmem_freeptr(start);
        return err;
    }
    // Nobody could join a thread whose handle is not kept.
    if (thread)
        *thread = handle_of(native);
    else
        pthread_detach(native);
    return 0;
}

systhread systhread_self(void) { return handle_of(pthread_self()); }

qlong systhread_equal(systhread a, systhread b) {
    return pthread_equal(native_of(a), native_of(b)) != 0;
}

void systhread_exit(qlong status) { pthread_exit(reinterpret_cast<void *>(status)); }

// The status is the low 32 bits of the thread's result: systhread_exit(-1) reads as 4294967295.
qerr systhread_join(systhread thread, uint32_t *status) {
    if (!thread)
        return QERR_GENERIC;
    void *value = nullptr;
    int err = pthread_join(native_of(thread), &value);
    if (!err && status)
        *status = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    return err;
}

qerr systhread_detach(systhread thread) {
    if (!thread)
        return QERR_GENERIC;
    return pthread_detach(native_of(thread));
}

qerr systhread_terminate(systhread) { return 0; }

void systhread_shutdown(void) {}

// Keeps the thread's current policy and changes just the priority within that policy's range.
qerr systhread_setpriority(systhread thread, qlong priority) {
    int policy;
    struct sched_param param;
    pthread_t native = native_of(thread);
    int err = pthread_getschedparam(native, &policy, &param);
    if (err)
        return err;
    param.sched_priority = qor::priority_to_native(priority, sched_get_priority_min(policy),
                                                   sched_get_priority_max(policy));
    return pthread_setschedparam(native, policy, &param);
}

// A failed query also answers 0, the middle of the scale.
qlong systhread_getpriority(systhread thread) {
    int policy;
    struct sched_param param;
    if (pthread_getschedparam(native_of(thread), &policy, &param) != 0)
        return 0;
    return qor::priority_from_native(param.sched_priority, sched_get_priority_min(policy),
                                     sched_get_priority_max(policy));
}

void systhread_eliminatedenormals(void) { qor::fpu_flush_denormals(); }

void systhread_sleep(qlong time) {
    uint32_t microseconds = qor::sleep_microseconds_for(time);
    if (microseconds)
        qor::sleep_microseconds(microseconds);
}

qlong systhread_ismainthread(void) {
    if (!g_main_recorded.load(std::memory_order_acquire))
        return qor::thread_is_process_main();
    return pthread_equal(pthread_self(), g_main_thread) != 0;
}

qlong systhread_istimerthread(void) { return t_timer_stackbase != nullptr; }

// The stack base doubles as the timer mark. Calls on the main thread are ignored, so it is never
// taken for the timer thread.
void systhread_timerstacksetup(void) {
    if (!systhread_ismainthread())
        t_timer_stackbase = systhread_getstackbase();
}

void systhread_markasaudiothread_begin(void) { t_audio_depth++; }

void systhread_markasaudiothread_end(void) { t_audio_depth--; }

qlong systhread_isaudiothread(void) { return t_audio_depth != 0; }

// Falls back to 512 KiB for other threads and 8 MiB for the main one when the platform gives no
// size. The main thread's size is worked out once, so later changes of the limit go unseen.
qlong systhread_getstacksize(void) {
    if (!qor::thread_is_process_main()) {
        size_t size = qor::thread_native_stacksize();
        return size ? static_cast<qlong>(size) : 0x80000;
    }
    static const qlong main_size = [] {
        size_t limit = qor::process_stack_limit();
        return limit ? static_cast<qlong>(limit) : 0x800000;
    }();
    return main_size;
}

// An estimate of the stack's low end: the current frame less the whole stack size, plus 64 KiB to
// allow for stack already in use above this frame. A frame at 0x7000000 with a 0x80000 stack gives
// 0x6F90000.
void *systhread_getstackbase(void) {
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return reinterpret_cast<void *>(here - static_cast<uintptr_t>(systhread_getstacksize()) +
                                    65536u);
}

} // extern "C"
