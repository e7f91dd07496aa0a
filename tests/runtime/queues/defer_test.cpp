// Deferred calls, scheduled calls and scheduled queues: when they run,
// what they receive, and that their owner's free withdraws them without
// anything reading the freed owner.
#include "tests/runtime/runtime_fixture.h"
#include "support/post_capture.h"
#include "qor/atom.h"
#include "qor/defer.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::RuntimeTest;
using qor::test::RuntimeWorld;

// Each run appends "<selector>(<longs>)" to the log.
std::vector<std::string> g_log;

// Reads each argument as a long, so the values 1 and 2 under the selector "now" give "now(1,2)". A
// null selector is written as "-".
void log_call(void *, symbol *s, short argc, atom *argv) {
    std::string text = s ? s->name : "-";
    text += "(";
    for (short i = 0; i < argc; ++i)
        text += (i ? "," : "") + std::to_string(atom_getlong(argv + i));
    g_log.push_back(text + ")");
}

// Writes into the owner, so a call that outlived its owner would touch freed memory and not merely
// miscount.
void count_for_owner(void *owner, symbol *, short, atom *) {
    ++static_cast<RuntimeTest::Owner *>(owner)->calls;
}

class DeferTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The log is a global shared by all the tests here, and leftover entries would break the
        // exact comparisons.
        g_log.clear();
    }
};

TEST_F(DeferTest, OnTheMainThreadDeferRunsAtOnceAndDeferLowAtTheNextPass) {
    atom args[2];
    atom_setlong(args, 1);
    atom_setlong(args + 1, 2);
    // The null result means nothing is left waiting, because the call has already run; defer_low
    // below returns a non-null element for its pending call.
    EXPECT_EQ(defer(nullptr, log_call, gensym("now"), 2, args), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"now(1,2)"}));
    EXPECT_NE(defer_low(nullptr, log_call, gensym("low"), 2, args), nullptr);
    atom_setlong(args, 9); // the call holds its own copy
    defer_medium(nullptr, log_call, gensym("medium"), 0, nullptr);
    // The second entry is "medium()": on the main thread defer_medium also runs at once and so
    // overtakes the earlier defer_low.
    EXPECT_EQ(g_log.size(), 2u);
    sched_dequeue();
    EXPECT_EQ(g_log, (std::vector<std::string>{"now(1,2)", "medium()", "low(1,2)"}));
}

TEST_F(DeferTest, DeferFrontRunsFirst) {
    defer_low(nullptr, log_call, gensym("a"), 0, nullptr);
    defer_low(nullptr, log_call, gensym("b"), 0, nullptr);
    // Each front call goes ahead of what already waits, so the later of the two front calls runs
    // first and the low calls keep their own order behind them.
    defer_front(nullptr, log_call, gensym("c"), 0, nullptr);
    defer_front(nullptr, log_call, gensym("idlepriority"), 0, nullptr);
    sched_dequeue();
    EXPECT_EQ(g_log, (std::vector<std::string>{"idlepriority()", "c()", "a()", "b()"}));
}

TEST_F(DeferTest, FromAnotherThreadTheCallWaitsForTheMainThread) {
    std::thread([] {
        atom a;
        atom_setlong(&a, 5);
        defer(nullptr, log_call, gensym("far"), 1, &a);
        post_sym(nullptr, gensym("posted later"));
    }).join();
    // The thread has been joined, so an empty log means the call is waiting, not that it is merely
    // late.
    EXPECT_TRUE(g_log.empty());
    // Capturing starts after the thread has ended, so finding its text shows that the post, too,
    // was held until this pass.
    PostCapture cap;
    sched_dequeue();
    EXPECT_EQ(g_log, (std::vector<std::string>{"far(5)"}));
    EXPECT_TRUE(cap.contains("posted later", POST_KIND_POST));
}

TEST_F(DeferTest, FreeingTheOwnerWithdrawsItsDeferredCalls) {
    Owner *owner = new_owner(), *other = new_owner();
    // The owner gets calls at the low, front and system low levels, so its free has to withdraw
    // from both queues drained below, while the calls of the other owner stay.
    defer_low(owner, count_for_owner, nullptr, 0, nullptr);
    defer_front(owner, count_for_owner, gensym("idlepriority"), 0, nullptr);
    defer_sys_low(owner, count_for_owner, nullptr, 0, nullptr);
    defer_low(other, count_for_owner, nullptr, 0, nullptr);
    defer_sys_low(other, count_for_owner, nullptr, 0, nullptr);
    freeobject(owner);
    // Under the address sanitizer, any call that looked at its freed owner
    // would stop the test here.
    sched_dequeue();
    // Calls made with defer_sys_low are run by this function, not by sched_dequeue, so both are
    // needed to reach the count of 2.
    sysqelem_dequeue();
    EXPECT_EQ(other->calls, 2);
    freeobject(other);
}

TEST_F(DeferTest, AnOwnerThatIsNotAnObjectIsSkippedAndNullRuns) {
    // Four zeroed words are readable memory with no object in it, so the call is dropped because
    // of what the owner is, not because of a bad address.
    struct NotAnObject {
        void *words[4];
    } plain{};
    defer_low(&plain, log_call, gensym("plain"), 0, nullptr);
    defer_low(nullptr, log_call, gensym("null"), 0, nullptr);
    defer_sys_low(nullptr, log_call, gensym("redraw"), 0, nullptr);
    sched_dequeue();
    // "redraw" is still missing here because it waits for sysqelem_dequeue.
    EXPECT_EQ(g_log, (std::vector<std::string>{"null()"}));
    sysqelem_dequeue();
    EXPECT_EQ(g_log, (std::vector<std::string>{"null()", "redraw()"}));
}

TEST_F(DeferTest, ScheduledCallsFireOnceAtTheirTime) {
    atom a;
    atom_setlong(&a, 3);
    schedule_delay(nullptr, log_call, -1, gensym("minus"), 1, &a);
    schedule_delay(nullptr, log_call, 10, gensym("ten"), 0, nullptr);
    schedule_fdelay(nullptr, log_call, gensym("five"), 0, nullptr, 5.5);
    // The cast drops any fraction of t0, so the call is due no later than the poll at t0 + 20.
    schedule(nullptr, log_call, static_cast<qlong>(t0) + 20, gensym("at20"), 0, nullptr);
    schedulef(nullptr, log_call, gensym("at15"), 0, nullptr, t0 + 15);
    schedulef(nullptr, log_call, gensym("past"), 0, nullptr, t0 - 100);
    poll_at(t0);
    // Both calls are overdue at the first poll and run in the order they were scheduled; by
    // lateness, "past" at t0 - 100 would have come first.
    EXPECT_EQ(g_log, (std::vector<std::string>{"minus(3)", "past()"}));
    poll_at(t0 + 20);
    // A single poll runs everything due by then in order of time, 5.5, 10, 15 and 20, although
    // "ten" was scheduled before "five".
    EXPECT_EQ(g_log, (std::vector<std::string>{"minus(3)", "past()", "five()", "ten()", "at15()",
                                               "at20()"}));
    poll_at(t0 + 100);
    // The count stays at 6, so no call repeats.
    EXPECT_EQ(g_log.size(), 6u);
}

TEST_F(DeferTest, ScheduleDeferHandsTheCallToTheMainThread) {
    // The delay is the third argument here but the last one in schedule_fdefer.
    schedule_defer(nullptr, log_call, 2, gensym("main"), 0, nullptr);
    schedule_fdefer(nullptr, log_call, gensym("main2"), 0, nullptr, 2);
    poll_at(t0 + 2);
    // The poll ran on the main thread, so defer ran the call at once.
    EXPECT_EQ(g_log, (std::vector<std::string>{"main()", "main2()"}));
    schedule_defer(nullptr, log_call, 1, gensym("timer"), 0, nullptr);
    advance(1);
    // The timer fires on this other thread, where the deferred call cannot run at once and is
    // queued for the main thread instead.
    std::thread([] { sched_poll(0); }).join();
    EXPECT_TRUE(g_log.size() == 2u) << "from another thread it waits for a pass";
    sched_dequeue();
    EXPECT_EQ(g_log.back(), "timer()");
}

TEST_F(DeferTest, FreeingTheOwnerWithdrawsItsScheduledCalls) {
    Owner *owner = new_owner(), *other = new_owner();
    schedule_delay(owner, count_for_owner, 5, nullptr, 0, nullptr);
    schedule_defer(owner, count_for_owner, 5, nullptr, 0, nullptr);
    schedule_delay(other, count_for_owner, 5, nullptr, 0, nullptr);
    freeobject(owner);
    // Counted before the poll: both of the freed owner's timers are already gone, and the one left
    // belongs to the other owner.
    EXPECT_EQ(qor::test::global_clock_count(), 1);
    poll_at(t0 + 5);
    EXPECT_EQ(other->calls, 1);
    freeobject(other);
}

// Serves as the queue's owner and records what is delivered. Its queue member has to be filled in
// after schedule_queue_new returns, so that deliver can push more items from inside a delivery.
struct Delivery {
    std::vector<uintptr_t> items;
    void *queue = nullptr;
    uintptr_t refill_until = 0; // items up to this one push item + 32
};

void deliver(void *owner, void *item) {
    auto *d = static_cast<Delivery *>(owner);
    // The items are small integers carried in the pointer and are never dereferenced.
    auto n = reinterpret_cast<uintptr_t>(item);
    d->items.push_back(n);
    // Item 1 pushes 33 and item 8 pushes 40. These pushes find room in a queue that began full
    // because an item's slot is released before its delivery.
    if (n <= d->refill_until)
        schedule_queue(d->queue, reinterpret_cast<void *>(n + 32));
}

TEST_F(DeferTest, AScheduledQueueDeliversInBatchesAndStrandsNothing) {
    Delivery got;
    void *q = got.queue = schedule_queue_new(&got, deliver);
    ASSERT_NE(q, nullptr);
    for (uintptr_t i = 1; i <= 32; ++i)
        ASSERT_EQ(schedule_queue(q, reinterpret_cast<void *>(i)), 0);
    EXPECT_EQ(schedule_queue(q, reinterpret_cast<void *>(uintptr_t{99})), -1) << "full";
    // While the first firing runs, 8 more arrive: 40 in all.
    got.refill_until = 8;
    qlong old = 0;
    // The old limit is saved because this setting reaches beyond the queue under test; without the
    // limit, one poll could run both firings and hide the batch size.
    sched_setpollthrottle(1, &old); // one firing per poll
    poll_at(t0);
    EXPECT_EQ(got.items.size(), 32u) << "one firing delivers 32";
    // Nothing was pushed between the two polls, so the queue itself must have arranged the firing
    // for the last 8.
    poll_at(t0 + 1);
    EXPECT_EQ(got.items.size(), 40u) << "the rest come with the next firing, unasked";
    sched_setpollthrottle(old, nullptr);
    for (uintptr_t i = 0; i < got.items.size(); ++i)
        EXPECT_EQ(got.items[i], i + 1);
    // What is still queued when the queue is freed is delivered, not lost.
    got.refill_until = 0;
    for (uintptr_t i = 41; i <= 46; ++i)
        schedule_queue(q, reinterpret_cast<void *>(i));
    // No poll takes place after these six pushes, so the free itself delivers them, bringing 40 to
    // 46.
    schedule_queue_free(q);
    EXPECT_EQ(got.items.size(), 46u);
    EXPECT_EQ(qor::test::global_clock_count(), 0);
}

TEST_F(DeferTest, ScheduledQueueBeyondOneFiring) {
    Delivery got;
    void *q = schedule_queue_new(&got, deliver);
    // 40 items pushed from a producer thread; one poll of the default
    // throttle delivers all of them in two firings.
    std::thread([&] {
        // Thirty-two items are exactly what the queue holds, so none is refused. The join before
        // the poll means the whole batch is waiting when the queue fires.
        for (uintptr_t i = 1; i <= 32; ++i)
            schedule_queue(q, reinterpret_cast<void *>(i));
    }).join();
    poll_at(t0);
    ASSERT_EQ(got.items.size(), 32u);
    // A second batch after the queue has run empty shows that a push sets it going again; items 33
    // to 64 bring the total to 64.
    std::thread([&] {
        for (uintptr_t i = 33; i <= 64; ++i)
            schedule_queue(q, reinterpret_cast<void *>(i));
    }).join();
    poll_at(t0 + 1);
    EXPECT_EQ(got.items.size(), 64u);
    schedule_queue_free(q);
}

} // namespace
