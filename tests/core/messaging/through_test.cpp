// Named channels: delivery inside the send on one scheduler, one shared
// copy drained by each other scheduler's clock, the main thread as no
// scheduler, channel lifetime by reference count, and the busy peers lock.
#include "core/messaging/through_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "support/post_capture.h"
#include "tests/core/registry_fixtures.h"
#include "tests/core/wiring_fixtures.h"

#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/systhread.h"
#include "qor/through.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace qor::test;

// Atomic because copies can be released, and so completions run, on the sending thread as well as
// on the test thread. SetUp resets it, so each fixture test counts from zero.
std::atomic<int> completions{0};
// The optional argument points to a plain int, which is not atomic. Pass it only where completions
// cannot run on two threads at once; the threaded test passes null and reads the atomic total
// instead.
void count_completion(void *arg) {
    completions++;
    if (arg)
        ++*static_cast<int *>(arg);
}

// The member initialisers build three schedulers, one receiver for each and one channel before
// SetUp runs. Declaration order matters: through_new reads name, so name has to stay above ch.
class Through : public testing::Test {
protected:
    scheduler *a = scheduler_new();
    scheduler *b = scheduler_new();
    scheduler *c = scheduler_new();
    Receiver *ra = make_receiver(full_receiver_class(), "ra");
    Receiver *rb = make_receiver(full_receiver_class(), "rb");
    Receiver *rc = make_receiver(full_receiver_class(), "rc");
    symbol *name = fresh_sym("through");
    through *ch = through_new(name);

    // A whole copy of the seams, taken before SetUp replaces timer_now, so that TearDown can put
    // back exactly what was there.
    qor::RuntimeSeams saved_seams = qor::runtime_seams();

    void SetUp() override {
        // Scheduler times follow the timer clock; held still, the delays
        // below are exact however slowly the machine runs.
        qor::runtime_seams().timer_now = [] { return 50000.0; };
        wiring_log().clear();
        completions = 0;
        ASSERT_NE(ch, nullptr);
        // The three times differ on purpose. With a at 100, b at 40 lags by 60 and c at 70 lags by
        // 30, and these lags decide when a queued copy falls due.
        scheduler_settime(a, 100);
        scheduler_settime(b, 40);
        scheduler_settime(c, 70);
    }
    void TearDown() override {
        // Every pair is removed whether or not the test connected it. A removal may release copies
        // still queued, which runs their completions, so it comes before the channel, receivers
        // and schedulers go away.
        through_rm(ch, a, ra);
        through_rm(ch, b, rb);
        through_rm(ch, c, rc);
        through_detach(ch);
        for (void *x : {(void *)ra, (void *)rb, (void *)rc})
            object_free(x);
        for (scheduler *s : {a, b, c})
            object_free(s);
        // Put back last. The seams outlive the fixture, and a clock left standing still would
        // carry over into later tests.
        qor::runtime_seams() = saved_seams;
    }
    int completed = 0; // outlives a test body whose copies are released in TearDown

    static double now(scheduler *s) {
        double t = 0;
        scheduler_gettime(s, &t);
        return t;
    }
    // Runs f on a thread that is not the main one and waits for it.
    template <typename F> void off_main(F f) { std::thread(f).join(); }
};

// The send runs off the main thread because the main thread counts as no scheduler. The log is
// read in the same lambda right after the send, with no scheduler run, so the delivery must have
// happened inside the call.
TEST_F(Through, SameSchedulerIsServedInsideTheSendCall) {
    ASSERT_EQ(through_add(ch, a, ra), 0);
    off_main([&] {
        through_scheduler_int(ch, a, nullptr, 0, 7);
        EXPECT_EQ(wiring_log(), std::vector<std::string>{"ra:int 7"});
    });
}

TEST_F(Through, OtherSchedulersShareOneCopyDrainedByTheirClocks) {
    ASSERT_EQ(through_add(ch, a, ra), 0);
    ASSERT_EQ(through_add(ch, b, rb), 0);
    ASSERT_EQ(through_add(ch, c, rc), 0);
    off_main([&] {
        atom args[2];
        atom_setlong(args, 1);
        atom_setsym(args + 1, gensym("two"));
        // The sender's own scheduler is served during this call, while b and c share the one
        // queued copy. The completion has to wait until both have let go of it.
        through_scheduler_sendit_extended(ch, a, nullptr, 0, gensym("go"), 2, args,
                                          count_completion, &completed);
        args[0].a_w.w_long = 99; // the queued copy must not see this
    });
    EXPECT_EQ(wiring_log(), std::vector<std::string>{"ra:go 1 two"});
    EXPECT_EQ(completed, 0) << "two peers still hold the copy";

    // B runs 60 ms behind the sender, C 30 ms: each copy is due that much
    // later on its own scheduler's time.
    const double tb = now(b), tc = now(c);
    // The steps straddle the due times: b lags by 60, so +59 delivers nothing and +61 does; c lags
    // by 30, so +31 is enough. C is run last, which makes its delivery the one that completes the
    // send.
    scheduler_run(b, tb + 59);
    EXPECT_EQ(wiring_log().size(), 1u);
    scheduler_run(b, tb + 61);
    EXPECT_EQ(wiring_log().back(), "rb:go 1 two");
    EXPECT_EQ(completed, 0);
    scheduler_run(c, tc + 31);
    EXPECT_EQ(wiring_log().back(), "rc:go 1 two");
    EXPECT_EQ(completed, 1) << "the completion runs once, after the last delivery";
}

// The test body itself is the main thread, so both receivers are served before the send returns,
// although it names a and neither receiver was added under a.
TEST_F(Through, MainThreadSendsReachEveryReceiverAtOnce) {
    ASSERT_EQ(through_add(ch, nullptr, ra), 0);
    ASSERT_EQ(through_add(ch, b, rb), 0);
    through_scheduler_sendit_extended(ch, a, nullptr, 0, gensym("bang"), 0, nullptr,
                                      count_completion, &completed);
    EXPECT_EQ(wiring_log(), (std::vector<std::string>{"ra:bang", "rb:bang"}));
    EXPECT_EQ(completed, 1);
}

TEST_F(Through, ImmediateOnlySkipsOtherSchedulersAndCompletesAtOnce) {
    ASSERT_EQ(through_add(ch, a, ra), 0);
    ASSERT_EQ(through_add(ch, b, rb), 0);
    off_main([&] {
        through_scheduler_sendit_extended(ch, a, nullptr, THROUGH_FLAG_IMMEDIATE_ONLY,
                                          gensym("bang"), 0, nullptr, count_completion, &completed);
    });
    EXPECT_EQ(completed, 1);
    // A queued copy would fall due on b at 40 + 60 = 100. Running b to 1000 goes well past that,
    // so the single log entry shows that nothing was queued.
    scheduler_run(b, 1000);
    EXPECT_EQ(wiring_log(), std::vector<std::string>{"ra:bang"});
}

// With both schedulers chained to the global one, b no longer counts as a different scheduler: rb
// is served inside the send and b is never run. Both are unchained again before TearDown.
TEST_F(Through, ChainedSchedulersDeliverAtOnce) {
    scheduler_chaintoglobal(a, 1);
    scheduler_chaintoglobal(b, 1);
    ASSERT_EQ(through_add(ch, b, rb), 0);
    off_main([&] { through_scheduler_float(ch, a, nullptr, 0, 0.5); });
    EXPECT_EQ(wiring_log(), std::vector<std::string>{"rb:float 0.5"});
    scheduler_chaintoglobal(a, 0);
    scheduler_chaintoglobal(b, 0);
}

TEST_F(Through, CopyForAPeerThatLostItsReceiversIsReleasedUndelivered) {
    ASSERT_EQ(through_add(ch, b, rb), 0);
    off_main([&] {
        through_scheduler_sendit_extended(ch, a, nullptr, 0, gensym("bang"), 0, nullptr,
                                          count_completion, &completed);
    });
    // Removing the only receiver drops b's peer together with the copy waiting on it. B is never
    // run here, so the completion can come only from this release.
    through_rm(ch, b, rb);
    EXPECT_EQ(through_findpeer(ch, b), nullptr);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(wiring_log().empty());
}

TEST_F(Through, OnePeerPerSchedulerCountedPerReceiver) {
    Receiver *more = make_receiver(full_receiver_class(), "more");
    ASSERT_EQ(through_add(ch, b, rb), 0);
    ASSERT_EQ(through_add(ch, b, more), 0);
    // Two receivers under one scheduler share this peer. Getting the same pointer after one
    // removal shows that the peer is counted, not rebuilt.
    through *peer = through_findpeer(ch, b);
    ASSERT_NE(peer, nullptr);
    through_rm(ch, b, more);
    EXPECT_EQ(through_findpeer(ch, b), peer) << "one receiver is still connected";
    object_free(more);
}

TEST_F(Through, AddingWhileThePeersLockIsBusyConnectsNothing) {
    ASSERT_EQ(through_add(ch, b, rb), 0); // makes the lock
    // The read lock is held by this same thread, so an add that waited for the lock would hang
    // here for good. It has to give up with -1 and leave no peer behind.
    ASSERT_EQ(systhread_rwlock_rdlock(ch->t_peerslock), 0);
    EXPECT_EQ(through_add(ch, c, rc), -1);
    systhread_rwlock_rdunlock(ch->t_peerslock);
    EXPECT_EQ(through_findpeer(ch, c), nullptr);
    EXPECT_EQ(through_add(ch, c, rc), 0);
}

// Receivers come and go on one scheduler while another thread sends: every
// send completes exactly once, whatever became of the peers it queued on.
TEST_F(Through, ReceiversComeAndGoWhileAnotherThreadSends) {
    // This receiver stays connected throughout, so each send has at least b to queue on while c's
    // peer appears and disappears.
    ASSERT_EQ(through_add(ch, b, rb), 0);
    constexpr int kSends = 500;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kSends; i++)
            through_scheduler_sendit_extended(ch, a, nullptr, 0, gensym("bang"), 0, nullptr,
                                              count_completion, nullptr);
        done = true;
    });
    while (!done) {
        if (through_add(ch, c, rc) == 0) // -1 while a send holds the peers
            through_rm(ch, c, rc);
    }
    sender.join();
    // All copies left on b are due within its lag of 60, so running 1000 past its present time
    // drains them. A lost release would leave the total under 500, a double one would push it
    // over.
    scheduler_run(b, now(b) + 1000);
    EXPECT_EQ(completions.load(), kSends);
    EXPECT_EQ(through_findpeer(ch, c), nullptr);
}

TEST(ThroughChannel, SameNameGivesOneChannelFreedByTheLastDetach) {
    symbol *name = fresh_sym("through_life");
    through *first = through_new(name);
    ASSERT_NE(first, nullptr);
    // The second through_new adds a reference to the same channel, so two detaches are needed. The
    // symbol's thing points to the channel until the second one clears it.
    EXPECT_EQ(through_new(name), first);
    EXPECT_EQ(name->thing, &first->t_ob);
    through_detach(first);
    EXPECT_EQ(name->thing, &first->t_ob);
    through_detach(first);
    EXPECT_EQ(name->thing, nullptr);
    through *again = through_new(name);
    ASSERT_NE(again, nullptr);
    through_detach(again);
}

TEST(ThroughChannel, NameHeldByAnotherClassIsRefused) {
    symbol *name = fresh_sym("through_taken");
    Receiver *holder = make_receiver(full_receiver_class(), "holder");
    name->thing = &holder->ob;
    PostCapture cap;
    EXPECT_EQ(through_new(name), nullptr);
    EXPECT_TRUE(cap.contains((std::string(name->name) + ": already exists").c_str()));
    // The thing was set by hand, so it is cleared by hand before the holder is freed; otherwise
    // the symbol would keep pointing to freed memory.
    name->thing = nullptr;
    object_free(holder);
}

TEST(ThroughChannel, NullChannelWithoutSchedulerIsABug) {
    PostCapture cap;
    EXPECT_EQ(through_add(nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(cap.contains("through_add: peer is NULL!", POST_KIND_BUG));
}

TEST(ThroughChannel, ValueAtomsAreReplaced) {
    through *x = through_new(fresh_sym("through_value"));
    through_newdata(x, 3);
    EXPECT_EQ(x->t_datacount, 3);
    EXPECT_EQ(x->t_data[2].a_type, ATOM_NONE);
    // 0x10002 is 65538, and its low 16 bits are 2, so two atoms replace the earlier three.
    through_newdata(x, 0x10002); // taken as 16-bit
    EXPECT_EQ(x->t_datacount, 2);
    through_detach(x);
}

} // namespace
