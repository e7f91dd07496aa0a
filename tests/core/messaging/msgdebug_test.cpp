// The message debugger: nothing is recorded while debugging is off, nodes
// and their attributes, a breakpoint stopping before its receiver inside
// the application's nested loop, stepping, continuing when debugging is
// switched off while stopped, and the abort that follows a quit.
#include "core/messaging/inout_internal.h"
#include "core/messaging/msgdebug_record.h"
#include "tests/core/registry_fixtures.h"
#include "tests/core/wiring_fixtures.h"

#include "qor/attr.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Stands in for the application's run-loop object and its "qor" object.
struct FakeLoop {
    // The header comes first because the debugger is handed &loop->ob and sees only an object.
    object ob;
};
// Runs inside fake_run, so its body sees the state of a stopped message. When it is empty, the
// nested loop returns at once without any debugger command.
std::function<void()> g_while_stopped;
// g_runs counts the stops and g_quits the requests to leave the loop. SetUp resets both.
int g_runs = 0, g_quits = 0;

void fake_run(FakeLoop *) {
    g_runs++;
    if (g_while_stopped)
        g_while_stopped();
}
void fake_quit(FakeLoop *) { g_quits++; }

struct FakeApp {
    object ob;
    // Setting this to 1 during a stop plays the part of the user quitting the application.
    qlong quitting;
};

// SetUp calls this twice for each test, so every test registers new classes and the names must not
// repeat.
qorclass *fake_class(bool app) {
    qorclass *c = class_new(fresh_name(app ? "msgdebug_app" : "msgdebug_loop").c_str(), nullptr,
                            nullptr, app ? sizeof(FakeApp) : sizeof(FakeLoop), nullptr, 0);
    if (app) {
        // The attribute reads the field by its offset, so a test can assign app->quitting directly
        // and the change shows through the attribute.
        class_addattr(c, attr_offset_new(gensym("quitting"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(FakeApp, quitting)));
    } else {
        class_addmethod(c, M(fake_run), "run", ATOM_CANT, 0);
        class_addmethod(c, M(fake_quit), "quit", ATOM_CANT, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

// The sender's second outlet is wired to the receiver, and the fake loop and application are bound
// to the global symbols in place of whatever was there.
class MsgDebug : public testing::Test {
protected:
    symbol *loopname = gensym("qorapplication"), *appname = gensym("qor");
    object *savedloop = nullptr, *savedapp = nullptr;
    FakeLoop *loop = nullptr;
    FakeApp *app = nullptr;
    Receiver *sender = make_receiver(full_receiver_class(), "sender");
    Receiver *receiver = make_receiver(full_receiver_class(), "receiver");
    outlet *out = nullptr;
    msg_stack *stack = nullptr;

    void SetUp() override {
        msg_stack_init();
        loop = static_cast<FakeLoop *>(object_alloc(fake_class(false)));
        app = static_cast<FakeApp *>(object_alloc(fake_class(true)));
        app->quitting = 0;
        // The old bindings must be read before they are overwritten, since TearDown puts them back
        // for other tests in the same process.
        savedloop = loopname->thing;
        savedapp = appname->thing;
        loopname->thing = &loop->ob;
        appname->thing = &app->ob;
        g_runs = g_quits = 0;
        g_while_stopped = nullptr;
        // This unconnected first outlet makes the tested one index 1, so an outlet index that was
        // simply left at 0 would be noticed.
        outlet_append(sender, nullptr, nullptr);
        out = outlet_append(sender, nullptr, nullptr); // the second outlet
        ASSERT_EQ(outlet_add(out, receiver), 0);
        stack = msg_stack_current();
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override {
        // Debugging goes off first. The loop below then pops nodes a failed test left behind,
        // since the stack belongs to the thread and is used again by the next test.
        trace_enable(0);
        while (stack->s_top)
            msg_stack_pop(stack);
        // The state is global as well. A leftover wantabort or ignorebreaks would change how the
        // next test's messages are handled.
        qor::msgdebug_state() = qor::MsgDebugState{};
        // The symbols are restored before the fakes are freed, so that they do not point to freed
        // objects.
        loopname->thing = savedloop;
        appname->thing = savedapp;
        g_while_stopped = nullptr;
        object_free(sender);
        object_free(receiver);
        object_free(loop);
        object_free(app);
    }
    // Breakpoints are flags on a connection, not on an outlet or a receiver, so the tests set and
    // clear them here.
    dll *connection() { return out->o_connections; }

    // What an outlet call does around one connection, with the hooks on.
    // Answers whether the receiver would have been served.
    bool send_once(symbol *selector = gensym("bang")) {
        if (!message_debug_hooks_active())
            return true;
        if (message_debug_blocking())
            return false;
        message_debug_push_outlet(stack, out, selector, 0, nullptr);
        message_debug_outlet_target(stack, nullptr, connection());
        // This must be read before the pop, because popping the outermost message clears wantabort
        // and an aborted message would then look served.
        const bool served = !qor::msgdebug_state().wantabort;
        message_debug_pop_outlet(stack, out);
        return served;
    }
};

// The breakpoint flag alone has no effect: send_once answers through its first check, without
// pushing a node or entering the loop.
TEST_F(MsgDebug, NothingHappensWhileDebuggingIsOff) {
    EXPECT_EQ(msg_debug_enabled(), 0);
    EXPECT_EQ(message_debug_hooks_active(), 0);
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    EXPECT_TRUE(send_once());
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(msg_debug_canpause(), 0);
}

TEST_F(MsgDebug, NodesRecordTheMessageAndTheirAttributesDescribeIt) {
    // The 300 arguments exceed the 256 a node keeps, so the last one kept has index 255 and value
    // 255.
    std::vector<atom> args(300);
    for (size_t i = 0; i < args.size(); i++)
        atom_setlong(&args[i], static_cast<qlong>(i));
    // Called directly, the push records a node even though debugging is off; the check for active
    // hooks is up to the caller.
    msg_stack_node *n = message_debug_push_outlet(stack, out, gensym("go"), 300, args.data());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->n_outletindex, 1);
    EXPECT_EQ(n->n_source, &sender->ob);

    qlong argc = 0;
    // The getter allocates the atoms when given null, and the caller has to release them with
    // sysmem_freeptr.
    atom *argv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(n, gensym("arguments"), &argc, &argv), 0);
    EXPECT_EQ(argc, 256) << "the first 256 arguments are kept";
    EXPECT_EQ(atom_getlong(argv + 255), 255);
    sysmem_freeptr(argv);

    EXPECT_EQ(object_attr_getsym(n, gensym("messagesym")), gensym("go"));
    EXPECT_EQ(object_attr_getsym(n, gensym("classsym")), gensym("<none>"));
    EXPECT_EQ(object_attr_getsym(n, gensym("senderclasssym")), object_classname(sender));
    EXPECT_EQ(object_attr_getsym(n, gensym("patchersym")), gensym("<none>"));
    EXPECT_EQ(object_attr_getsym(n, gensym("breakpoint")), gensym(""));

    message_debug_outlet_target(stack, nullptr, connection());
    EXPECT_EQ(object_attr_getsym(n, gensym("classsym")), object_classname(receiver));
    EXPECT_TRUE(msg_stack_contains_object(&receiver->ob));
    EXPECT_TRUE(msg_stack_contains_object(&sender->ob));

    // Two more nodes above: getindex walks towards the top.
    msg_stack_node *mid = msg_stack_push(stack, nullptr, gensym("a"), 0, nullptr);
    msg_stack_node *top = msg_stack_push(stack, nullptr, gensym("b"), 0, nullptr);
    // Indexes count upwards from the node that is asked: from n, 1 is mid, 2 is top and 3 lies
    // past the top. The size of 3 includes n itself.
    EXPECT_EQ(object_method(n, gensym("getsize")), reinterpret_cast<void *>(3));
    EXPECT_EQ(object_method(n, gensym("getindex"), reinterpret_cast<void *>(1)), mid);
    EXPECT_EQ(object_method(n, gensym("getindex"), reinterpret_cast<void *>(2)), top);
    EXPECT_EQ(object_method(n, gensym("getindex"), reinterpret_cast<void *>(3)), nullptr);
    EXPECT_EQ(object_method(stack, gensym("getstackbase")), n);
    EXPECT_EQ(object_method(stack, gensym("getstacktop")), top);
    EXPECT_EQ(msg_stack_objectcount(), 3);
    for (int i = 0; i < 3; i++)
        msg_stack_pop(stack);
    msg_stack_pop(stack); // empty: nothing happens
    EXPECT_EQ(object_method(stack, gensym("getstackbase")), nullptr);
}

TEST_F(MsgDebug, BreakpointStopsBeforeTheReceiverAndGoesOnAfterTheLoop) {
    trace_enable(1);
    ASSERT_EQ(message_debug_hooks_active(), 1);
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    bool checked = false;
    // The lambda runs within the send_once call below, while the message is stopped. The flag
    // proves it ran at all; otherwise its checks could be skipped unnoticed.
    g_while_stopped = [&] {
        checked = true;
        EXPECT_EQ(g_msg_debug_intraceloop, 1);
        EXPECT_EQ(msg_debug_canstep(), 1);
        EXPECT_EQ(msg_debug_canpause(), 1);
        EXPECT_EQ(message_debug_blocking(), 1) << "nothing else is delivered while stopped";
        EXPECT_EQ(stack->s_top->n_destination, &receiver->ob);
        // Stepping asks the nested loop to quit, which is the single quit counted below, and the
        // stopped message then goes on to its receiver.
        msg_debug_step();
    };
    EXPECT_TRUE(send_once());
    EXPECT_TRUE(checked);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(g_quits, 1);
    EXPECT_EQ(g_msg_debug_intraceloop, 0);
    EXPECT_EQ(msg_debug_canstep(), 0) << "stepping ends with the message";
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(msg_debug_enabled(), 1);

    // With the flag cleared, a second message passes without a stop only if the step request did
    // not outlast the first.
    connection()->d_flags &= ~DLL_FLAG_BREAKPOINT;
    EXPECT_TRUE(send_once());
    EXPECT_EQ(g_runs, 1) << "no breakpoint, not stepping: no stop";
}

TEST_F(MsgDebug, SteppingStopsAtEveryConnectionOfTheMessage) {
    trace_enable(1);
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    message_debug_push_outlet(stack, out, gensym("bang"), 0, nullptr);
    message_debug_outlet_target(stack, nullptr, connection());
    // No hook is set, so the loop returns at once. The message stays in stepping mode, which the
    // nested send below relies on.
    EXPECT_EQ(g_runs, 1);
    connection()->d_flags &= ~DLL_FLAG_BREAKPOINT;
    // A nested send while stepping stops again without a breakpoint.
    message_debug_push_outlet(stack, out, gensym("bang"), 0, nullptr);
    message_debug_outlet_target(stack, nullptr, connection());
    EXPECT_EQ(g_runs, 2);
    // Each push needs its own pop. Stepping ends when the outermost message is done.
    message_debug_pop_outlet(stack, out);
    message_debug_pop_outlet(stack, out);
    EXPECT_EQ(msg_debug_canstep(), 0);
}

TEST_F(MsgDebug, SwitchingOffWhileStoppedFinishesTheMessageIgnoringBreakpoints) {
    trace_enable(1);
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    // Switching off during a stop cannot take effect at once, since the message still has nodes on
    // the stack. It only leaves the loop and lets the message run to its end.
    g_while_stopped = [] { trace_enable(0); };
    message_debug_push_outlet(stack, out, gensym("bang"), 0, nullptr);
    message_debug_outlet_target(stack, nullptr, connection());
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(g_quits, 1) << "the loop was left";
    EXPECT_EQ(msg_debug_enabled(), 1) << "still on until the message is done";
    // Further breakpoints of this message are passed by.
    message_debug_push_outlet(stack, out, gensym("bang"), 0, nullptr);
    // The flag is still set on this connection, yet the run count stays at 1 because breaks are
    // ignored for the rest of the message.
    message_debug_outlet_target(stack, nullptr, connection());
    EXPECT_EQ(g_runs, 1);
    message_debug_pop_outlet(stack, out);
    message_debug_pop_outlet(stack, out);
    EXPECT_EQ(msg_debug_enabled(), 0);
    // The switch-off is completed by the outermost pop, which also clears this mark so that it
    // cannot silence breakpoints in a later session.
    EXPECT_FALSE(qor::msgdebug_state().ignorebreaks);
}

TEST_F(MsgDebug, QuittingWhileStoppedAbortsTheMessage) {
    trace_enable(1);
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    g_while_stopped = [&] { app->quitting = 1; };
    message_debug_push_outlet(stack, out, gensym("bang"), 0, nullptr);
    message_debug_outlet_target(stack, nullptr, connection());
    // The quit is noticed once the loop returns. From here until the pop, blocking stays at 1
    // although the loop is no longer running.
    EXPECT_TRUE(qor::msgdebug_state().wantabort);
    EXPECT_EQ(message_debug_blocking(), 1) << "the stopped message delivers nothing further";
    EXPECT_EQ(msg_debug_canstep(), 0);
    message_debug_pop_outlet(stack, out);
    EXPECT_EQ(msg_stack_objectcount(), 0);
    // Popping the outermost message ends the abort, so later messages are delivered again.
    EXPECT_FALSE(qor::msgdebug_state().wantabort);
    EXPECT_EQ(message_debug_blocking(), 0);
}

TEST_F(MsgDebug, ClientsHearModifiedAndNodesAreRegistered) {
    std::vector<Heard> journal;
    Listener *client = listener_new(listener_class("msgdebug_client"), &journal);
    // Being a client takes two steps, adding one to the stack and attaching to it as a listener.
    // Both are undone at the end.
    object_method(stack, gensym("addclient"));
    ASSERT_EQ(object_attach_byptr(client, stack), 0);
    msg_stack_node *n = message_debug_push_outlet(stack, out, gensym("bang"), 0, nullptr);
    symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, n), 0);
    EXPECT_EQ(ns, gensym("stack"));
    message_debug_outlet_target(stack, nullptr, connection());
    message_debug_pop_outlet(stack, out);
    // The push, the target and the pop together give exactly two notices, not one for each call.
    EXPECT_EQ(messages(journal), (std::vector<std::string>{"modified", "modified"}));
    // The stack outlives this test, so the client has to be detached before it is freed.
    object_method(stack, gensym("removeclient"));
    object_detach_byptr(client, stack);
    object_free(client);
}

// Uses the real outlet functions instead of send_once, which shows that they call the hooks in the
// right order around a delivery.
TEST_F(MsgDebug, OutletCallStopsBeforeTheReceiverAndDeliversAfterTheLoop) {
    trace_enable(1);
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    wiring_log().clear();
    g_while_stopped = [&] {
        EXPECT_TRUE(wiring_log().empty()) << "stopped before the receiver";
        // A failed ASSERT leaves only this lambda and not the test, but it does protect the reads
        // of s_top below.
        ASSERT_NE(stack->s_top, nullptr);
        EXPECT_EQ(stack->s_top->n_selector, gensym("int"));
        ASSERT_EQ(stack->s_top->n_argc, 1);
        EXPECT_EQ(atom_getlong(stack->s_top->n_argv), 5);
        EXPECT_EQ(stack->s_top->n_destination, &receiver->ob);
        // The nested bang answers 0 and is dropped, not queued: the final log holds only the int.
        EXPECT_EQ(outlet_bang(out), 0) << "nothing else is delivered while stopped";
    };
    EXPECT_EQ(outlet_int(out, 5), 1);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(wiring_log(), std::vector<std::string>{"receiver:int 5"});
    EXPECT_EQ(msg_stack_objectcount(), 0);
}

TEST_F(MsgDebug, OutletCallQuitWhileStoppedDeliversNothingFurther) {
    trace_enable(1);
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    wiring_log().clear();
    g_while_stopped = [&] { app->quitting = 1; };
    // The abort takes effect before the receiver is called, so even the message that hit the
    // breakpoint is not delivered.
    outlet_anything(out, gensym("hello"), 0, nullptr);
    EXPECT_TRUE(wiring_log().empty());
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_FALSE(qor::msgdebug_state().wantabort) << "cleared when the outermost call returned";
    // Both causes are removed. If the breakpoint stayed, the hook would run again and set quitting
    // back to 1.
    app->quitting = 0;
    connection()->d_flags &= ~DLL_FLAG_BREAKPOINT;
    outlet_anything(out, gensym("hello"), 0, nullptr);
    EXPECT_EQ(wiring_log(), std::vector<std::string>{"receiver:hello"});
}

TEST_F(MsgDebug, OutletCallsRecordNothingWhileDebuggingIsOff) {
    connection()->d_flags |= DLL_FLAG_BREAKPOINT;
    wiring_log().clear();
    outlet_int(out, 1);
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(wiring_log(), std::vector<std::string>{"receiver:int 1"});
}

// Runs without the fixture. Since each SetUp calls msg_stack_init too, that function has to bear
// repeated calls.
TEST(MsgDebugStacks, EachThreadHasItsOwnStack) {
    msg_stack_init();
    msg_stack *mine = msg_stack_current();
    EXPECT_EQ(msg_stack_current(), mine);
    msg_stack *theirs = nullptr;
    // The join makes the result ready to read. Afterwards only the address is compared, as the
    // thread that got the stack has ended.
    std::thread([&] { theirs = msg_stack_current(); }).join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    // The symbol carries the address of the function itself, cast to an object pointer. It must be
    // cast back before use and never treated as an object.
    EXPECT_EQ(gensym("__MSG_STACK_CURRENT__")->thing,
              reinterpret_cast<object *>(&msg_stack_current));
}

} // namespace
