// Queue elements: setting once, the front, withdrawing, the pass and its
// throttle, the disabled queue, statistics, the purge with the owner, the
// redraw queue, and setting from other threads while passes run.
#include "tests/runtime/runtime_fixture.h"
#include "runtime/queues/qelem_record.h"
#include "qor/message.h"
#include "qor/qelem.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::RuntimeTest;
using qor::test::RuntimeWorld;

// The Named callbacks append their letter here, so the string shows both which elements ran and in
// what order. It outlives a single test, hence the clear in SetUp.
std::string g_ran;

// The address of a Named is the argument its callbacks get, so a record must stay where it is for
// as long as its elements exist.
struct Named {
    char name;
    qelem *q = nullptr;
    object *redraw = nullptr;
};

void run_named(void *p) { g_ran += static_cast<Named *>(p)->name; }
void run_redraw(void *p, void *) { g_ran += static_cast<Named *>(p)->name; }

class QelemTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        g_ran.clear();
    }
    void TearDown() override {
        // Elements are freed while their records are still alive, since each callback argument
        // points into named_.
        for (auto &n : named_) {
            qelem_free(n->q);
            if (n->redraw)
                freeobject(n->redraw);
        }
        RuntimeTest::TearDown();
    }
    // Each record sits behind a unique_ptr, so growth of the vector moves only pointers; the
    // returned reference and the address given to qelem_new stay valid through later calls.
    Named &make(char name) {
        named_.push_back(std::make_unique<Named>());
        Named &n = *named_.back();
        n.name = name;
        n.q = qelem_new(&n, run_named);
        return n;
    }
    // The record carries two elements, the ordinary one from make and a redraw one, and both
    // append the same letter. A test of the redraw queue must therefore set only n.redraw.
    Named &make_redraw(char name) {
        Named &n = make(name);
        n.redraw = sysqelem_new(&n, run_redraw, nullptr, nullptr);
        return n;
    }
    std::vector<std::unique_ptr<Named>> named_;
};

TEST_F(QelemTest, SettingQueuesOnceAndAsksForOnePass) {
    Named &a = make('a'), &b = make('b');
    qelem_set(a.q);
    EXPECT_EQ(RuntimeWorld::queue_requests, 1);
    qelem_set(b.q);
    qelem_set(a.q);
    EXPECT_EQ(RuntimeWorld::queue_requests, 1) << "only an empty queue asks";
    sched_dequeue();
    EXPECT_EQ(g_ran, "ab") << "a set element stays where it was";
    // The first pass emptied the queue, so a second one must add nothing.
    sched_dequeue();
    EXPECT_EQ(g_ran, "ab");
}

TEST_F(QelemTest, FrontUnsetAndTheTail) {
    Named &a = make('a'), &b = make('b'), &c = make('c'), &d = make('d');
    qelem_set(a.q);
    qelem_set(b.q);
    qelem_set(c.q);
    qelem_front(c.q); // the last one: the tail must move back to b
    qelem_set(d.q);   // lands behind b
    // The order goes from a b c to c a b by the front call, then c a b d; taking out a leaves c b
    // d.
    qelem_unset(a.q);
    qelem_unset(a.q); // harmless
    sched_dequeue();
    EXPECT_EQ(g_ran, "cbd");
    qelem_front(a.q); // unset: front sets it
    qelem_set(b.q);
    sched_dequeue();
    EXPECT_EQ(g_ran, "cbdab");
    // The idle calls feed the same pass: c is queued, d goes ahead of it, c is withdrawn, and only
    // d runs.
    qelem_idleset(c.q);
    qelem_idlefront(d.q);
    qelem_idleunset(c.q);
    sched_dequeue();
    EXPECT_EQ(g_ran, "cbdabd");
}

TEST_F(QelemTest, APassRunsAtMostTheThrottleOfWhatWasThere) {
    std::vector<Named *> many;
    // 150 elements against a throttle of 100 take two passes, 100 and then 50.
    for (int i = 0; i < 150; ++i)
        many.push_back(&make('x'));
    for (Named *n : many)
        qelem_set(n->q);
    // Filling the queue has already raised a request; from zero, the expected 1 can only come from
    // the pass itself.
    RuntimeWorld::queue_requests = 0;
    sched_dequeue();
    EXPECT_EQ(g_ran.size(), 100u);
    EXPECT_EQ(RuntimeWorld::queue_requests, 1) << "work remains: another pass";
    // The idle call answers 0 while 50 elements are still queued and 1 once the second pass has
    // emptied the queue.
    EXPECT_EQ(sched_idledequeue(), 0);
    sched_dequeue();
    EXPECT_EQ(g_ran.size(), 150u);
    EXPECT_EQ(sched_idledequeue(), 1);
    // Elements set while a pass runs wait for the next one.
    static Named *chain[3];
    // The callback below has no captures, and such a lambda can name a static local but not an
    // automatic one, so chain is static.
    for (int i = 0; i < 3; ++i) {
        chain[i] = &make(static_cast<char>('1' + i));
        // The element from make calls run_named; it is freed before being replaced, so TearDown
        // still finds exactly one element per record.
        qelem_free(chain[i]->q);
        chain[i]->q = qelem_new(chain[i], [](void *p) {
            auto *n = static_cast<Named *>(p);
            g_ran += n->name;
            // The name doubles as the index of the next link: '1' - '0' is 1, so chain[0] sets
            // chain[1], and '3' ends the chain.
            if (n->name < '3')
                qelem_set(chain[n->name - '0']->q);
        });
    }
    g_ran.clear();
    qelem_set(chain[0]->q);
    sched_dequeue();
    EXPECT_EQ(g_ran, "1");
    sched_dequeue();
    sched_dequeue();
    EXPECT_EQ(g_ran, "123");
}

TEST_F(QelemTest, AThrottleOfZeroAndADisabledQueueRunNothingButAskAgain) {
    Named &a = make('a');
    qelem_set(a.q);
    qlong old = 0;
    // With a throttle of zero the pass runs nothing, yet a is still queued, so the request count
    // goes from 0 to 1. The former throttle comes back in old.
    sched_setqueuethrottle(0, &old);
    RuntimeWorld::queue_requests = 0;
    sched_dequeue();
    EXPECT_EQ(g_ran, "");
    EXPECT_EQ(RuntimeWorld::queue_requests, 1);
    sched_setqueuethrottle(old, nullptr);
    int hook = 0;
    // The call installs the new pointer and returns the one it replaces: null here, &hook when the
    // queue is enabled again.
    EXPECT_EQ(sched_disablequeue(&hook), nullptr);
    const qlong serial = g_qor_serialno;
    sched_dequeue();
    EXPECT_EQ(g_ran, "");
    // One request came from the pass with the zero throttle, the second from the postponed pass.
    EXPECT_EQ(RuntimeWorld::queue_requests, 2);
    EXPECT_EQ(g_qor_serialno, serial) << "a postponed pass is not counted";
    EXPECT_EQ(sched_disablequeue(nullptr), &hook);
    sched_dequeue();
    EXPECT_EQ(g_ran, "a");
    EXPECT_EQ(g_qor_serialno, serial + 1);
}

TEST_F(QelemTest, StatisticsCountSetsAndRedundantSets) {
    Named &a = make('a');
    qor::QelemStats *stats = qor::qelem_stats_attach(a.q);
    ASSERT_NE(stats, nullptr);
    qelem_set(a.q);
    qelem_set(a.q);
    sched_dequeue();
    advance(5);
    qelem_set(a.q);
    sched_dequeue();
    // The second set finds a already queued and counts as redundant; the third follows a run and
    // counts as a set. The 5 advanced between the two counted sets make up totalBetween.
    EXPECT_EQ(stats->sets, 2);
    EXPECT_EQ(stats->redundant, 1);
    EXPECT_EQ(stats->totalBetween, 5.0);
}

TEST_F(QelemTest, FreeingTheOwnerWithdrawsItsElements) {
    Owner *owner = new_owner();
    qelem *mine = qelem_new(owner, count_call);
    qelem *other = qelem_new(owner, count_call);
    Named &bystander = make('b');
    // Both elements have the owner as callback argument, but only this one is tied to it and set.
    // Left in the queue, it would call count_call with a freed object.
    qelem_setowner(mine, &owner->ob);
    qelem_set(mine);
    qelem_set(bystander.q);
    freeobject(owner);
    sched_dequeue();
    EXPECT_EQ(g_ran, "b");
    // Freeing the owner only withdraws the element; the element itself must still be freed by
    // whoever made it.
    qelem_free(mine);
    qelem_free(other);
}

TEST_F(QelemTest, TheRedrawQueue) {
    Named &a = make_redraw('a'), &b = make_redraw('b'), &c = make_redraw('c');
    sysqelem_set(a.redraw);
    EXPECT_EQ(RuntimeWorld::redraw_requests, 1);
    sysqelem_set(b.redraw);
    sysqelem_set(a.redraw);
    sysqelem_set(c.redraw);
    EXPECT_EQ(RuntimeWorld::redraw_requests, 1);
    // Unset answers 1 if it took the element out and 0 if there was nothing to take out.
    EXPECT_EQ(sysqelem_unset(c.redraw), 1);
    EXPECT_EQ(sysqelem_unset(c.redraw), 0);
    qlong old = 0;
    sysqelem_setthrottle(1, &old);
    EXPECT_EQ(old, 1000);
    sysqelem_dequeue();
    EXPECT_EQ(g_ran, "a");
    EXPECT_EQ(RuntimeWorld::redraw_requests, 2) << "b remains";
    sysqelem_setthrottle(old, nullptr);
    // A negative refresh period skips passes that come too soon.
    const double rate = g_qor_flushrate;
    g_qor_flushrate = -10;
    sysqelem_dequeue();
    EXPECT_EQ(g_ran, "a");
    EXPECT_EQ(RuntimeWorld::redraw_requests, 3);
    // 11 lies beyond the period of 10, so the pass that was skipped above now runs b.
    advance(11);
    sysqelem_dequeue();
    EXPECT_EQ(g_ran, "ab");
    // The rate must be back before c is set: the next pass follows with no advance in between and
    // would be skipped.
    g_qor_flushrate = rate;
    // The element's messages, as they are sent by name.
    object_method(c.redraw, gensym("set"));
    sysqelem_dequeue();
    EXPECT_EQ(g_ran, "abc");
}

TEST_F(QelemTest, FreeingTheOwnerWithdrawsItsRedrawElements) {
    Owner *owner = new_owner();
    Named &a = make_redraw('a'), &b = make_redraw('b');
    sysqelem_setowner(a.redraw, &owner->ob);
    sysqelem_set(a.redraw);
    sysqelem_set(b.redraw);
    freeobject(owner);
    sysqelem_dequeue();
    EXPECT_EQ(g_ran, "b");
}

// Threads set their own elements over and over while the main thread runs
// passes: every element runs at least once after its last set, and no
// element is ever run twice for one set.
TEST_F(QelemTest, SettersOnOtherThreadsWhilePassesRun) {
    constexpr int kThreads = 4, kPer = 32, kRounds = 300;
    struct Counter {
        std::atomic<int> sets{0};
        std::atomic<int> runs{0};
        qelem *q = nullptr;
    };
    // The vector gets its full size at once, because atomics can be neither copied nor moved; the
    // addresses handed to qelem_new stay fixed too.
    static std::vector<Counter> counters(kThreads * kPer);
    for (Counter &c : counters) {
        c.sets = 0;
        c.runs = 0;
        c.q = qelem_new(&c, [](void *p) { ++static_cast<Counter *>(p)->runs; });
    }
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r)
                for (int i = 0; i < kPer; ++i) {
                    // Each thread works on its own block of 32 counters, so no element is set by
                    // two threads.
                    Counter &c = counters[t * kPer + i];
                    ++c.sets;
                    if (r % 7 == 3)
                        qelem_front(c.q);
                    else
                        qelem_set(c.q);
                    // The last round that withdraws is 291; round 299 leaves 2 here, so the final
                    // set of each element stands and at least one run is certain.
                    if (r % 11 == 5)
                        qelem_unset(c.q);
                }
            --running;
        });
    while (running > 0)
        sched_dequeue();
    for (std::thread &th : threads)
        th.join();
    // Once the threads are joined no further set can come, and this runs whatever the last pass
    // left queued.
    qor::test::drain_queues();
    for (Counter &c : counters) {
        EXPECT_GE(c.runs.load(), 1);
        // Sets that were redundant or withdrawn are counted as well, so 300 is an upper bound for
        // the runs, not the expected number.
        EXPECT_LE(c.runs.load(), c.sets.load());
        qelem_free(c.q);
    }
}

} // namespace
