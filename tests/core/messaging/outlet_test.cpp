// Outlets: connection order and checks, delivery of every kind of message,
// lists spread over inlets, monitors, the stack guard and the disabling of
// a top-level patcher's outlets, per-thread delivery records, and the
// locking rule's debug check.
#include "core/messaging/inout_internal.h"
#include "core/objects/patcher_hooks.h"
#include "patcher/patcher_entries.h"
#include "patcher/patcher_services.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/scheduler.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "tests/core/wiring_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

using namespace qor::test;
using Log = std::vector<std::string>;

// Each test builds its objects through these helpers, so that TearDown can free them even when an
// ASSERT ends the test early.
class OutletTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared between tests, so anything left by an earlier one would break the
        // exact comparisons below.
        wiring_log().clear();
        jpatcher_api_init();
    }
    void TearDown() override {
        // Senders go first: a connection straight to an object (not to one
        // of its inlets) must not outlive the object.
        for (void *x : made)
            object_free(x);
    }
    // A null class means the full receiver class. The name becomes the prefix of the log entries,
    // as in "C:int 7", which is how a test tells its receivers apart.
    Receiver *receiver(const char *name, qorclass *c = nullptr) {
        Receiver *x = make_receiver(c ? c : full_receiver_class(), name);
        made.push_back(x);
        return x;
    }
    // A sender with one outlet of the declared type.
    Receiver *sender(const char *type) {
        // The sender is itself a receiver named "src". A null type gives it an outlet with no
        // declared message type.
        Receiver *x = receiver("src");
        x->out = outlet_new(x, type);
        return x;
    }
    // Objects are freed in the order they were added, so a test makes its sender before its
    // receivers. An object connected to itself can't be ordered this way and has to be
    // disconnected before the test ends.
    std::vector<void *> made;
};

// B is connected first and C second, so C gets order 0 and B order 1, and the 7 reaches C before
// B. The refused second add of B must leave that order as it was.
TEST_F(OutletTest, NewestConnectionIsServedFirstAndDuplicatesAreRefused) {
    Receiver *src = sender(nullptr);
    Receiver *b = receiver("B");
    Receiver *c = receiver("C");
    ASSERT_EQ(outlet_add(src->out, b), 0);
    ASSERT_EQ(outlet_add(src->out, c), 0);
    PostCapture cap;
    EXPECT_NE(outlet_add(src->out, b), 0);
    EXPECT_TRUE(cap.contains("outlet_add: already in table", POST_KIND_WARNING));
    EXPECT_EQ(outlet_getorder(src->out, c), 0);
    EXPECT_EQ(outlet_getorder(src->out, b), 1);
    EXPECT_EQ(outlet_int(src->out, 7), 1);
    EXPECT_EQ(wiring_log(), (Log{"C:int 7", "B:int 7"}));
    EXPECT_EQ(outlet_get(src->out), c);
    EXPECT_TRUE(outlet_hasmultipleconnections(src->out));

    outlet_rm(src->out, c);
    // The first call already took C out, so this one finds nothing and posts a bug report. The
    // order query then answers -1 for C.
    outlet_rm(src->out, c);
    EXPECT_TRUE(cap.contains("outlet_rm: wasn't in table", POST_KIND_BUG));
    EXPECT_EQ(outlet_getorder(src->out, c), -1);
    EXPECT_FALSE(outlet_hasmultipleconnections(src->out));
}

// Each row pairs an outlet type with the methods of the receiver. A float method is enough for int
// and list outlets but not for bang, "anything" covers an arbitrary selector, and an untyped
// outlet connects even to a class with no methods.
TEST_F(OutletTest, DeclaredTypesDecideWhatConnects) {
    qorclass *floatonly = receiver_class({"float"});
    qorclass *anything = receiver_class({"anything"});
    qorclass *bare = receiver_class({});
    struct Case {
        const char *type;
        qorclass *cls;
        bool accepted;
    } cases[] = {
        {"int", floatonly, true},  {"list", floatonly, true},  {"float", floatonly, true},
        {"foo", floatonly, false}, {"bang", floatonly, false}, {"foo", anything, true},
        {nullptr, bare, true},     {"int", bare, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type ? k.type : "(any)");
        Receiver *src = sender(k.type);
        Receiver *dst = receiver("D", k.cls);
        // A fresh capture for each row keeps one row's posts from counting against the next.
        PostCapture cap;
        EXPECT_EQ(outlet_canadd(src->out, dst), k.accepted ? 1 : 0);
        // outlet_add answers 0 for success while outlet_canadd answers 1 for yes, so the two
        // results are compared in opposite senses.
        EXPECT_EQ(outlet_add(src->out, dst) == 0, k.accepted);
        // Refused rows must be silent as well. The streamed front() is evaluated only when the
        // check fails, which is when the list has at least one line.
        EXPECT_TRUE(cap.lines().empty()) << cap.lines().front().text;
    }
}

TEST_F(OutletTest, IntOutletToFloatOnlyReceiverReachesTheDoNothingMethod) {
    Receiver *src = sender("int");
    Receiver *dst = receiver("D", receiver_class({"float"}));
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    PostCapture cap;
    // The send still counts as delivered and returns 1, although the receiver has no int method,
    // logs nothing and causes no error post.
    EXPECT_EQ(outlet_int(src->out, 3), 1);
    EXPECT_TRUE(wiring_log().empty());
    EXPECT_TRUE(cap.lines().empty());
}

// Here the destination is an inlet, not the object itself, and the refusal is posted: one error
// line for the failed connection and one plain line naming the message type that didn't match.
TEST_F(OutletTest, RefusingCheckinIsReported) {
    Receiver *src = sender("bang");
    Receiver *dst = receiver("D", receiver_class({"in1"}));
    inlet *in = intin(dst, 1);
    PostCapture cap;
    EXPECT_NE(outlet_add(src->out, in), 0);
    EXPECT_TRUE(cap.contains("can't connect (", POST_KIND_ERROR));
    EXPECT_TRUE(cap.contains("(doesn't match \"bang\")", POST_KIND_POST));
    // A null destination is answered with 0, like one that can't be connected.
    EXPECT_EQ(outlet_canadd(src->out, nullptr), 0);
}

// With no declared type the connection is accepted without looking at the methods, so the missing
// bang method shows up only when the bang is sent, as a posted error.
TEST_F(OutletTest, UndeclaredOutletsLookUpEachMessage) {
    Receiver *src = sender(nullptr);
    Receiver *dst = receiver("D", receiver_class({"int"}));
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    PostCapture cap;
    outlet_int(src->out, 4);
    outlet_bang(src->out);
    EXPECT_EQ(wiring_log(), (Log{"D:int 4"}));
    EXPECT_TRUE(cap.contains("doesn't understand \"bang\"", POST_KIND_ERROR));
}

TEST_F(OutletTest, EveryKindOfMessageArrives) {
    Receiver *src = sender(nullptr);
    Receiver *dst = receiver("D");
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    atom three[3];
    atom_setlong(&three[0], 1);
    atom_setfloat(&three[1], 2.5);
    atom_setsym(&three[2], gensym("x"));
    outlet_bang(src->out);
    outlet_float(src->out, 1.5);
    outlet_list(src->out, gensym("list"), 3, three);
    // A count of 2 passes on just the first two atoms, so the "x" in the third place must not
    // appear in the log.
    outlet_anything(src->out, gensym("foo"), 2, three);
    // The selector "list" sent through the general call must arrive at the list method, in the
    // same form as a message from outlet_list.
    outlet_anything(src->out, gensym("list"), 1, three);
    EXPECT_EQ(wiring_log(),
              (Log{"D:bang", "D:float 1.5", "D:list 1 2.5 x", "D:foo 1 2.5", "D:list 1"}));
}

// The same selector is sent both ways to a receiver that has only "anything": the exact call posts
// an error and delivers nothing, while the ordinary call falls back and logs "D:foo".
TEST_F(OutletTest, ExactDeliveryDoesNotFallBackOnAnything) {
    Receiver *src = sender(nullptr);
    Receiver *dst = receiver("D", receiver_class({"anything"}));
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    PostCapture cap;
    outlet_anything_exact(src->out, gensym("foo"), 0, nullptr);
    EXPECT_TRUE(wiring_log().empty());
    EXPECT_TRUE(cap.contains("doesn't understand \"foo\""));
    outlet_anything(src->out, gensym("foo"), 0, nullptr);
    EXPECT_EQ(wiring_log(), (Log{"D:foo"}));
}

TEST_F(OutletTest, ListsSpreadOverInletsWhenTheReceiverHasNoListMethod) {
    atom three[3];
    atom_setlong(&three[0], 1);
    atom_setlong(&three[1], 2);
    atom_setlong(&three[2], 3);
    qorclass *c = receiver_class({"int", "in1", "in2"});

    Receiver *two = receiver("T", c);
    // Inlets are made from right to left, the highest number first, so that inlet 1 ends up next
    // to the object itself.
    intin(two, 2);
    intin(two, 1);
    stdlist(&two->ob, gensym("list"), 3, three);
    // Atom 0 belongs to the object's own int method and atoms 1 and 2 to inlets 1 and 2. The
    // object's own value comes last, so the other inlets are already set when it arrives.
    EXPECT_EQ(wiring_log(), (Log{"T:in1 2", "T:in2 3", "T:int 1"}));

    wiring_log().clear();
    Receiver *one = receiver("O", c);
    intin(one, 1);
    stdlist(&one->ob, gensym("list"), 3, three);
    // With one extra inlet the third atom has nowhere to go and is dropped without disturbing the
    // first two.
    EXPECT_EQ(wiring_log(), (Log{"O:in1 2", "O:int 1"}));

    wiring_log().clear();
    // The count decides, not the array: with 0 nothing is delivered, although the array still
    // holds three atoms.
    stdlist(&one->ob, gensym("list"), 0, three);
    EXPECT_TRUE(wiring_log().empty());

    // A symbol first atom is dropped; symbols later keep their inlet.
    atom mixed[3];
    atom_setsym(&mixed[0], gensym("s"));
    atom_setsym(&mixed[1], gensym("t"));
    atom_setlong(&mixed[2], 9);
    // The "t" at index 1 uses up the place of inlet 1 without being logged, so the 9 at index 2
    // still goes to inlet 2 and does not move down.
    stdlist(&two->ob, gensym("list"), 3, mixed);
    EXPECT_EQ(wiring_log(), (Log{"T:in2 9"}));
}

// A return of 0 means nothing was sent, and a null outlet gives the same answer. Disabling keeps
// the connection, so enabling the outlet is enough for the 2 to arrive.
TEST_F(OutletTest, DisabledOutletsSendNothing) {
    Receiver *src = sender("int");
    Receiver *dst = receiver("D");
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    outlet_enable(src->out, 0);
    EXPECT_EQ(outlet_int(src->out, 1), 0);
    EXPECT_EQ(outlet_int(nullptr, 1), 0);
    EXPECT_TRUE(wiring_log().empty());
    outlet_enable(src->out, 1);
    EXPECT_EQ(outlet_int(src->out, 2), 1);
    EXPECT_EQ(wiring_log(), (Log{"D:int 2"}));
}

struct SelfRemover {
    // The object header has to stay the first member, because the pointer from object_alloc is
    // used both as an object and as this struct.
    object ob;
    outlet *from;
    int calls;
};

void selfremover_int(SelfRemover *x, qlong) {
    x->calls++;
    // Runs while the outlet is still going through its connections, so the entry being served
    // disappears under the send.
    outlet_rm(x->from, x);
}

TEST_F(OutletTest, AReceiverMayDisconnectItselfWhileServed) {
    static qorclass *c = [] {
        qorclass *k =
            class_new("wiring_selfremover", nullptr, nullptr, sizeof(SelfRemover), nullptr, 0);
        class_addmethod(k, wM(selfremover_int), "int", ATOM_LONG, 0);
        return k;
    }();
    Receiver *src = sender("int");
    Receiver *last = receiver("L");
    auto *gone = static_cast<SelfRemover *>(object_alloc(c));
    made.push_back(gone);
    gone->from = src->out;
    ASSERT_EQ(outlet_add(src->out, last), 0);
    // Added last, so it is served first and L comes after it in the same send. The 5 reaches both,
    // which shows that the walk carries on past the removed entry; the 6 reaches L alone.
    ASSERT_EQ(outlet_add(src->out, gone), 0);
    outlet_int(src->out, 5);
    outlet_int(src->out, 6);
    EXPECT_EQ(gone->calls, 1);
    EXPECT_EQ(wiring_log(), (Log{"L:int 5", "L:int 6"}));
}

TEST_F(OutletTest, MonitorsHearEveryMessageOnTheirConnection) {
    Receiver *src = sender(nullptr);
    Receiver *dst = receiver("D");
    Receiver *mon = receiver("M");
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    // Static, because the method below must be a lambda without captures to turn into a plain
    // function pointer, and such a lambda can still reach static locals.
    static std::vector<std::string> heard;
    heard.clear();
    static auto monitor = [](Receiver *, symbol *s, qlong argc, atom *argv) {
        heard.push_back(std::string(s->name) + atoms_text(argc, argv));
    };
    // The unary plus converts the lambda to a function pointer. The atom count arrives in a
    // pointer-sized argument and is cast back to an integer.
    object_addmethod(mon, wM(+[](Receiver *x, symbol *s, void *n, atom *a) {
                         monitor(x, s, reinterpret_cast<qlong>(n), a);
                     }),
                     "monitor", ATOM_CANT, 0);
    symbol *key = gensym("monitor");
    outlet_addmonitor(src->out, mon, dst, key, DLL_FLAG_MONITOR);
    outlet_int(src->out, 3);
    outlet_bang(src->out);
    outlet_anything(src->out, gensym("foo"), 0, nullptr);
    // The 4 sent after this is not heard by the monitor but still reaches D, which makes four
    // deliveries in the log against three messages heard.
    outlet_removemonitor(src->out, dst, key, DLL_FLAG_MONITOR);
    outlet_int(src->out, 4);
    EXPECT_EQ(heard, (Log{"int 3", "bang", "foo"}));
    EXPECT_EQ(wiring_log().size(), 4u);
}

TEST_F(OutletTest, ConnectedAnswersForInletsOfTheObjectToo) {
    Receiver *src = sender(nullptr);
    Receiver *dst = receiver("D", receiver_class({"int", "in1"}));
    Receiver *other = receiver("O");
    inlet *in = intin(dst, 1);
    ASSERT_EQ(outlet_add(src->out, in), 0);
    // The connection leads to the inlet, yet asking about the object that owns the inlet also
    // gives 1.
    EXPECT_EQ(outlet_connected(src->out, dst), 1);
    EXPECT_EQ(outlet_connected(src->out, in), 1);
    EXPECT_EQ(outlet_connected(src->out, other), 0);
    outlet_int(src->out, 8);
    EXPECT_EQ(wiring_log(), (Log{"D:in1 8"}));
}

// --- The stack guard -------------------------------------------------------

struct Looper {
    object ob;
    outlet *out;
    // The highest value received so far. Since a test starts with 1 and each pass adds 1, it
    // equals the number of nested calls reached.
    qlong depth;
};

// Nothing here ends the recursion: when the outlet leads back to the object, each call sends the
// next value before it returns, and the stack guard has to stop it.
void looper_int(Looper *x, qlong v) {
    x->depth = v > x->depth ? v : x->depth;
    outlet_int(x->out, v + 1);
}

qorclass *looper_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("wiring_looper", nullptr, nullptr, sizeof(Looper), nullptr, 0);
        class_addmethod(k, wM(looper_int), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

// Runs fn on a thread with a stack of the given size and waits for it.
template <typename Fn> void on_small_stack(size_t bytes, Fn fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // The new thread gets its own copy of the callable and deletes it. What the callable captured
    // by reference stays valid, because the caller waits in pthread_join.
    auto *heap = new Fn(fn);
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *p) -> void * {
                      auto *f = static_cast<Fn *>(p);
                      (*f)();
                      delete f;
                      // Must run on the thread whose delivery record it releases, after the last
                      // send made there.
                      outlet_thread_destroy();
                      return nullptr;
                  },
                  heap),
              0);
    pthread_attr_destroy(&attr);
    // After the join the caller can read what fn wrote without further locking.
    pthread_join(thread, nullptr);
}

class StackGuardTest : public OutletTest {
protected:
    object *patcher() {
        atom rect[4] = {};
        auto *p =
            static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
        made.push_back(p);
        return p;
    }
    Looper *looper_in(object *patcher) {
        auto *x = static_cast<Looper *>(object_alloc(looper_class()));
        made.push_back(x);
        // Ties the object to its patcher. From this entry object_top_patcher can work out which
        // patcher the outlet answers to.
        object_obex_store(x, gensym("#P"), patcher);
        x->out = intout(x);
        return x;
    }
    // Has an int outlet of its own, so it can act as a sender inside the given patcher.
    Receiver *receiver_in(object *patcher, const char *name) {
        Receiver *x = receiver(name);
        object_obex_store(x, gensym("#P"), patcher);
        x->out = intout(x);
        return x;
    }
};

TEST_F(StackGuardTest, FeedbackStopsAndDisablesOnlyThatTopLevelPatcher) {
    object *top = patcher();
    object *sub = patcher();
    qor::patcher_setparent(sub, top);
    object *view = patcher(); // anything stands for an open view
    qor::patcher_setview(top, view);
    object *elsewhere = patcher();

    // The loop sits in the inner patcher while the outlets are expected to go off in the outer
    // one, which shows that the guard climbs to the top-level parent.
    Looper *loop = looper_in(sub);
    ASSERT_EQ(outlet_add(loop->out, loop), 0);
    Receiver *sibling = receiver_in(top, "S");
    Receiver *stranger = receiver_in(elsewhere, "X");
    Receiver *sink = receiver("K");
    ASSERT_EQ(outlet_add(sibling->out, sink), 0);
    ASSERT_EQ(outlet_add(stranger->out, sink), 0);

    PostCapture cap;
    qlong outer = -1;
    // The outermost send did reach its receiver, so it returns 1 even though the guard cut off a
    // send far inside it.
    on_small_stack(512 * 1024, [&] { outer = outlet_int(loop->out, 1); });
    EXPECT_EQ(outer, 1);
    // Rules out a guard that trips after a few levels; the exact depth depends on the frame size.
    EXPECT_GT(loop->depth, 100);
    EXPECT_TRUE(qor::patcher_outlets_disabled(top));

    // Every outlet of that patcher is off, on any thread; others are not.
    EXPECT_EQ(outlet_int(sibling->out, 1), 0);
    std::thread([&] { EXPECT_EQ(outlet_int(sibling->out, 2), 0); }).join();
    EXPECT_EQ(outlet_int(stranger->out, 3), 1);
    EXPECT_EQ(wiring_log(), (Log{"K:int 3"}));

    // A second overflow while disabled puts up no second bar.
    on_small_stack(512 * 1024, [&] { outlet_int(loop->out, 1); });
    // The message bar is put up from the scheduler's queue, so the queue has to run before the
    // text can be read.
    sched_dequeue();
    ASSERT_NE(qor::patcher_messagebar_text(top, 0), nullptr);
    EXPECT_STREQ(qor::patcher_messagebar_text(top, 0),
                 "stack overflow -- outlets are disabled until this message is cleared");
    EXPECT_EQ(qor::patcher_messagebar_text(top, 1), nullptr);
    EXPECT_TRUE(cap.lines().empty());

    // Clearing the message is what turns the outlets on again and brings the overflow count back
    // to 0.
    qor::patcher_messagebar_dismiss(top);
    EXPECT_FALSE(qor::patcher_outlets_disabled(top));
    EXPECT_EQ(qor::g_insideoverflow.load(), 0);
    EXPECT_EQ(outlet_int(sibling->out, 4), 1);
    EXPECT_EQ(wiring_log().back(), "K:int 4");
    // The looper is both sender and receiver, so the connection is removed before TearDown frees
    // it.
    outlet_rm(loop->out, loop);
}

// With no view there is no bar to dismiss, so the outlets would stay off for good. Instead the
// queued work posts the text once as an error and enables them again.
TEST_F(StackGuardTest, WithoutAViewThePostedErrorReenablesTheOutlets) {
    object *top = patcher();
    Looper *loop = looper_in(top);
    ASSERT_EQ(outlet_add(loop->out, loop), 0);
    PostCapture cap;
    on_small_stack(512 * 1024, [&] { outlet_int(loop->out, 1); });
    sched_dequeue();
    EXPECT_EQ(cap.count("stack overflow -- outlets are disabled", POST_KIND_ERROR), 1u);
    EXPECT_FALSE(qor::patcher_outlets_disabled(top));
    EXPECT_EQ(qor::g_insideoverflow.load(), 0);
    outlet_rm(loop->out, loop);
    Receiver *sink = receiver("K");
    ASSERT_EQ(outlet_add(loop->out, sink), 0);
    EXPECT_EQ(outlet_int(loop->out, 5), 1);
}

// Without the patcher layer the guard still stops the feedback, but no
// patcher holds an outlets-off byte: nothing is switched off, no bar is
// wanted, and a patcher is its own top.
TEST_F(StackGuardTest, WithNoPatcherLayerFeedbackStopsAndNothingIsSwitchedOff) {
    object *top = patcher();
    object *sub = patcher();
    qor::patcher_setparent(sub, top);
    qor::patcher_setview(top, patcher());
    Looper *loop = looper_in(sub);
    ASSERT_EQ(outlet_add(loop->out, loop), 0);
    Receiver *sibling = receiver_in(top, "S");
    ASSERT_EQ(outlet_add(sibling->out, receiver("K")), 0);
    // Emptied only after the parent and the view are set, so the results below come from the
    // missing hooks and not from an incomplete setup.
    qor::test::HooksEmptied<qor::PatcherHooks> alone(qor::patcher_hooks());

    // The inner patcher answers for itself here, although its parent was set above.
    EXPECT_EQ(object_top_patcher(loop), sub);
    PostCapture cap;
    qlong outer = -1;
    on_small_stack(512 * 1024, [&] { outer = outlet_int(loop->out, 1); });
    sched_dequeue();
    EXPECT_EQ(outer, 1);
    EXPECT_GT(loop->depth, 100);
    EXPECT_FALSE(qor::patcher_outlets_disabled(top));
    EXPECT_EQ(qor::g_insideoverflow.load(), 0);
    EXPECT_EQ(qor::patcher_messagebar_text(top, 0), nullptr);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(outlet_int(sibling->out, 4), 1);
    EXPECT_EQ(wiring_log().back(), "K:int 4");
    outlet_rm(loop->out, loop);
}

TEST_F(StackGuardTest, StackLimitComesFromTheThreadsOwnStack) {
    uintptr_t low = 0, limit = 0;
    on_small_stack(256 * 1024, [&] {
        pthread_attr_t attr;
        // Asks for the stack the running thread really has; the base it reports is the lowest
        // address.
        pthread_getattr_np(pthread_self(), &attr);
        void *base;
        size_t size;
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
        low = reinterpret_cast<uintptr_t>(base);
        // The record belongs to the calling thread, so it has to be read in here and carried out
        // by reference.
        limit = qor::delivery_record()->stacklimit;
    });
    // The limit lies 64 KiB above the lowest address. On a 256 KiB stack that growing downwards
    // leaves about 192 KiB for nested sends and keeps the rest in reserve.
    EXPECT_EQ(limit, low + 65536);
}

TEST_F(OutletTest, EndingAThreadLeavesOtherThreadsRecordsAlone) {
    qor::DeliveryRecord *mine = qor::delivery_record();
    ASSERT_NE(mine, nullptr);
    Receiver *src = sender("int");
    Receiver *dst = receiver("D");
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    std::thread([&] {
        // Sending gives this thread a delivery record of its own, which the next check relies on.
        outlet_int(src->out, 1);
        EXPECT_NE(qor::t_delivery, nullptr);
        outlet_thread_destroy();
        EXPECT_EQ(qor::t_delivery, nullptr);
        // A second call finds no record and must do nothing.
        outlet_thread_destroy();
    }).join();
    EXPECT_EQ(qor::t_delivery, mine);
    EXPECT_EQ(qor::delivery_record(), mine);
    // The send on the other thread must not have been counted in this thread's nesting depth.
    EXPECT_EQ(mine->depth, 0);
}

#ifndef NDEBUG
// One thread sends and is held inside its receiver while this thread takes
// the connection away, as a sender outside the region would allow.
void change_during_foreign_send() {
    static std::mutex lock;
    static std::condition_variable cv;
    // Nothing sets release, so the send stays open inside the receiver until the process dies.
    static bool inside = false, release = false;
    static qorclass *blocker = [] {
        qorclass *k = class_new("wiring_blocker", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, wM(+[](Receiver *, qlong) {
                            std::unique_lock<std::mutex> hold(lock);
                            inside = true;
                            cv.notify_all();
                            cv.wait(hold, [] { return release; });
                        }),
                        "int", ATOM_LONG, 0);
        return k;
    }();
    Receiver *src = make_receiver(full_receiver_class(), "src");
    src->out = intout(src);
    Receiver *dst = make_receiver(blocker, "B");
    outlet_add(src->out, dst);
    std::thread sender([&] { outlet_int(src->out, 1); });
    {
        std::unique_lock<std::mutex> hold(lock);
        // Waits until the other thread is really inside the receiver. The flag also covers a
        // notification that came before this wait began.
        cv.wait(hold, [] { return inside; });
    }
    // The debug check is expected to end the process here, with the other thread still in the
    // middle of its send.
    outlet_rm(src->out, dst);
    sender.join();
}

TEST_F(OutletTest, ChangingConnectionsUnderAnotherThreadsSendFailsLoudly) {
    // The function starts a thread, so the child process runs the test program afresh instead of
    // continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(change_during_foreign_send(), "changed while another thread sends");
}
#endif

} // namespace
