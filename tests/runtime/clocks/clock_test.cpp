// Clocks: firing order, moving, delays and offsets, main-thread clocks,
// waking the timer thread, refusing times that are not numbers, purging
// with the owner, and setting from several threads against a poller.
#include "tests/runtime/runtime_fixture.h"
#include "support/post_capture.h"
#include "qor/clock.h"
#include "qor/eventcontext.h"
#include "core/memory/alloc_failure.h"
#include "runtime/clocks/clock_record.h"
#include "runtime/scheduler/scheduler_record.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::RuntimeTest;
using qor::test::RuntimeWorld;

// Each firing appends the clock's tag and the logical time it saw.
struct Firing {
    int tag;
    double logical;
};
std::vector<Firing> g_fired;

struct Tagged {
    int tag;
    qorclock *clock = nullptr;
};

void record(void *owner) {
    g_fired.push_back({static_cast<Tagged *>(owner)->tag, clock_returntime()});
}

class ClockTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        g_fired.clear();
        sched_setpollthrottle(1000000, &throttle_);
    }
    void TearDown() override {
        sched_setpollthrottle(throttle_, nullptr);
        for (Tagged &t : tags_)
            clock_free(t.clock);
        RuntimeTest::TearDown();
    }
    Tagged &make(int n) {
        tags_.reserve(4096);
        tags_.push_back({n});
        tags_.back().clock = clock_new(&tags_.back(), record);
        return tags_.back();
    }
    std::vector<int> fired_tags() const {
        std::vector<int> tags;
        for (const Firing &f : g_fired)
            tags.push_back(f.tag);
        return tags;
    }
    std::vector<Tagged> tags_;
    qlong throttle_ = 0;
};

TEST_F(ClockTest, FiresInDueOrderAndEqualTimesInSetOrder) {
    // (due offset from t0, tag); equal dues keep the order they were set.
    const std::pair<double, int> sets[] = {{30, 1}, {10, 2}, {30, 3}, {10, 4}, {20, 5}, {30, 6}};
    for (auto [due, tag] : sets)
        clock_fset(make(tag).clock, t0 + due);
    poll_at(t0 + 30);
    EXPECT_EQ(fired_tags(), (std::vector<int>{2, 4, 5, 1, 3, 6}));
}

TEST_F(ClockTest, ManyClocksAgreeWithAReferenceQueue) {
    // Random dues with many ties, some clocks moved or unset again: the
    // firing order must match a stable sort by due time of the last sets.
    std::mt19937 rng(7);
    constexpr int kClocks = 3000;
    std::vector<Tagged *> clocks;
    for (int i = 0; i < kClocks; ++i)
        clocks.push_back(&make(i));
    std::multimap<double, int> model; // insertion order among equal keys
    std::vector<std::multimap<double, int>::iterator> where(kClocks, model.end());
    for (int step = 0; step < 3 * kClocks; ++step) {
        int i = static_cast<int>(rng() % kClocks);
        if (rng() % 5 == 0) {
            clock_unset(clocks[i]->clock);
            if (where[i] != model.end())
                model.erase(where[i]);
            where[i] = model.end();
            continue;
        }
        double due = t0 + static_cast<double>(rng() % 200);
        clock_fset(clocks[i]->clock, due);
        if (where[i] != model.end())
            model.erase(where[i]);
        where[i] = model.insert({due, i});
    }
    EXPECT_EQ(qor::test::global_clock_count(), static_cast<qlong>(model.size()));
    poll_at(t0 + 1000);
    std::vector<int> want;
    for (auto &[due, tag] : model)
        want.push_back(tag);
    EXPECT_EQ(fired_tags(), want);
    EXPECT_EQ(qor::test::global_clock_count(), 0);
}

TEST_F(ClockTest, DueTimesOfEverySignAndSizeKeepTheirOrder) {
    // Times as the list compares them: negative ones, both zeros (one
    // time, so set order decides), the smallest and largest doubles and
    // the infinities, each set twice in a scattered order.
    const double times[] = {5.0,     -0.0,    -INFINITY, 1e300, 0.0,      -5.5,   4.9e-324,
                            -1e300,  INFINITY, -4.9e-324, 1.0,  -0.0,     5.0,    -5.5,
                            INFINITY, 0.0,     -1e300,   1e300, -INFINITY, 4.9e-324};
    std::vector<std::pair<double, int>> want; // stable by time: set order among equals
    int tag = 0;
    for (double t : times) {
        clock_fset(make(tag).clock, t);
        want.push_back({t, tag++});
    }
    std::stable_sort(want.begin(), want.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const double now = std::max(t0, 5.0);
    poll_at(now);
    std::vector<int> fired_want;
    for (const auto &[t, k] : want)
        if (t <= now)
            fired_want.push_back(k);
    EXPECT_EQ(fired_tags(), fired_want);
    EXPECT_EQ(qor::test::global_clock_count(), 4) << "1e300 and infinity wait";
    for (Tagged &t : tags_)
        clock_unset(t.clock);
}

TEST_F(ClockTest, SettingASetClockMovesIt) {
    Tagged &a = make(1);
    clock_fset(a.clock, t0 + 10);
    clock_fset(a.clock, t0 + 50);
    EXPECT_EQ(qor::test::global_clock_count(), 1);
    poll_at(t0 + 20);
    EXPECT_TRUE(g_fired.empty());
    poll_at(t0 + 50);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].logical, t0 + 50);
    poll_at(t0 + 100);
    EXPECT_EQ(g_fired.size(), 1u) << "a clock fires once per setting";
    EXPECT_EQ(clock_isset_nolock(a.clock), 0);
}

TEST_F(ClockTest, DelaysCountFromLogicalTimeAndNegativeIntegerDelaysAreZero) {
    Tagged &a = make(1), &b = make(2), &c = make(3);
    clock_delay(a.clock, -5);
    clock_delay(b.clock, 7);
    clock_fdelay(c.clock, 3.5);
    poll_at(t0);
    EXPECT_EQ(fired_tags(), (std::vector<int>{1}));
    poll_at(t0 + 7);
    EXPECT_EQ(fired_tags(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(g_fired[1].logical, t0 + 3.5);
}

TEST_F(ClockTest, AnOffsetSortsTheClockButNotTheTimeItSees) {
    struct Case {
        double now_after_due; // how late the poll comes
        double want_logical;  // relative to the requested time
    } cases[] = {{0, 0}, {24, 0}, {25, 5 + 25}, {40, 5 + 40}};
    for (const Case &k : cases) {
        g_fired.clear();
        const double base = RuntimeWorld::now.load() + 100;
        Tagged &a = make(1);
        clock_fset2(a.clock, base, 5);
        poll_at(base + 4);
        EXPECT_TRUE(g_fired.empty()) << "due at time + offset";
        poll_at(base + 5 + k.now_after_due);
        ASSERT_EQ(g_fired.size(), 1u);
        EXPECT_EQ(g_fired[0].logical, base + k.want_logical) << "late by " << k.now_after_due;
    }
    // The delayed form offsets from logical time the same way.
    g_fired.clear();
    const double base = RuntimeWorld::now.load();
    Tagged &b = make(2);
    clock_fdelay2(b.clock, 10, 2);
    poll_at(base + 11);
    EXPECT_TRUE(g_fired.empty());
    poll_at(base + 12);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].logical, base + 10);
}

TEST_F(ClockTest, AMainThreadClockFiresAtTheNextQueuePass) {
    Tagged &a = make(1), &b = make(2);
    clock_set_mainthread(a.clock, 1);
    clock_set_mainthread(b.clock, 1);
    clock_fset(a.clock, t0 + 5);
    clock_fset(b.clock, t0 + 5);
    poll_at(t0 + 5);
    EXPECT_TRUE(g_fired.empty()) << "the poll only queues it";
    clock_unset(b.clock);
    sched_dequeue();
    EXPECT_EQ(fired_tags(), (std::vector<int>{1})) << "unsetting withdrew the queued fire";
    clock_set_mainthread(a.clock, 0);
    clock_fset(a.clock, t0 + 6);
    poll_at(t0 + 6);
    EXPECT_EQ(fired_tags(), (std::vector<int>{1, 1})) << "fires in the poll again";
}

// The kind and object of the context each firing ran in.
std::vector<std::pair<qlong, void *>> g_contexts;
void note_context(void *) {
    eventcontext *c = eventcontext_get();
    g_contexts.emplace_back(c ? c->kind : -1, c ? c->object : nullptr);
}

TEST_F(ClockTest, AClockFiresAsTheSchedulersWorkForItsOwnerEvenDuringStartUp) {
    // As start-up proper leaves the main thread, before any run loop.
    eventcontext_begin(EVENTCONTEXT_STARTUP, 0, nullptr, nullptr);
    g_contexts.clear();
    Owner *owner = new_owner();
    qorclock *c = clock_new(owner, note_context);
    clock_fset(c, t0 + 5);
    poll_at(t0 + 5);
    clock_set_mainthread(c, 1);
    clock_fset(c, t0 + 6);
    poll_at(t0 + 6);
    sched_dequeue();
    using Seen = std::vector<std::pair<qlong, void *>>;
    EXPECT_EQ(g_contexts, (Seen{{EVENTCONTEXT_SCHEDULER, owner}, {EVENTCONTEXT_QUEUE, owner}}))
        << "a main-thread clock's queue pass names the owner, not the clock";
    ASSERT_NE(eventcontext_get(), nullptr);
    EXPECT_EQ(eventcontext_get()->kind, EVENTCONTEXT_STARTUP) << "each firing closed its own";
    clock_free(c);
    freeobject(owner);
    eventcontext_end();
}

TEST_F(ClockTest, TheTimerThreadIsWokenOnlyWhenTheFirstDueTimeChanges) {
    Tagged &a = make(1), &b = make(2), &c = make(3);
    RuntimeWorld::timer_signals = 0;
    clock_fset(a.clock, t0 + 50);
    EXPECT_EQ(RuntimeWorld::timer_signals, 1) << "the list was empty";
    clock_fset(b.clock, t0 + 80);
    EXPECT_EQ(RuntimeWorld::timer_signals, 1) << "behind the first";
    clock_fset(c.clock, t0 + 20);
    EXPECT_EQ(RuntimeWorld::timer_signals, 2) << "in front of the first";
    clock_unset(b.clock);
    clock_fset(b.clock, t0 + 20);
    EXPECT_EQ(RuntimeWorld::timer_signals, 2) << "equal to the first goes behind it";
}

TEST_F(ClockTest, ATimeThatIsNotANumberIsRefused) {
    PostCapture cap;
    Tagged &a = make(1), &b = make(2);
    clock_fset(a.clock, t0 + 10);
    clock_fset(a.clock, NAN);
    clock_fset2(b.clock, t0, NAN);
    EXPECT_EQ(cap.count("is not a number", POST_KIND_ERROR), 2u);
    EXPECT_EQ(clock_isset_nolock(b.clock), 0);
    poll_at(t0 + 10);
    EXPECT_EQ(fired_tags(), (std::vector<int>{1})) << "a refused set leaves the clock as it was";
}

TEST_F(ClockTest, AClockTheListCannotMakeRoomForIsRefusedAndTheOthersFire) {
    // Fill the global list to what its array holds, so that the next set
    // must grow it, and make that growth fail.
    qor::ClockList &list = scheduler_getglobal()->clocks;
    std::deque<Tagged> many;
    auto add = [&](int tag) {
        many.push_back({tag});
        many.back().clock = clock_new(&many.back(), record);
        return many.back().clock;
    };
    std::multimap<double, int> model;
    for (int tag = 0; list.capacity == 0 || list.count < list.capacity; ++tag) {
        const double due = t0 + 1 + tag % 7;
        clock_fset(add(tag), due);
        model.insert({due, tag});
    }
    qorclock *refused = add(-1);
    PostCapture cap;
    qor::alloc_fail_next(1);
    clock_fset(refused, t0 + 2);
    // Moving a clock that is set needs no room: it works while the list is full.
    clock_fset(many[1].clock, t0 + 3);
    qor::alloc_fail_next(0);
    EXPECT_EQ(cap.count("clock: out of memory", POST_KIND_ERROR), 1u);
    EXPECT_EQ(clock_isset_nolock(refused), 0);
    for (auto at = model.begin(); at != model.end(); ++at)
        if (at->second == 1) {
            model.erase(at);
            break;
        }
    model.insert({t0 + 3, 1});
    poll_at(t0 + 100);
    std::vector<int> want;
    for (auto &[due, tag] : model)
        want.push_back(tag);
    EXPECT_EQ(fired_tags(), want);
    for (Tagged &t : many)
        clock_free(t.clock);
}

TEST_F(ClockTest, UnsettingAnUnsetClockTakesNoLock) {
    Tagged &a = make(1);
    std::atomic<bool> held{false}, done{false};
    // Another thread holds the clock mutex until the unset has returned:
    // an unset that waited for it would never return.
    std::thread holder([&] {
        systhread_mutex_lock(scheduler_get_clock_mutex(scheduler_getglobal()));
        held = true;
        while (!done)
            std::this_thread::yield();
        systhread_mutex_unlock(scheduler_get_clock_mutex(scheduler_getglobal()));
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(clock_unset(a.clock), 0);
    done = true;
    holder.join();
}

TEST_F(ClockTest, FreeingTheOwnerPurgesItsClocksFromTheirLists) {
    Owner *owner = new_owner();
    Owner *bystander = new_owner();
    qorclock *mine = clock_new(owner, count_call);
    qorclock *global_one = clock_new_withscheduler(owner, count_call, scheduler_getglobal());
    qorclock *theirs = clock_new(bystander, count_call);
    Tagged &other = make(9);
    clock_fset(mine, t0 + 5);
    clock_fset(global_one, t0 + 6);
    clock_fset(other.clock, t0 + 7);
    clock_fset(theirs, t0 + 8);
    freeobject(owner);
    EXPECT_EQ(clock_isset_nolock(mine), 0);
    EXPECT_EQ(clock_isset_nolock(global_one), 0);
    poll_at(t0 + 10);
    EXPECT_EQ(fired_tags(), (std::vector<int>{9})) << "clocks of others stay";
    EXPECT_EQ(bystander->calls, 1);
    clock_free(theirs);
    freeobject(bystander);
    clock_free(mine);
    clock_free(global_one);
}

TEST_F(ClockTest, OlderNamesAndTimeQueries) {
    Tagged &a = make(1);
    clock_xset(a.clock, static_cast<qlong>(t0) + 3);
    clock_xdelay(a.clock, 4);
    clock_xunset(a.clock);
    EXPECT_EQ(clock_isset_nolock(a.clock), 0);
    clock_xdelay(a.clock, 4);
    poll_at(t0 + 4);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(gettime(), static_cast<qlong>(t0 + 4));
    EXPECT_EQ(getschedtime(), static_cast<qlong>(t0 + 4));
    // The external time follows a timecode source, never the scheduler;
    // none sets it here.
    ASSERT_NE(static_cast<qlong>(t0 + 4), 0);
    EXPECT_EQ(getexttime(), 0);
    Owner *owner = new_owner();
    EXPECT_EQ(gettime_forobject(owner), clock_returntime());
    double t = -1;
    clock_getftime_nocache(&t);
    EXPECT_GE(t, t0 + 4);
    EXPECT_EQ(clock_getextfmt(), 0);
    freeobject(owner);
}

// Threads set, move and unset their own clocks while the main thread
// polls: every clock fires at most once per setting, never while unset,
// and the list ends empty.
TEST_F(ClockTest, ConcurrentSettersAndAPoller) {
    constexpr int kThreads = 4, kPerThread = 64, kRounds = 200;
    struct Counted {
        std::atomic<int> fired{0};
        std::atomic<int> set{0};
        qorclock *clock = nullptr;
    };
    static std::vector<Counted> counted(kThreads * kPerThread);
    for (Counted &c : counted) {
        c.fired = 0;
        c.set = 0;
        c.clock = clock_new(&c, [](void *p) { ++static_cast<Counted *>(p)->fired; });
    }
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            for (int r = 0; r < kRounds; ++r)
                for (int i = 0; i < kPerThread; ++i) {
                    Counted &c = counted[t * kPerThread + i];
                    if (rng() % 3 == 0) {
                        clock_unset(c.clock);
                    } else {
                        ++c.set;
                        clock_fdelay(c.clock, static_cast<double>(rng() % 4));
                    }
                }
            --running;
        });
    while (running > 0) {
        advance(1);
        sched_poll(1);
    }
    for (std::thread &th : threads)
        th.join();
    advance(10);
    sched_poll(1);
    EXPECT_EQ(qor::test::global_clock_count(), 0);
    for (Counted &c : counted) {
        EXPECT_LE(c.fired.load(), c.set.load());
        clock_free(c.clock);
    }
}

} // namespace
