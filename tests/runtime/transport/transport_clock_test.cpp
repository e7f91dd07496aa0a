// Transport clocks: regular clocks fired in tick order within the
// tolerance, each inside a transport context that shows its own tick, the
// limit of one firing and what is due beyond it, seeks from a task and
// with quanta, permanent clocks fired whenever the position passes them,
// event lists, unsetting and freeing, and the dump.
#include "tests/runtime/transport/transport_fixture.h"
#include "support/post_capture.h"
#include "qor/eventcontext.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TransportTest;

// What each task saw: the owner's mark, the position, the scheduler time
// and whether it ran inside a transport context for the test transport.
struct Seen {
    int mark;
    double ticks;
    // Taken from clock_returntime during the run, so clocks fired together show equal times even
    // when their ticks differ.
    double time;
    bool incontext;
};

// Clocks come from make(), which gives each one an owner carrying a mark. When a clock fires, the
// shared task appends a Seen entry to the test found through that owner, so a test compares
// marks() with the order it expects. The fixture keeps every clock and owner made this way and
// frees them itself.
class TransportClockTest : public TransportTest {
public:
    itm *transport() const { return t; }

protected:
    struct Owner {
        // Must come first, because task() receives the owner as a plain object and casts the same
        // address to Owner.
        object ob;
        TransportClockTest *test;
        int mark;
    };

    void SetUp() override {
        TransportTest::SetUp();
        current = this;
    }
    void TearDown() override {
        // Clocks are freed before the owners they point to, and both before the base class takes
        // down the transport.
        for (itmclock *c : clocks_)
            object_free(c);
        for (Owner *o : owners_)
            object_free(o);
        TransportTest::TearDown();
    }

    static void task(object *o) {
        auto *owner = reinterpret_cast<Owner *>(o);
        TransportClockTest *x = owner->test;
        eventcontext *c = eventcontext_get();
        x->seen.push_back({owner->mark, itm_getticks(x->t), clock_returntime(),
                           c && c->kind == EVENTCONTEXT_TRANSPORT && c->object == x->t});
        // Called after the entry is stored, so a callback that seeks cannot change the position
        // recorded for its own run.
        if (x->on_task)
            x->on_task(x, owner->mark);
    }

    itmclock *make(int mark, qlong permanent = 0) {
        // The class is registered once per process and shared by the tests, because the name is
        // fixed. The dump test relies on that name in its expected lines.
        static qorclass *k = [] {
            qorclass *c = class_new("itm_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
            class_register(gensym("nobox"), c);
            return c;
        }();
        auto *o = static_cast<Owner *>(object_alloc(k));
        o->test = this;
        o->mark = mark;
        owners_.push_back(o);
        itmclock *c = itmclock_new(&o->ob, nullptr, task, nullptr, permanent);
        clocks_.push_back(c);
        return c;
    }
    std::vector<int> marks() const {
        std::vector<int> m;
        for (const Seen &s : seen)
            m.push_back(s.mark);
        return m;
    }

    static inline TransportClockTest *current = nullptr;
    std::vector<Seen> seen;
    // A plain function pointer, so a lambda given here cannot capture. It gets the running test as
    // its first argument instead, and transport() is public for its use.
    void (*on_task)(TransportClockTest *, int) = nullptr;

private:
    std::vector<itmclock *> clocks_;
    std::vector<Owner *> owners_;
};

TEST_F(TransportClockTest, RegularClocksFireInTickOrderEachSeeingItsOwnTick) {
    start();
    double t1 = logical_now();
    itmclock_set(make(1), t, nullptr, 480);
    itmclock_set(make(2), t, nullptr, 240);
    itmclock_set(make(3), t, nullptr, 240);
    itmclock_set(make(4), t, nullptr, 960);
    itmclock_set(make(5), t, nullptr, 483); // within 3 ticks: the same firing as 480
    itmclock_set(make(6), t, nullptr, 483.5);
    // 1100 ms at 0.96 ticks per ms reaches tick 1056, beyond the last clock at 960. Clocks 2 and 3
    // share tick 240 and must keep the order they were set in.
    run_steps(1100);
    ASSERT_EQ(marks(), (std::vector<int>{2, 3, 1, 5, 6, 4}));
    const double ticks[] = {240, 240, 480, 483, 483.5, 960};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_DOUBLE_EQ(seen[i].ticks, ticks[i]) << "clock " << seen[i].mark;
        EXPECT_TRUE(seen[i].incontext) << "clock " << seen[i].mark;
    }
    EXPECT_DOUBLE_EQ(seen[2].time, t1 + 500);
    EXPECT_DOUBLE_EQ(seen[3].time, seen[2].time) << "3 ticks ahead runs in the same firing";
    EXPECT_GT(seen[4].time, seen[3].time) << "3.5 ticks ahead waits for a firing of its own";
    EXPECT_EQ(linklist_getsize(t->regular), 0);
    EXPECT_DOUBLE_EQ(itm_getticks(t), 1056) << "the logical ticks are gone after the firing";
}

TEST_F(TransportClockTest, NothingFiresWhileStoppedAndUnsetOrFreedClocksNeverFire) {
    itmclock *a = make(1);
    itmclock *b = make(2);
    itmclock_set(a, t, nullptr, 10);
    itmclock_set(b, t, nullptr, 20);
    run_for(500);
    EXPECT_TRUE(seen.empty());
    itmclock_unset(a);
    itmclock_unset(a); // twice: left alone
    EXPECT_EQ(linklist_getsize(t->regular), 1);
    start();
    run_for(500);
    EXPECT_EQ(marks(), (std::vector<int>{2}));
    itmclock *p = make(3, 1);
    itmclock_set(p, t, nullptr, 1000);
    // A regular clock at the same tick as the unset permanent one acts as a witness: its run shows
    // that tick 1000 was passed, so the missing 3 is due to the unset.
    itmclock_set(make(4), t, nullptr, 1000);
    EXPECT_EQ(linklist_getsize(t->permanent), 1);
    itmclock_unset(p);
    EXPECT_EQ(linklist_getsize(t->permanent), 0);
    run_for(1000);
    EXPECT_EQ(marks(), (std::vector<int>{2, 4}));
}

TEST_F(TransportClockTest, OneFiringRunsAtMostTheLimitAndComesBackAtOnceForTheRest) {
    start();
    for (int i = 0; i < 700; ++i)
        itmclock_set(make(i), t, nullptr, 0);
    // Called directly rather than through the scheduler, so the count below belongs to exactly one
    // firing. Tick 0 is already due at the start position, which makes all 700 clocks ready.
    qor::itm_tick(t);
    EXPECT_EQ(seen.size(), 300u);
    EXPECT_EQ(clock_isset_nolock(t->regularclock), 1)
        << "due clocks remain: the regular clock is set again without waiting for an install";
    // Two more firings finish the job, 300 and then 100. The bound of 10 makes a clock that is not
    // set again show up as a failed size check and not as an endless loop.
    for (int i = 0; i < 10 && seen.size() < 700; ++i)
        sched_poll(1); // the same time: no install, seek or tempo change between
    ASSERT_EQ(seen.size(), 700u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(seen[size_t(i)].mark, i) << "equal ticks keep their install order";
}

TEST_F(TransportClockTest, ATaskThatSeeksStopsTheFiringAfterItsOwnClock) {
    start();
    on_task = [](TransportClockTest *x, int mark) {
        // Limited to the first clock, since the second also runs this callback and must not seek
        // again.
        if (mark == 1)
            itm_seek(x->transport(), 0, 2000);
    };
    itmclock_set(make(1), t, nullptr, 0);
    itmclock *b = make(2);
    itmclock_set(b, t, nullptr, 0);
    qor::itm_tick(t);
    // The second clock was due in the same firing, but the seek moved it to 2000, so it has to
    // wait for the next one.
    EXPECT_EQ(marks(), (std::vector<int>{1}));
    EXPECT_EQ(b->tick, 2000) << "the seek moved it with the position";
    sched_poll(1);
    EXPECT_EQ(marks(), (std::vector<int>{1, 2})) << "the seek set the regular clock for it";
}

TEST_F(TransportClockTest, SeekMovesRegularClocksByOffsetOrQuantum) {
    itmclock *plain = make(1);
    itmclock *behind = make(2);
    itmclock *quantised = make(3);
    itmclock *near = make(4);
    itmclock_set(plain, t, nullptr, 100);
    itmclock_set(behind, t, nullptr, 0);
    itmclock_delay(quantised, t, nullptr, 500, 480);
    itmclock_delay(near, t, nullptr, 998, 480);
    // The old position is 50 and the new one 1000, so plain keeps its distance: 100 - 50 + 1000 =
    // 1050. The same sum would leave behind at 950, under the position, so it is put at 1000. For
    // quantised, 960 is already past and 1440 is the next grid line.
    itm_seek(t, 50, 1000);
    EXPECT_EQ(plain->tick, 1050);
    EXPECT_EQ(behind->tick, 1000) << "installed while stopped: not left behind";
    EXPECT_EQ(quantised->tick, 1440) << "the next multiple of the quantum";
    EXPECT_EQ(near->tick, 998) << "up to 3 ticks before the position keeps its tick";
    // The seek changes the order of the ticks, so the list has to be sorted again: 998, 1000,
    // 1050, 1440. Equal ticks count as ordered.
    EXPECT_TRUE(linklist_issorted(t->regular, [](void *a, void *b) -> qlong {
        return static_cast<itmclock *>(a)->tick <= static_cast<itmclock *>(b)->tick;
    }));
}

TEST_F(TransportClockTest, PermanentClocksFireEachTimeThePositionPassesThem) {
    start();
    itmclock_set(make(1, 1), t, nullptr, 480);
    itmclock_set(make(2, 1), t, nullptr, 240);
    run_steps(1000);
    EXPECT_EQ(marks(), (std::vector<int>{2, 1}));
    EXPECT_EQ(linklist_getsize(t->permanent), 2) << "permanent clocks stay";
    for (const Seen &s : seen)
        EXPECT_TRUE(s.incontext);
    // Going back to 0 puts both clocks ahead of the position once more. Unlike regular clocks they
    // were not taken off their list by firing.
    itm_seek(t, itm_getticks(t), 0);
    run_steps(1000);
    EXPECT_EQ(marks(), (std::vector<int>{2, 1, 2, 1})) << "again after a seek back";
    itm_pause(t);
    itm_seek(t, itm_getticks(t), 0);
    run_steps(1000);
    EXPECT_EQ(seen.size(), 4u) << "the permanent clock stays set but does nothing while stopped";
}

TEST_F(TransportClockTest, APermanentClockRunsOncePerWindow) {
    start();
    itmclock_set(make(1, 1), t, nullptr, 480);
    run_steps(500);
    ASSERT_EQ(marks(), (std::vector<int>{1}));
    run_for(1);
    // Arranged by hand so that itm_permtick can run a second time without the scheduler. The extra
    // millisecond has moved the position just past 480, and a clock handled again would add a
    // second mark.
    t->scheduledperm = -1;
    qor::itm_permtick(t); // a later run whose window starts above the clock
    EXPECT_EQ(marks(), (std::vector<int>{1}));
}

TEST_F(TransportClockTest, EventListsHoldClocksThatNeverRunAndTheDumpListsThem) {
    start();
    itmclock *named = make(1, 1);
    itmclock_set(named, t, gensym("verse"), 100);
    itmclock_set(make(2), t, nullptr, 480);
    // Has neither owner nor task. It shows how the dump prints a clock without an owner, and its
    // tick of 240 is passed later without anything being run.
    itmclock *orphan = itmclock_new(nullptr, nullptr, nullptr, nullptr, 0);
    itmclock_set(orphan, t, nullptr, 240);
    ASSERT_NE(orphan, nullptr);
    qlong count = 0;
    symbol **names = nullptr;
    itm_geteventlistnames(t, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], gensym("verse"));
    sysmem_freeptr(names);
    EXPECT_EQ(itm_switcheventlist(t, gensym("verse")), qor::itm_getlistforeventlist(t, gensym("verse"), 0));
    EXPECT_EQ(t->eventlistseek, 1);
    PostCapture posted;
    itm_dump(t);
    std::string n = name_->name;
    std::vector<std::string> lines;
    for (const auto &l : posted.lines())
        lines.push_back(l.text);
    // Within a list the dump follows tick order, so 240 comes before 480 although it was set
    // later. The permanent list prints just its heading, because the one permanent clock sits in
    // "verse".
    EXPECT_EQ(lines, (std::vector<std::string>{n + " regular list:", "<no owner> 240.00",
                                               "itm_test_owner 480.00", n + " permanent list:",
                                               n + " current eventlist:", "itm_test_owner 100.00"}));
    run_for(1000);
    EXPECT_EQ(marks(), (std::vector<int>{2})) << "named lists are never executed";
    EXPECT_EQ(itm_switcheventlist(t, gensym("chorus")), nullptr);
    EXPECT_EQ(t->currentlist, nullptr);
    // Makes "verse" current again, so that deleting it also tests the fallback of the current list
    // to the permanent one.
    itm_switcheventlist(t, gensym("verse"));
    itm_deleteeventlist(t, gensym("verse"));
    EXPECT_EQ(t->currentlist, t->permanent);
    EXPECT_EQ(named->transport, nullptr);
    itmclock_unset(named); // its list is gone: left alone
    // Made without make(), so TearDown does not know it and it has to be freed here.
    object_free(orphan);
}

TEST_F(TransportClockTest, MovingAPermanentClockBetweenListsTakesItOutOfTheFirst) {
    itmclock *c = make(1, 1);
    itmclock_set(c, t, nullptr, 100);
    // There is no unset in between: setting a clock that is already installed must itself remove
    // it from its old list, or it would sit in two at once.
    itmclock_set(c, t, gensym("bridge"), 100);
    EXPECT_EQ(linklist_getsize(t->permanent), 0);
    EXPECT_EQ(linklist_getsize(qor::itm_getlistforeventlist(t, gensym("bridge"), 0)), 1);
    itmclock_set(c, t, nullptr, 50);
    EXPECT_EQ(linklist_getsize(t->permanent), 1);
    EXPECT_EQ(linklist_getsize(qor::itm_getlistforeventlist(t, gensym("bridge"), 0)), 0);
}

} // namespace

namespace {

TEST_F(TransportClockTest, ManyInstallsAndUnsetsKeepTheRegularListInOrder) {
    std::vector<itmclock *> all;
    std::vector<int> order; // install serial per clock
    uint32_t x = 12345;
    for (int i = 0; i < 400; ++i) {
        // A generator with a fixed start gives the same ticks on each run, so a failure can be
        // repeated. Unsigned arithmetic wraps by definition, and the upper bits reduced to 0 to 49
        // spread 400 clocks over 50 ticks.
        x = x * 1103515245u + 12345u;
        itmclock *c = make(i);
        itmclock_set(c, t, nullptr, double((x >> 16) % 50)); // many equal ticks
        all.push_back(c);
    }
    for (size_t i = 0; i < all.size(); i += 3)
        itmclock_unset(all[i]);
    // Covers two cases: indices such as 21, unset just before and now installed afresh, and
    // indices such as 7, still listed and moved from their own tick to 25.
    for (size_t i = 0; i < all.size(); i += 7)
        itmclock_set(all[i], t, nullptr, 25); // re-installed: the last of tick 25
    std::vector<itmclock *> listed;
    for (qlong i = 0, n = linklist_getsize(t->regular); i < n; ++i)
        listed.push_back(static_cast<itmclock *>(linklist_getindex(t->regular, i)));
    size_t expected = 0;
    // A clock is listed unless it was unset and not set again. Of 400, 134 are multiples of 3 and
    // 20 of those are also multiples of 7, which leaves 286.
    for (size_t i = 0; i < all.size(); ++i)
        expected += (i % 3 != 0 || i % 7 == 0) ? 1 : 0;
    ASSERT_EQ(listed.size(), expected);
    for (size_t i = 1; i < listed.size(); ++i)
        ASSERT_LE(listed[i - 1]->tick, listed[i]->tick) << "at " << i;
    std::vector<itmclock *> at25;
    for (itmclock *c : listed)
        if (c->tick == 25)
            at25.push_back(c);
    std::vector<itmclock *> reinstalled;
    for (size_t i = 0; i < all.size(); i += 7)
        reinstalled.push_back(all[i]);
    // Must hold before the comparison, which steps back that many places from the end of at25 and
    // would otherwise start before its beginning.
    ASSERT_GE(at25.size(), reinstalled.size());
    EXPECT_TRUE(std::equal(reinstalled.begin(), reinstalled.end(),
                           at25.end() - std::ptrdiff_t(reinstalled.size())))
        << "re-installed clocks follow the ones already at their tick, in install order";
}

TEST_F(TransportClockTest, AFiredClockOutlivesItsTransport) {
    start();
    itmclock *c = make(1);
    itmclock_set(c, t, nullptr, 0);
    qor::itm_tick(t);
    ASSERT_EQ(marks(), (std::vector<int>{1}));
    object_free(t);
    // Cleared so that the base TearDown does not free the transport a second time.
    t = nullptr;
    itmclock_unset(c); // the freed transport is not reached
    EXPECT_EQ(c->transport, nullptr);
}

} // namespace
