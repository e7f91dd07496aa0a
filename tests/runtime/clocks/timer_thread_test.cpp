// The timer layer: its clock, its settings, the resynchronisation with the
// audio engine, and the real thread waking the global scheduler.
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "runtime/clocks/timer_thread.h"
#include "qor/clock.h"
#include "qor/scheduler.h"
#include "qor/systhread.h"
#include "qor/systimer.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The condition is tested before the deadline, so one that comes true during the last sleep still
// counts, and it is tested at least once even with no time allowed.
bool wait_for(const std::function<bool()> &done, int ms = 2000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

TEST(TimerClock, SleepIsTheFirstDueTimeCappedAtFiveSeconds) {
    struct Case {
        bool have;
        double due, now, sleep;
    };
    // With no clock the sleep is 5000. A due time of 103 at 100 gives 3, 9100 at 100 gives 9000
    // and is capped to 5000, and an overdue 99 gives -1, which is not raised to zero.
    const Case cases[] = {
        {false, 0, 100, 5000}, {true, 103, 100, 3}, {true, 9100, 100, 5000}, {true, 99, 100, -1}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(qor::timer_sleep_ms(c.have, c.due, c.now), c.sleep);
}

TEST(TimerClock, IntervalHasAFloorOfOneMillisecond) {
    const double saved = g_timer_increment;
    systimer_setinterval(0.2);
    EXPECT_DOUBLE_EQ(g_timer_increment, 1.0);
    systimer_setinterval(5);
    EXPECT_DOUBLE_EQ(g_timer_increment, 5.0);
    // Written directly, so the old value comes back exactly, without passing through the floor.
    g_timer_increment = saved;
}

TEST(TimerClock, SetTimeMovesTheClockAndResyncHonoursTolerance) {
    const double saved_takeover = qor::takeover_time();
    const double base = systimer_gettime();
    systimer_settime(base + 10000.0);
    // The clock runs on between setting and reading, so the reading gets a margin, while the
    // stored current time must match exactly.
    EXPECT_NEAR(systimer_gettime(), base + 10000.0, 50.0);
    EXPECT_DOUBLE_EQ(g_timer_current_time, base + 10000.0);

    // 0.5 ms off with a tolerance of 1: nothing moves. The clock keeps
    // running meanwhile, so the takeover time is set well off instead.
    qor::set_takeover_time(systimer_gettime() + 0.5);
    const double before = systimer_gettime();
    systimer_dosynctakeovertime(1000.0);
    EXPECT_LT(std::abs(systimer_gettime() - before), 100.0);

    qor::set_takeover_time(systimer_gettime() + 500.0);
    // An offset of 500 is far beyond the tolerance of 1, so this time the clock is moved to the
    // takeover time.
    systimer_dosynctakeovertime(1.0);
    EXPECT_NEAR(systimer_gettime(), qor::takeover_time(), 50.0);
    EXPECT_DOUBLE_EQ(g_timer_current_time, qor::takeover_time());

    qor::set_takeover_time(saved_takeover);
    systimer_settime(base);
}

TEST(TimerClock, UnsupportedInterruptCallsSaySo) {
    qor::test::PostCapture cap;
    EXPECT_EQ(isr_set(1), 0);
    EXPECT_EQ(inisr_set(1), 0);
    EXPECT_TRUE(cap.contains("isr_set: not supported!"));
    EXPECT_TRUE(cap.contains("inisr_set: not supported!"));
}

// The real thread, with the timer layer in charge of the scheduler's clock.
class TimerThreadTest : public ::testing::Test {
protected:
    // Static because the clock's callback and the poll hook capture nothing, and atomic because
    // the timer thread may write them while the test reads.
    static std::atomic<int> fired;
    static std::atomic<bool> on_timer_thread;
    static std::atomic<int> main_requests;

    void SetUp() override {
        // Taken before the timer layer is initialised, so that TearDown puts back what was in
        // place before it.
        saved_seams = qor::runtime_seams();
        saved_hooks = qor::timer_thread_hooks();
        saved_preempt = g_qor_preempt;
        systimer_init();
        // Earlier tests may have driven the global time past this clock.
        double logical = 0.0;
        scheduler_gettime(scheduler_getglobal(), &logical);
        // Delays count from logical time. If that stood at 9000 and this clock at 2000, a delay of
        // 3 would fall due about seven seconds away, long after wait_for gives up.
        if (logical > systimer_gettime())
            systimer_settime(logical + 1.0);
        qor::timer_thread_hooks().request_main_poll = [] { ++main_requests; };
        fired = 0;
        main_requests = 0;
        sched_poll(1); // let anything already due go first
        clock = clock_new(nullptr, [](void *) {
            // Stored before the count goes up, since the tests wait for the count and then read
            // this flag.
            on_timer_thread = systhread_istimerthread() != 0;
            ++fired;
        });
    }

    void TearDown() override {
        // The thread must be stopped before the clock is freed and the hooks are restored, as it
        // may be using them. This also runs after a test that never started the thread or has
        // already stopped it.
        systimer_stop();
        clock_free(clock);
        g_qor_preempt = saved_preempt;
        qor::timer_thread_hooks() = saved_hooks;
        qor::runtime_seams() = saved_seams;
    }

    qorclock *clock = nullptr;
    qor::RuntimeSeams saved_seams{};
    qor::TimerThreadHooks saved_hooks{};
    uint8_t saved_preempt = 0;
};

std::atomic<int> TimerThreadTest::fired{0};
std::atomic<bool> TimerThreadTest::on_timer_thread{false};
std::atomic<int> TimerThreadTest::main_requests{0};

TEST_F(TimerThreadTest, OverdriveFiresTheClockOnTheTimerThread) {
    g_qor_preempt = 1;
    systimer_start();
    clock_fdelay(clock, 3.0);
    ASSERT_TRUE(wait_for([] { return fired.load() > 0; }));
    EXPECT_TRUE(on_timer_thread.load());
    EXPECT_EQ(main_requests.load(), 0);
}

TEST_F(TimerThreadTest, WithoutOverdriveTheMainThreadIsAskedToPoll) {
    g_qor_preempt = 0;
    systimer_start();
    clock_fdelay(clock, 3.0);
    ASSERT_TRUE(wait_for([] { return main_requests.load() > 0; }));
    EXPECT_EQ(fired.load(), 0) << "the timer thread does not run clocks itself";
    // Runs the due clock on this thread, which is why the flag below must be false.
    sched_poll(1); // what the main thread's poll does
    EXPECT_EQ(fired.load(), 1);
    EXPECT_FALSE(on_timer_thread.load());
}

TEST_F(TimerThreadTest, IdleThreadSleepsTheLongestWait) {
    scheduler *g = scheduler_getglobal();
    // The list may only be read under the clock mutex. The fixture's own clock does not count,
    // since it has been made but not set.
    systhread_mutex_lock(g->clockMutex);
    const bool empty = qor::clocklist_first(&g->clocks) == nullptr;
    systhread_mutex_unlock(g->clockMutex);
    if (!empty)
        GTEST_SKIP() << "another test left clocks on the global list";
    systimer_start();
    EXPECT_TRUE(wait_for([] { return qor::timer_thread_stats().last_sleep_ms.load() == 5000.0; }));
}

TEST_F(TimerThreadTest, StopJoinsAndStartAgainWorks) {
    systimer_start();
    EXPECT_TRUE(qor::timer_thread_running());
    systimer_stop();
    EXPECT_FALSE(qor::timer_thread_running());
    g_qor_preempt = 1;
    systimer_start();
    clock_fdelay(clock, 1.0);
    EXPECT_TRUE(wait_for([] { return fired.load() > 0; }));
}

TEST_F(TimerThreadTest, RefusedRealTimeClassIsReportedAndTheThreadRunsOn) {
    qerr refused = QERR_NONE;
    // Tried on a thread of its own, so the test's thread keeps its scheduling. The answer depends
    // on the machine and tells the test whether to expect the message.
    std::thread probe([&refused] { refused = move_pthread_to_realtime_scheduling_class(); });
    probe.join();
    // Must exist before the start, because the new thread may post its message right away.
    qor::test::PostCapture cap;
    g_qor_preempt = 1;
    systimer_start();
    clock_fdelay(clock, 1.0);
    // Once the clock has fired, the thread has got past its start-up, so the message is either
    // there or not coming.
    ASSERT_TRUE(wait_for([] { return fired.load() > 0; }));
    EXPECT_EQ(cap.contains("mactimer: move_pthread_to_realtime_scheduling_class failed!"),
              refused != QERR_NONE);
}

} // namespace
