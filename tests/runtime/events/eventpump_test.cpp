// The main-thread event pump: coalescing, the one wake-up, the spacing of
// passes, the order of a pass, and the run-loop object around it.
#include "runtime/events/eventpump.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/startup/startup_internal.h"
#include "qor/attr.h"
#include "qor/defer.h"
#include "qor/eventcontext.h"
#include "qor/eventpump.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "tests/runtime/runtime_fixture.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Passes are driven by hand: the wake-up is recorded, not delivered.
class RecordingPump : public qor::MainThreadEventHandler {
public:
    // Time in milliseconds, moved only by hand. With the last passes set to 0, each kind last ran
    // 1000 ms ago, so its interval is long over.
    double clock = 1000.0;
    std::vector<int> timers;
    int posts = 0;
    int firstPasses = 0, mainPasses = 0, redrawPasses = 0, polls = 0;
    bool tracing = false;
    std::vector<char> order;
    // Lets a test act in the middle of a pass, from inside the main-queue step.
    std::function<void()> duringMainQueue;

    // The times of the last passes are inherited members that a test body cannot reach, so this
    // opens them up.
    void setLastPasses(double mainQueue, double redraw, double poll) {
        lastMainQueuePass = mainQueue;
        lastRedrawPass = redraw;
        lastPoll = poll;
    }
    // A wake-up is asked for either by a post or by a timer. The sum counts requests whichever way
    // they took.
    int wakeups() const { return posts + static_cast<int>(timers.size()); }

protected:
    void armTimer(int ms) override { timers.push_back(ms); }
    void postWakeup() override { ++posts; }
    double now() const override { return clock; }
    void runFirstPass() override { ++firstPasses; }
    void runMainQueue() override {
        ++mainPasses;
        order.push_back('q');
        if (duringMainQueue)
            duringMainQueue();
    }
    void runRedraw() override {
        ++redrawPasses;
        order.push_back('r');
    }
    void runPoll() override {
        ++polls;
        order.push_back('p');
    }
    bool traceLoopActive() const override { return tracing; }
    // Held at false, so a pass in these tests is not cut short by preemption.
    bool preempted() const override { return false; }
};

TEST(EventPump, RequestsFromSeveralThreadsCostOneWakeupAndOnePass) {
    RecordingPump pump;
    pump.setLastPasses(0, 0, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&pump] { pump.triggerSchedDequeue(); });
    for (auto &t : threads)
        t.join();
    // Read only after the joins, so no thread is still making requests.
    EXPECT_EQ(pump.wakeups(), 1);
    // Stands for the recorded wake-up being delivered, since nothing calls the pump by itself
    // here.
    pump.invoke();
    EXPECT_EQ(pump.mainPasses, 1);
    EXPECT_EQ(pump.wakeups(), 1) << "nothing left to wake up for";
    EXPECT_FALSE(pump.wakeupPending());
}

TEST(EventPump, WaitsFollowTheIntervalOfEachKind) {
    struct Case {
        const char *what;
        char kind;      // 'q' main queue, 'r' redraw, 'p' poll
        double elapsed; // ms since that kind's last pass
        int timer;      // -1: posted at once
    };
    // The wait is the 2 ms interval less the time since the last pass. A wait of 1 ms or more arms
    // a timer in whole milliseconds, rounded down, so 1.9 gives 1; a shorter one, such as 0.8, is
    // posted at once.
    const Case cases[] = {
        {"main queue 0.5 ms after: 1.5 ms, a 1 ms timer", 'q', 0.5, 1},
        {"main queue 1.2 ms after: 0.8 ms, posted", 'q', 1.2, -1},
        {"main queue after the interval: posted", 'q', 5.0, -1},
        {"redraw 40 ms after: past its interval, posted", 'r', 40.0, -1},
        {"redraw 0.2 ms after: spaced like the others", 'r', 0.2, 1},
        {"poll 0.1 ms after: 1.9 ms, a 1 ms timer", 'p', 0.1, 1},
        {"poll 1.5 ms after: posted", 'p', 1.5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPump pump;
        const double last = pump.clock - c.elapsed;
        // All three kinds get the same time, so the result does not depend on which of them the
        // pump looks at.
        pump.setLastPasses(last, last, last);
        if (c.kind == 'q')
            pump.triggerSchedDequeue();
        else if (c.kind == 'r')
            pump.triggerSysqelemDequeue();
        else
            pump.triggerSchedPoll();
        if (c.timer < 0) {
            EXPECT_EQ(pump.posts, 1);
            EXPECT_TRUE(pump.timers.empty());
        } else {
            EXPECT_EQ(pump.posts, 0);
            EXPECT_EQ(pump.timers, std::vector<int>{c.timer});
        }
    }
}

TEST(EventPump, AKindPastItsIntervalDoesNotHurryAnotherThatWaits) {
    RecordingPump pump;
    // The main queue ran 0.1 ms ago and has 1.9 ms left to wait; redraw and poll are long past
    // their interval.
    pump.setLastPasses(pump.clock - 0.1, pump.clock - 100, pump.clock - 100);
    pump.triggerSchedDequeue();
    EXPECT_EQ(pump.timers, std::vector<int>{1});
    // The poll's interval has passed: it adds no constraint, and the
    // wake-up already outstanding serves it.
    pump.triggerSchedPoll();
    EXPECT_EQ(pump.wakeups(), 1);
    // A tolerance is needed because 1000 - 0.1 has no exact binary form.
    EXPECT_NEAR(pump.millisecondsUntilNextMessageisAllowed(), 1.9, 1e-9);
}

TEST(EventPump, PassRunsKindsInOrderAndBuildsMenusOnce) {
    RecordingPump pump;
    pump.setLastPasses(0, 0, 0);
    // Requested in the reverse of the expected order, so the result shows that the pass has an
    // order of its own and does not follow the requests.
    pump.triggerSchedPoll();
    pump.triggerSysqelemDequeue();
    pump.triggerSchedDequeue();
    pump.invoke();
    EXPECT_EQ(std::string(pump.order.begin(), pump.order.end()), "qrp");
    EXPECT_TRUE(pump.menusBuilt());
    pump.triggerSchedDequeue();
    pump.invoke();
    EXPECT_EQ(pump.firstPasses, 1);
}

TEST(EventPump, RequestDuringPassRearmsAtItsEndOnly) {
    RecordingPump pump;
    pump.setLastPasses(0, 0, 0);
    pump.triggerSchedDequeue();
    ASSERT_EQ(pump.wakeups(), 1);
    // Two requests are made from inside the pass. Neither may ask for a wake-up there; together
    // they lead to one at the end, so the total goes from 1 to 2.
    pump.duringMainQueue = [&pump] {
        pump.triggerSchedDequeue();
        pump.triggerSchedDequeue();
        EXPECT_EQ(pump.wakeups(), 1) << "no second wake-up while the pass runs";
    };
    pump.invoke();
    EXPECT_EQ(pump.wakeups(), 2) << "the pass re-armed itself once";
    EXPECT_TRUE(pump.wakeupPending());
}

TEST(EventPump, TraceLoopHoldsQueueAndPollButNotRedraw) {
    RecordingPump pump;
    pump.setLastPasses(0, 0, 0);
    pump.tracing = true;
    pump.triggerSchedDequeue();
    pump.triggerSysqelemDequeue();
    pump.triggerSchedPoll();
    pump.invoke();
    EXPECT_EQ(std::string(pump.order.begin(), pump.order.end()), "r");
    EXPECT_TRUE(pump.wakeupPending()) << "held kinds are retried";
    pump.tracing = false;
    // The record keeps growing over both passes: the r comes from the first, and the queue and the
    // poll held back then are added now.
    pump.invoke();
    EXPECT_EQ(std::string(pump.order.begin(), pump.order.end()), "rqp");
}

TEST(EventPump, APassIsReportedAsAnAsynchronousMessage) {
    struct Listener : juce::EventContextListener {
        std::vector<int> begun;
        int ended = 0;
        void eventContextBegin(int type, void *, int) override { begun.push_back(type); }
        void eventContextEnd(int) override { ++ended; }
    } listener;
    auto *mm = juce::MessageManager::getInstance();
    // The message manager keeps a pointer to this local listener, so it has to be removed before
    // the test returns.
    mm->addEventContextListener(&listener);
    RecordingPump pump;
    pump.setLastPasses(0, 0, 0);
    pump.triggerSchedDequeue();
    pump.invoke();
    mm->removeEventContextListener(&listener);
    // One begin of the asynchronous kind and one end: the pass is reported once, and the pair is
    // closed.
    EXPECT_EQ(listener.begun, std::vector<int>{juce::EventContextListener::asyncMessage});
    EXPECT_EQ(listener.ended, 1);
}

// The run-loop object, with a recording pump in place of the real one.
class RunLoopObjectTest : public ::testing::Test {
protected:
    // Static so that the hooks, which capture nothing, can reach it. It is null until
    // qorapplication_init asks for a handler, and is set back to null once the run-loop object is
    // freed, because the pump goes with it.
    static RecordingPump *made;
    static int quits;

    void SetUp() override {
        // Both sets of process-wide hooks are saved before anything changes them, and TearDown
        // puts them back. The handler hook must be in place before a test calls
        // qorapplication_init, or the real pump would be made.
        saved_hooks = qor::pump_hooks();
        saved_seams = qor::runtime_seams();
        qor::pump_hooks().make_handler = []() -> qor::MainThreadEventHandler * {
            made = new RecordingPump();
            made->setLastPasses(0, 0, 0);
            return made;
        };
        qor::pump_hooks().quit_application = [] { ++quits; };
        quits = 0;
        qor::application_object_init();
        object_attr_setlong(gensym("qor")->thing, gensym("eventinterval"), 2);
    }

    void TearDown() override {
        // The application object outlives the test: later tests of the
        // process read its interval.
        object_attr_setlong(gensym("qor")->thing, gensym("eventinterval"), 2);
        // Runs after every test, including one that has already freed its instance, so the call
        // must cope with none being there.
        qorapplication_free();
        made = nullptr;
        qor::pump_hooks() = saved_hooks;
        qor::runtime_seams() = saved_seams;
    }

    qor::PumpHooks saved_hooks{};
    qor::RuntimeSeams saved_seams{};
};

RecordingPump *RunLoopObjectTest::made = nullptr;
int RunLoopObjectTest::quits = 0;

TEST_F(RunLoopObjectTest, StartsWithRedrawThenMainQueueAndRoutesRequests) {
    object *x = qorapplication_init();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gensym("qorapplication")->thing, x);
    // The test has requested nothing so far, so the two steps of this pass come from requests made
    // by qorapplication_init itself.
    made->invoke();
    EXPECT_EQ(std::string(made->order.begin(), made->order.end()), "qr");
    qorapplication_triggerschedpoll();
    qor::request_queue_pass(); // the scheduler layer's door leads here too
    made->invoke();
    // The order adds up over both passes: qr from the first, then qp, with the queue ahead of the
    // poll although the poll was asked for first.
    EXPECT_EQ(std::string(made->order.begin(), made->order.end()), "qrqp");
}

TEST_F(RunLoopObjectTest, RequestsWithoutAnInstanceAreDropped) {
    qorapplication_triggerscheddequeue();
    qorapplication_triggersysqelemdequeue();
    qorapplication_triggerschedpoll();
    // SetUp makes no run-loop object, so the requests had nowhere to go. They must not create a
    // pump either.
    EXPECT_EQ(made, nullptr);
    qorapplication_init();
    qorapplication_free();
    made = nullptr;
    qorapplication_triggerschedpoll(); // would crash on a freed pump
    EXPECT_EQ(gensym("qorapplication")->thing, nullptr);
}

TEST_F(RunLoopObjectTest, FollowsTheApplicationObjectsEventInterval) {
    qorapplication_init();
    EXPECT_DOUBLE_EQ(made->eventInterval(), 2.0);
    object *app = gensym("qor")->thing;
    // The value is set on the application object, not on the run loop; the pump that already
    // exists has to take it over without a new init.
    object_attr_setlong(app, gensym("eventinterval"), 5);
    EXPECT_DOUBLE_EQ(made->eventInterval(), 5.0);
    object_attr_setfloat(app, gensym("eventinterval"), 7.9);
    EXPECT_DOUBLE_EQ(made->eventInterval(), 7.0) << "whole milliseconds";
}

TEST_F(RunLoopObjectTest, QuitLeavesOneLevelOrTheApplication) {
    struct Case {
        qlong depth;
        qlong really;
        qlong depthAfter;
        int quitsAfter;
    };
    // At depth 0 only a real quit ends the application. At depth 2 either form leaves one level,
    // giving 1, and the application goes on even when really is set.
    const Case cases[] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {2, 0, 1, 0}, {2, 1, 1, 0}};
    object *x = qorapplication_init();
    // Points at the run loop's own counter, so the test can set a depth without starting nested
    // loops.
    qlong *depth = &qor::runloop_depth(x);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " really " << c.really);
        quits = 0;
        *depth = c.depth;
        qorapplication_quit(x, c.really);
        EXPECT_EQ(*depth, c.depthAfter);
        EXPECT_EQ(quits, c.quitsAfter);
    }
    *depth = 0;
}

TEST_F(RunLoopObjectTest, AppObjectQuitReachesTheRunLoop) {
    qorapplication_init();
    object_method(gensym("qor")->thing, gensym("quit"));
    qor::test::drain_queues(); // the quit waits for the main queue
    EXPECT_EQ(quits, 1);
}

// The real pump inside the UI library's loop: a worker's request becomes
// a main-queue pass, and a nested run ends when its level is quit.
TEST(EventPumpLoop, WorkerRequestRunsDeferredWorkAndNestedRunEnds) {
    // Has to outlive all use of the message manager below, so it is declared first and destroyed
    // last.
    juce::ScopedJuceInitialiser_GUI ui;
    qor::RuntimeSeams saved = qor::runtime_seams();
    qor::PumpHooks savedHooks = qor::pump_hooks();
    // Emptied so that no recording pump is put in: this test needs real timers and posts,
    // delivered by the running loop.
    qor::pump_hooks() = {};
    qor::application_object_init();
    object *x = qorapplication_init();
    ASSERT_NE(x, nullptr);

    // Static because the deferred function captures nothing and the local timer class cannot use
    // the function's ordinary variables.
    static std::atomic<int> ran{0};
    static std::atomic<qlong> kind{-1};
    ran = 0;
    std::thread worker([] {
        defer_low(
            nullptr,
            [](void *, symbol *, short, atom *) {
                eventcontext *c = eventcontext_get();
                // Stored before the counter goes up, so whoever sees ran above 0 also finds the
                // kind already set.
                kind = c ? c->kind : -1;
                ++ran;
            },
            nullptr, 0, nullptr);
    });
    // The request is complete before the loop starts, so it must stay pending until the loop can
    // serve it.
    worker.join();
    juce::MessageManager::callAsync([x] {
        // Leave the nested loop once the deferred work has run, or after a
        // generous bound so that a fault fails instead of hanging.
        struct Ender : juce::Timer {
            object *x;
            // With a tick every 5 ms the limit is passed at tick 401, after about 2 seconds. The
            // loop then ends with ran still 0 and the check below fails.
            int ticks = 0;
            explicit Ender(object *o) : x(o) { startTimer(5); }
            void timerCallback() override {
                if (ran.load() > 0 || ++ticks > 400) {
                    stopTimer();
                    qorapplication_quit(x, 0);
                    // Nothing else owns the timer object, so it deletes itself, and does so last
                    // because no member may be touched afterwards.
                    delete this;
                }
            }
        };
        new Ender(x);
    });
    // Blocks until the timer quits this level.
    qorapplication_run(x);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(kind.load(), EVENTCONTEXT_QUEUE) << "the element ran inside its own context";
    // Freed while the UI library is still up, and before the saved hooks go back.
    qorapplication_free();
    qor::runtime_seams() = saved;
    qor::pump_hooks() = savedHooks;
}

} // namespace
