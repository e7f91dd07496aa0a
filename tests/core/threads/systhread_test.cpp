// Threads, critical regions, mutexes, conditions, keys and read-write locks.
#include "core/threads/rwlock.h"
#include "core/threads/systhread_internal.h"
#include "qor/systhread.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qor::test::PostCapture;

// The double-based duration keeps fractions of a millisecond, so limits such as 0.25 or 1.5 can be
// compared without truncation.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs fn on a thread made by the thread layer and waits for it.
template <typename F> void on_systhread(F fn) {
    // The thread receives the address of this function's own copy of fn, which stays valid only
    // because the join below comes before the return. A failed ASSERT leaves this helper alone,
    // and the calling test goes on.
    systhread thread = nullptr;
    ASSERT_EQ(systhread_create(
                  [](void *p) -> void * {
                      (*static_cast<F *>(p))();
                      return nullptr;
                  },
                  &fn, 0, 0, 0, &thread),
              0);
    EXPECT_EQ(systhread_join(thread, nullptr), 0);
}

// Waits up to a generous bound for a condition another thread brings about.
template <typename P> bool eventually(P done, double ms = 5000) {
    // The condition is tested before the time, so it is tried at least once even with a bound of
    // zero. Between tries the thread sleeps 200 microseconds rather than spinning, and false means
    // that the bound passed first.
    Clock::time_point start = Clock::now();
    while (!done()) {
        if (ms_since(start) > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

TEST(SysthreadPriority, TheScaleSpansThePolicyRange) {
    // Priorities from -30 to 30 are spread linearly over minimum..maximum. On 1..99 the middle is
    // 50 and each side spans 49, so 15 gives 50 + 24.5, cut to 74. An empty range gives its single
    // value. Priorities beyond 30 are not held to the maximum: LLONG_MAX saturates at INT_MAX
    // instead of 99.
    struct Case {
        qlong priority;
        int minimum, maximum, native;
    } cases[] = {
        {0, 1, 99, 50},  {-30, 1, 99, 1}, {30, 1, 99, 99}, {15, 1, 99, 74},
        {0, -20, 19, 0}, {0, 0, 0, 0},    {30, 0, 0, 0},   {LLONG_MAX, 1, 99, INT_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::priority_to_native(c.priority, c.minimum, c.maximum), c.native)
            << c.priority << " on " << c.minimum << ".." << c.maximum;
    EXPECT_EQ(qor::priority_from_native(50, 1, 99), 0);
    EXPECT_EQ(qor::priority_from_native(1, 1, 99), -30);
    EXPECT_EQ(qor::priority_from_native(99, 1, 99), 30);
    // A policy without a range (the ordinary time-sharing one) reads as the middle.
    EXPECT_EQ(qor::priority_from_native(0, 0, 0), 0);
    // On 1..99 one step of priority covers 98 / 60, about 1.63 native values. Rounding to a whole
    // native value can therefore shift the result, but by no more than one step on the way back.
    for (qlong p = -30; p <= 30; ++p) {
        qlong back = qor::priority_from_native(qor::priority_to_native(p, 1, 99), 1, 99);
        EXPECT_LE(std::llabs(back - p), 1) << p;
    }
}

// This goes through the calling thread's real policy instead of a made-up range. Zero has to come
// back exactly, without the one-step slack that the round trip above allows.
TEST(SysthreadPriority, TheMiddleReadsBackAsZero) {
    EXPECT_EQ(systhread_setpriority(systhread_self(), 0), 0);
    EXPECT_EQ(systhread_getpriority(systhread_self()), 0);
}

TEST(Systhread, ThreadsRunWithTheirArgumentAndExitStatus) {
    // Static, because a lambda that converts to a plain function pointer cannot capture a local.
    // The join orders the thread's write before the read below.
    static int seen;
    systhread thread = nullptr;
    int arg = 41;
    ASSERT_EQ(systhread_create(
                  [](void *p) -> void * {
                      seen = *static_cast<int *>(p) + 1;
                      // The value is wider than 32 bits on purpose: join reports only the low
                      // half, so 0x1234567890 is read back as 0x34567890.
                      return reinterpret_cast<void *>(uintptr_t{0x1234567890});
                  },
                  &arg, 123, 10, 0, &thread),
              0);
    uint32_t status = 0;
    EXPECT_EQ(systhread_join(thread, &status), 0);
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(status, 0x34567890u);
    ASSERT_EQ(systhread_create(
                  [](void *) -> void * {
                      // Exit ends the thread here with its own status. Were the return below
                      // reached, the status would be 0 and not 7.
                      systhread_exit(7);
                      return nullptr;
                  },
                  nullptr, 0, 0, 0, &thread),
              0);
    EXPECT_EQ(systhread_join(thread, &status), 0);
    EXPECT_EQ(status, 7u);
    EXPECT_EQ(systhread_join(nullptr, &status), -1);
    EXPECT_EQ(systhread_create(nullptr, nullptr, 0, 0, 0, &thread), -1);
    // Terminating the calling thread reports success and still returns, so the test thread carries
    // on.
    EXPECT_EQ(systhread_terminate(systhread_self()), 0);
}

TEST(Systhread, NewThreadsFlushDenormalsAndAreNotTheMainThread) {
    EXPECT_TRUE(systhread_ismainthread());
    EXPECT_TRUE(systhread_equal(systhread_self(), systhread_self()));
    systhread main_thread = systhread_self();
    on_systhread([main_thread] {
        EXPECT_FALSE(systhread_ismainthread());
        EXPECT_FALSE(systhread_equal(systhread_self(), main_thread));
        // DBL_MIN is the smallest normal double, so a quarter of it can only be a denormal, which
        // this thread's floating-point mode turns into 0. Volatile forces the division to happen
        // at run time on this thread; a constant folded by the compiler would keep the denormal.
        volatile double tiny = DBL_MIN;
        volatile double quarter = tiny / 4;
        EXPECT_EQ(quarter, 0.0);
    });
}

TEST(Systhread, TimerAndAudioMarksBelongToTheirThread) {
    systhread_timerstacksetup(); // the main thread never becomes a timer thread
    EXPECT_FALSE(systhread_istimerthread());
    on_systhread([] {
        EXPECT_FALSE(systhread_istimerthread());
        systhread_timerstacksetup();
        EXPECT_TRUE(systhread_istimerthread());

        // Marks nest: after two begins and one end the thread still counts as an audio thread, and
        // only the matching second end clears it.
        systhread_markasaudiothread_begin();
        systhread_markasaudiothread_begin();
        systhread_markasaudiothread_end();
        EXPECT_TRUE(systhread_isaudiothread());
        // The mark is not inherited, so a thread started while its creator is marked begins
        // unmarked.
        on_systhread([] { EXPECT_FALSE(systhread_isaudiothread()); });
        systhread_markasaudiothread_end();
        EXPECT_FALSE(systhread_isaudiothread());
    });
    EXPECT_FALSE(systhread_isaudiothread());
}

TEST(Systhread, TheStackBaseLiesOneStackBelowTheCaller) {
    // The lambda captures nothing and reads only the thread it runs on, so the same check serves
    // both the main thread and a created one with its own stack size.
    auto check = [] {
        char here;
        qlong size = systhread_getstacksize();
        EXPECT_GT(size, 65536);
        auto base = reinterpret_cast<uintptr_t>(systhread_getstackbase());
        auto local = reinterpret_cast<uintptr_t>(&here);
        // The base is computed from a frame a little below this one.
        EXPECT_LT(base, local);
        // The base is a frame address less the stack size plus 65536 bytes. For a stack of 8388608
        // bytes it lies about 8323072 below the local; the 4096 allows for the frames in between.
        EXPECT_NEAR(double(local - base), double(size - 65536), 4096.0);
    };
    check();
    on_systhread(check);
}

TEST(SysthreadSleep, UnitsAndTheThirtyTwoBitLimit) {
    // Positive times are milliseconds and negative ones microseconds. 4294967 ms is 4294967000
    // microseconds and still fits in 32 bits, while 4294968 ms does not and is held at UINT32_MAX.
    // LLONG_MIN has no positive counterpart in its type, so it checks that the negation does not
    // overflow.
    struct Case {
        qlong time;
        uint32_t microseconds;
    } cases[] = {
        {5, 5000},
        {-250, 250},
        {0, 0},
        {1, 1000},
        {4294967, 4294967000u},
        {4294968, UINT32_MAX},
        {LLONG_MAX, UINT32_MAX},
        {LLONG_MIN, UINT32_MAX},
        {-4294967295LL, UINT32_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::sleep_microseconds_for(c.time), c.microseconds) << c.time;

    Clock::time_point start = Clock::now();
    systhread_sleep(5);
    // Only the lower bound is checked, since a loaded machine may wake the thread much later.
    EXPECT_GE(ms_since(start), 5.0);
    start = Clock::now();
    systhread_sleep(-250);
    EXPECT_GE(ms_since(start), 0.25);
}

TEST(CriticalRegion, NullAndMinusOneNameOneRecursiveRegion) {
    // The two names add to one depth, now two. The tries have to come from other threads, because
    // the owner would simply get in again.
    critical_enter(nullptr);
    critical_enter(CRITICAL_GLOBAL);
    std::thread([] { EXPECT_EQ(critical_tryenter(nullptr), EBUSY); }).join();
    critical_exit(nullptr);
    // One exit has only brought the depth down to one, so the region is still busy for others.
    std::thread([] { EXPECT_EQ(critical_tryenter(CRITICAL_GLOBAL), EBUSY); }).join();
    critical_exit(CRITICAL_GLOBAL);
    std::thread([] {
        EXPECT_EQ(critical_tryenter(CRITICAL_GLOBAL), 0);
        critical_exit(nullptr);
    }).join();
    // Freeing the global region under either name leaves it usable, as the enter and exit that
    // follow show.
    critical_free(nullptr);
    critical_free(CRITICAL_GLOBAL);
    EXPECT_EQ(critical_tryenter(nullptr), 0);
    critical_exit(nullptr);
}

TEST(CriticalRegion, OwnRegionsExcludeOtherThreads) {
    critical crit = nullptr;
    critical_new(&crit);
    ASSERT_NE(crit, nullptr);
    critical_enter(crit);
    // This successful try adds a second level, which is why two exits are needed below before
    // another thread can enter.
    EXPECT_EQ(critical_tryenter(crit), 0); // recursive for its owner
    std::thread([crit] { EXPECT_NE(critical_tryenter(crit), 0); }).join();
    // The global region is a different one.
    std::thread([] {
        EXPECT_EQ(critical_tryenter(nullptr), 0);
        critical_exit(nullptr);
    }).join();
    critical_exit(crit);
    critical_exit(crit);
    std::thread([crit] {
        EXPECT_EQ(critical_tryenter(crit), 0);
        critical_exit(crit);
    }).join();
    critical_free(crit);
    // Nothing can be asserted here; the call passes by returning without touching the null
    // pointer.
    critical_new(nullptr);
}

TEST(SysthreadKey, ADestructorIsRefused) {
    PostCapture cap;
    // A recognisable starting value shows that the refused call leaves the caller's key unwritten.
    systhread_key key = 12345;
    EXPECT_EQ(systhread_key_create(&key, [](void *) {}), -1);
    EXPECT_TRUE(cap.contains("systhread_key_create: destructor must be NULL!", POST_KIND_ERROR));
    EXPECT_EQ(key, 12345u);
    EXPECT_EQ(systhread_key_create(nullptr, nullptr), -1);
}

TEST(SysthreadKey, ValuesArePerThread) {
    systhread_key key;
    ASSERT_EQ(systhread_key_create(&key, nullptr), 0);
    int mine = 1, theirs = 2;
    EXPECT_EQ(systhread_setspecific(key, &mine), 0);
    std::thread([key, &theirs] {
        // A value set by one thread is not seen by another: the new thread starts from null
        // although the key already holds &mine elsewhere.
        EXPECT_EQ(systhread_getspecific(key), nullptr);
        systhread_setspecific(key, &theirs);
        EXPECT_EQ(systhread_getspecific(key), &theirs);
    }).join();
    EXPECT_EQ(systhread_getspecific(key), &mine);
    EXPECT_EQ(systhread_key_delete(key), 0);
}

TEST(SysthreadMutex, KindsFollowTheFlags) {
    // When both flags are given, the recursive one decides: a second lock by the owner succeeds
    // instead of being refused.
    struct Case {
        qlong flags;
        qerr relock;
    } cases[] = {
        {SYSTHREAD_MUTEX_NORMAL, EBUSY},
        {SYSTHREAD_MUTEX_ERRORCHECK, EBUSY},
        {SYSTHREAD_MUTEX_RECURSIVE, 0},
        {SYSTHREAD_MUTEX_RECURSIVE | SYSTHREAD_MUTEX_ERRORCHECK, 0},
    };
    for (const Case &c : cases) {
        systhread_mutex m = nullptr;
        ASSERT_EQ(systhread_mutex_new(&m, c.flags), 0);
        EXPECT_EQ(systhread_mutex_lock(m), 0);
        EXPECT_EQ(systhread_mutex_trylock(m), c.relock) << "flags " << c.flags;
        // A successful relock added a level, so it is undone here. That leaves exactly one level
        // for the other thread to find busy and for the last unlock to release before the mutex is
        // freed.
        if (c.relock == 0)
            systhread_mutex_unlock(m);
        std::thread([m] { EXPECT_EQ(systhread_mutex_trylock(m), EBUSY); }).join();
        EXPECT_EQ(systhread_mutex_unlock(m), 0);
        EXPECT_EQ(systhread_mutex_free(m), 0);
    }
    systhread_mutex checked = nullptr;
    systhread_mutex_new(&checked, SYSTHREAD_MUTEX_ERRORCHECK);
    systhread_mutex_lock(checked);
    // Blocking relock is tried on the error-checking kind alone, as it reports the deadlock; on a
    // normal mutex the thread would wait for itself without end.
    EXPECT_EQ(systhread_mutex_lock(checked), EDEADLK);
    systhread_mutex_unlock(checked);
    systhread_mutex_free(checked);

    EXPECT_EQ(systhread_mutex_new(nullptr, 0), -1);
    EXPECT_EQ(systhread_mutex_lock(nullptr), EINVAL);
    EXPECT_EQ(systhread_mutex_free(nullptr), 0);
}

TEST(SysthreadMutex, LazyCreationMakesOneMutexPerVariable) {
    systhread_mutex shared = nullptr;
    int counter = 0; // guarded only by the lazily made mutex
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // All eight threads may find the variable null at once. If two of them made and
                // locked different mutexes, their increments could overlap and the total fall
                // short of 8 * 2000 = 16000.
                ASSERT_EQ(systhread_mutex_newlock(&shared, 0), 0);
                ++counter;
                systhread_mutex_unlock(shared);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(counter, 16000);
    systhread_mutex_free(shared);
    EXPECT_EQ(systhread_mutex_newlock(nullptr, 0), -1);
}

TEST(SysthreadCond, TimedWaitIntervals) {
    // Negative and NaN waits become zero, and 3e9 or infinity is replaced by 31536000 seconds.
    // That figure is a substitute for values out of range, not a general ceiling, since 2147483647
    // passes unchanged. Nanoseconds may differ by one because the fraction of a double is rarely
    // exact.
    struct Case {
        double seconds;
        time_t whole;
        long nanoseconds;
    } cases[] = {
        {0.0015, 0, 1500000},
        {2.5, 2, 500000000},
        {0, 0, 0},
        {-3.5, 0, 0},
        {NAN, 0, 0},
        {3e9, 31536000, 0},
        {INFINITY, 31536000, 0},
        {2147483647.0, 2147483647, 0},
    };
    for (const Case &c : cases) {
        struct timespec t = qor::timedwait_interval(c.seconds);
        EXPECT_EQ(t.tv_sec, c.whole) << c.seconds;
        EXPECT_NEAR(double(t.tv_nsec), double(c.nanoseconds), 1.0) << c.seconds;
    }
}

TEST(SysthreadCond, WaitsEndBySignalOrTimeout) {
    systhread_mutex m = nullptr;
    systhread_cond cond = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m, 0), 0);
    ASSERT_EQ(systhread_cond_new(&cond, 0), 0);

    systhread_mutex_lock(m);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(systhread_cond_timedwait(cond, m, 0.0015), ETIMEDOUT);
    EXPECT_GE(ms_since(start), 1.5);
    // A negative wait counts as zero and times out at once. The mutex is held again after each
    // timeout, so it can be passed straight to the next wait.
    EXPECT_EQ(systhread_cond_timedwait(cond, m, -1.0), ETIMEDOUT);

    bool ready = false;
    // This thread still holds m, so the signaller blocks until the wait below releases it. The
    // signal therefore cannot be sent before anyone is waiting.
    std::thread signaller([&] {
        systhread_mutex_lock(m);
        ready = true;
        systhread_cond_signal(cond);
        systhread_mutex_unlock(m);
    });
    qerr err = 0;
    // Looping on ready, which m guards, absorbs wakeups that come without a signal. The 30 seconds
    // only keep a lost signal from hanging the test.
    while (!ready && err == 0)
        err = systhread_cond_timedwait(cond, m, 30.0);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(ready);
    // Unlocking has to precede the join: had the wait timed out, the signaller could still be
    // blocked on m and the join would never end.
    systhread_mutex_unlock(m);
    signaller.join();

    EXPECT_EQ(systhread_cond_broadcast(cond), 0);
    EXPECT_EQ(systhread_cond_free(cond), 0);
    systhread_mutex_free(m);
}

// The parameter is the kind given to systhread_rwlock_new, so each TEST_P below runs once for the
// system lock and once for the light one.
class RwlockKinds : public testing::TestWithParam<qlong> {};

TEST_P(RwlockKinds, ReadersShareAndWritersExclude) {
    systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, GetParam()), 0);
    EXPECT_EQ(systhread_rwlock_rdlock(lock), 0);
    // The tries run on a second thread because this one holds the lock. The reader inside gives
    // back its share before trying to write, so the refusal is due to the first reader alone.
    std::thread([lock] {
        EXPECT_EQ(systhread_rwlock_tryrdlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
        EXPECT_NE(systhread_rwlock_trywrlock(lock), 0);
    }).join();
    EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);

    EXPECT_EQ(systhread_rwlock_wrlock(lock), 0);
    std::thread([lock] {
        EXPECT_NE(systhread_rwlock_tryrdlock(lock), 0);
        EXPECT_NE(systhread_rwlock_trywrlock(lock), 0);
    }).join();
    EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
    // Success here also shows that the two refused tries left neither a reader nor a writer
    // behind.
    std::thread([lock] {
        EXPECT_EQ(systhread_rwlock_trywrlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
    }).join();
    EXPECT_EQ(systhread_rwlock_free(lock), 0);
}

TEST_P(RwlockKinds, NoReaderEverSeesAWriterAtWork) {
    systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, GetParam()), 0);
    // Each counter goes up after its lock is taken and down before it is released, so it never
    // counts a thread outside the lock. Both sides raise their own counter before reading the
    // other's, so an overlapping reader and writer cannot both miss each other.
    std::atomic<int> writers_inside{0}, readers_inside{0}, violations{0};
    long long total = 0; // written only under the write lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                ASSERT_EQ(systhread_rwlock_wrlock(lock), 0);
                if (writers_inside.fetch_add(1) != 0 || readers_inside.load() != 0)
                    ++violations;
                // A plain variable on purpose: writers that overlapped could lose updates, and the
                // sum would miss 3 * 3000 = 9000.
                ++total;
                writers_inside.fetch_sub(1);
                systhread_rwlock_wrunlock(lock);
            }
        });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);
                readers_inside.fetch_add(1);
                if (writers_inside.load() != 0)
                    ++violations;
                readers_inside.fetch_sub(1);
                systhread_rwlock_rdunlock(lock);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(total, 9000);
    systhread_rwlock_free(lock);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RwlockKinds,
                         testing::Values(SYSTHREAD_RWLOCK_SYSTEM, SYSTHREAD_RWLOCK_LIGHT));

TEST(Rwlock, KindsAndSpinTimes) {
    // Starting from a non-null value makes it visible that a refused kind, here 2, sets the handle
    // to null.
    systhread_rwlock lock = reinterpret_cast<systhread_rwlock>(1);
    EXPECT_EQ(systhread_rwlock_new(&lock, 2), -1);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(systhread_rwlock_new(nullptr, 0), -1);
    EXPECT_EQ(systhread_rwlock_rdlock(nullptr), -1);
    EXPECT_EQ(systhread_rwlock_free(nullptr), -1);

    double ms = -1;
    systhread_rwlock system = nullptr, light = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&system, SYSTHREAD_RWLOCK_SYSTEM), 0);
    // Spin times exist only for the light kind; the system kind refuses both to set and to read
    // one. A new light lock starts at 0, and fractions of a millisecond are kept.
    EXPECT_EQ(systhread_rwlock_setspintime(system, 3), -1);
    EXPECT_EQ(systhread_rwlock_getspintime(system, &ms), -1);
    ASSERT_EQ(systhread_rwlock_new(&light, SYSTHREAD_RWLOCK_LIGHT), 0);
    EXPECT_EQ(systhread_rwlock_getspintime(light, &ms), 0);
    EXPECT_EQ(ms, 0.0);
    EXPECT_EQ(systhread_rwlock_setspintime(light, 2.5), 0);
    EXPECT_EQ(systhread_rwlock_getspintime(light, &ms), 0);
    EXPECT_EQ(ms, 2.5);
    EXPECT_EQ(systhread_rwlock_getspintime(light, nullptr), -1);
    EXPECT_EQ(systhread_lite_rwlock_rdlock(nullptr), -1);
    systhread_rwlock_free(system);
    systhread_rwlock_free(light);
}

TEST(LightRwlock, TimedOutCallersLeaveNoTrace) {
    systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_LIGHT), 0);
    // With the initial spin time of 0 a blocked caller waits without limit, so a bound is needed
    // for the calls below to come back with -1.
    systhread_rwlock_setspintime(lock, 5);

    // A writer holds it past the spin time: the reader gives up.
    ASSERT_EQ(systhread_rwlock_wrlock(lock), 0);
    std::thread([lock] {
        Clock::time_point start = Clock::now();
        EXPECT_EQ(systhread_rwlock_rdlock(lock), -1);
        EXPECT_GE(ms_since(start), 5.0);
    }).join();
    systhread_rwlock_wrunlock(lock);
    std::thread([lock] { // no reader is left counted
        EXPECT_EQ(systhread_rwlock_trywrlock(lock), 0);
        systhread_rwlock_wrunlock(lock);
    })
        .join();

    // A reader holds it: the writer gives up and keeps no writer mutex.
    ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);
    std::thread([lock] { EXPECT_EQ(systhread_rwlock_wrlock(lock), -1); }).join();
    systhread_rwlock_rdunlock(lock);
    // Reading is tried first, as a leftover writer count would refuse it, and then writing, which
    // a writer mutex still held by the thread that gave up would refuse.
    std::thread([lock] {
        EXPECT_EQ(systhread_rwlock_tryrdlock(lock), 0);
        systhread_rwlock_rdunlock(lock);
        EXPECT_EQ(systhread_rwlock_trywrlock(lock), 0);
        systhread_rwlock_wrunlock(lock);
    }).join();
    systhread_rwlock_free(lock);
}

// Shared with threads that may outlive a failed test, so never on its stack.
struct Crossing {
    systhread_rwlock lock = nullptr;
    // Atomic because the test thread polls them while the workers run, with no lock held in
    // common.
    std::atomic<bool> writer_done{false}, reader_done{false};
};

TEST(LightRwlock, AReaderAndAWriterArrivingTogetherDoNotWaitForEachOther) {
    auto *state = new Crossing;
    ASSERT_EQ(systhread_rwlock_new(&state->lock, SYSTHREAD_RWLOCK_LIGHT), 0); // spin time 0
    // The internal type gives access to the count of writers, the only sign from outside that the
    // writer has arrived and is waiting.
    auto *x = static_cast<qor::LightRwlock *>(state->lock);

    ASSERT_EQ(systhread_rwlock_rdlock(state->lock), 0);
    std::thread writer([state] {
        systhread_rwlock_wrlock(state->lock);
        systhread_rwlock_wrunlock(state->lock);
        state->writer_done = true;
    });
    // Once the count is 1 the writer has announced itself while the first reader still holds the
    // lock, which is the state the second reader must meet.
    ASSERT_TRUE(eventually([x] { return x->writers.load() == 1; }));
    // A second reader arrives while the writer waits for the first.
    std::thread reader([state] {
        systhread_rwlock_rdlock(state->lock);
        systhread_rwlock_rdunlock(state->lock);
        state->reader_done = true;
    });
    // The pause gives the second reader time to reach the lock before the first one leaves. It is
    // no guarantee: arriving later, the reader merely misses the crossing and the test still
    // passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    systhread_rwlock_rdunlock(state->lock);

    bool finished = eventually([state] { return state->writer_done && state->reader_done; });
    EXPECT_TRUE(finished) << "reader and writer wait for each other";
    if (!finished) { // they spin for ever: let the process end with them
        // Destroying a joinable std::thread ends the whole process, and joining would hang, so
        // both are detached. The state is deliberately not deleted, as the threads still use it.
        writer.detach();
        reader.detach();
        return;
    }
    writer.join();
    reader.join();
    systhread_rwlock_free(state->lock);
    delete state;
}

} // namespace
