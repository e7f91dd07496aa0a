// The application's scheduler messages: the ranges each setting accepts,
// the queries that answer a named object, the refresh rate in Hz, the
// overdrive holds and the tracer's hold, and load-bang suspension.
#include "tests/runtime/application/application_fixture.h"

#include "runtime/application/application_overdrive.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "support/hook_scope.h"
#include "qor/attr.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/systimer.h"

namespace {

using namespace qor::test;

// Each test changes process-wide scheduler settings by sending messages to the one application
// object, then reads them back through globals, scheduler calls or a listener bound to a name.
// SetUp saves the settings it can read and TearDown writes them back, so a test may leave them in
// disorder without affecting the next one. Overdrive and the event interval are not saved; they
// return to the fixed values 0 and 2.
class ApplicationScheduler : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        saved_increment = g_timer_increment;
        saved_flushrate = g_qor_flushrate;
        // An argument of -1 only reads here: the slop and the sysqelem throttle come back through
        // the pointer, the poll and queue throttles as the return value.
        sched_setslop(&saved_slop, -1.0);
        saved_poll = sched_setpollthrottle(-1, nullptr);
        saved_queue = sched_setqueuethrottle(-1, nullptr);
        sysqelem_setthrottle(-1, &saved_redraw);
        g_qor_optionsdirty = 0;
    }
    void TearDown() override {
        g_timer_increment = saved_increment;
        g_qor_flushrate = saved_flushrate;
        sched_setslop(nullptr, saved_slop);
        sched_setpollthrottle(saved_poll, nullptr);
        sched_setqueuethrottle(saved_queue, nullptr);
        sysqelem_setthrottle(saved_redraw, nullptr);
        // The query test expects "int 2" and the range test expects a refused 0 to leave 2, so
        // both rely on this value.
        object_attr_setlong(app, gensym("eventinterval"), 2);
        qor::qor_setoverdrive(0);
        // Cleared last, so the flag ends at 0 whatever the restoring calls above did to it.
        g_qor_optionsdirty = 0;
    }

    double saved_increment = 0, saved_flushrate = 0, saved_slop = 0;
    qlong saved_poll = 0, saved_queue = 0, saved_redraw = 0;
};

TEST_F(ApplicationScheduler, IntervalAcceptsOneToTwentyAndMarksTheOptionsDirty) {
    // Starting from an accepted value that none of the sends uses makes a wrongly taken interval
    // visible.
    g_timer_increment = 3.0;
    for (double outside : {0.5, 25.0, -1.0}) {
        send("interval", {F(outside)});
        EXPECT_EQ(g_timer_increment, 3.0) << outside;
        EXPECT_EQ(g_qor_optionsdirty, 0) << outside;
    }
    // The upper bound itself is accepted, and only an accepted value turns the flag from 0 to 1.
    send("interval", {F(20)});
    EXPECT_EQ(g_timer_increment, 20.0);
    EXPECT_EQ(g_qor_optionsdirty, 1);
}

TEST_F(ApplicationScheduler, SettersIgnoreValuesOutOfRange) {
    sched_setslop(nullptr, 7.0);
    send("setslop", {F(0.5)});
    double slop = 0;
    EXPECT_EQ(*sched_setslop(&slop, -1.0), 7.0);
    send("setslop", {F(2)});
    EXPECT_EQ(*sched_setslop(&slop, -1.0), 2.0);

    struct Throttle {
        const char *setter;
        qlong (*read)();
    };
    // The lambdas capture nothing, so they convert to the plain function pointer and one loop can
    // cover three settings that are read in different ways.
    const Throttle throttles[] = {
        {"setpollthrottle", [] { return sched_setpollthrottle(-1, nullptr); }},
        {"setqueuethrottle", [] { return sched_setqueuethrottle(-1, nullptr); }},
        {"setsysqelemthrottle",
         [] {
             qlong n = 0;
             sysqelem_setthrottle(-1, &n);
             return n;
         }},
    };
    for (const Throttle &t : throttles) {
        send(t.setter, {L(17)});
        EXPECT_EQ(t.read(), 17) << t.setter;
        // One read after both sends is enough: if either 0 or -4 were taken, the setting would no
        // longer be 17.
        send(t.setter, {L(0)});
        send(t.setter, {L(-4)});
        EXPECT_EQ(t.read(), 17) << t.setter;
    }

    send("seteventinterval", {L(0)});
    EXPECT_EQ(object_attr_getlong(app, gensym("eventinterval")), 2);
    send("seteventinterval", {L(5)});
    EXPECT_EQ(object_attr_getlong(app, gensym("eventinterval")), 5);
}

TEST_F(ApplicationScheduler, QueriesAnswerTheNamedObjectAndNobodyWhenUnbound) {
    BoundListener asker("application_scheduler_asker");
    send("setslop", {F(4)});
    send("setpollthrottle", {L(9)});
    send("enablerefresh", {L(0)});
    // The order of this list is the order of the answers expected below.
    for (const char *query : {"checkpreempt", "geteventinterval", "getslop", "getpollthrottle",
                              "getenablerefresh", "sendinterval"})
        send(query, {S(asker.name()->name)});
    // Refresh is switched on again as soon as the answers are in, because SetUp and TearDown do
    // not cover it.
    send("enablerefresh", {L(1)});
    std::vector<std::string> expected = {"int 0", "int 2", "float 4", "int 9", "int 0"};
    // The interval is not set by this test, so its text is built from the current value with the
    // same formatting the listener uses.
    expected.push_back("float " + atom_text(F(g_timer_increment)));
    EXPECT_EQ(asker.heard, expected);

    const size_t before = asker.heard.size();
    for (const char *query : {"checkpreempt", "geteventinterval", "getslop", "getrefreshrate"})
        send(query, {S("application_scheduler_nobody")});
    EXPECT_EQ(asker.heard.size(), before);
}

TEST_F(ApplicationScheduler, RefreshRateIsGivenInHertzAndZeroKeepsThePeriod) {
    BoundListener asker("application_refresh_asker");
    // The rate is stored as a period in milliseconds: 1000 / 30 = 33.333.
    send("refreshrate", {F(30)});
    EXPECT_NEAR(g_qor_flushrate, 33.333, 0.001);
    // Zero has no period, as 1000 / 0 shows, so the earlier 33.333 must survive.
    send("refreshrate", {F(0)});
    EXPECT_NEAR(g_qor_flushrate, 33.333, 0.001);
    send("getrefreshrate", {S(asker.name()->name)});
    ASSERT_EQ(asker.heard.size(), 1u);
    // The query converts back, 1000 / 33.333 = 30, and the listener's %g drops any rounding error
    // past six digits.
    EXPECT_EQ(asker.heard[0], "float 30");
}

// One message and the overdrive state expected right after it. On a lock the flag is the state
// asked for; on an unlock it does not decide the result, as the sequences below show.
struct HoldStep {
    const char *action; // "lock" or "unlock"
    qlong flag;
    uint8_t overdrive_after;
};

// Each sequence starts from the state named, then takes its steps.
void run_holds(object *app, uint8_t start, std::initializer_list<HoldStep> steps) {
    // Set directly, because the last release must come back to this state. A failed ASSERT leaves
    // only this helper, not the test that called it.
    qor::qor_setoverdrive(start);
    ASSERT_EQ(g_qor_preempt, start);
    int n = 0;
    for (const HoldStep &step : steps) {
        object_method(
            app, gensym(step.action == std::string("lock") ? "lockoverdrive" : "unlockoverdrive"),
            reinterpret_cast<void *>(step.flag));
        EXPECT_EQ(g_qor_preempt, step.overdrive_after)
            << "start " << int(start) << ", step " << n << " " << step.action << " " << step.flag;
        ++n;
    }
    // Every sequence must end with no holds, including the lone unlock, which must not take the
    // count below zero.
    EXPECT_EQ(g_qor_lockpreempt, 0);
}

TEST_F(ApplicationScheduler, OverdriveHoldsNestAndTheLastReleaseRestores) {
    // A nested hold can turn overdrive on but not off.
    run_holds(app, 0, {{"lock", 1, 1}, {"lock", 0, 1}, {"unlock", 0, 1}, {"unlock", 0, 0}});
    // A release while other holds remain leaves overdrive as it is.
    run_holds(app, 1, {{"lock", 0, 0}, {"lock", 1, 1}, {"unlock", 1, 1}, {"unlock", 0, 1}});
    // The first unlock passes 1 but one hold remains, so overdrive stays 0; the second ends the
    // last hold and brings back the starting 1.
    run_holds(app, 1, {{"lock", 0, 0}, {"lock", 0, 0}, {"unlock", 1, 0}, {"unlock", 1, 1}});
    // A release without a hold changes nothing.
    run_holds(app, 1, {{"unlock", 0, 1}});
}

TEST_F(ApplicationScheduler, PreemptSetsTheOverdrivePreferenceAndWhatTheUserWants) {
    // Any nonzero number is meant as on: 7 is stored as 1.
    send("preempt", {L(7)});
    EXPECT_EQ(object_attr_getlong(app, gensym("overdrive")), 1);
    EXPECT_EQ(g_qor_preempt, 1);
    EXPECT_EQ(g_qor_wantpreempt, 1);
    // Setting the attribute without the message must change both the running state and the wanted
    // one.
    object_attr_setchar(app, gensym("overdrive"), 0); // as the preferences window does
    EXPECT_EQ(g_qor_preempt, 0);
    EXPECT_EQ(g_qor_wantpreempt, 0);
    send("setoption", {S("overdrive"), L(0x101)});
    EXPECT_EQ(g_qor_preempt, 1) << "the option's low byte";
}

TEST_F(ApplicationScheduler, TracingHoldsOverdriveOffUntilItEnds) {
    qor::qor_setoverdrive(1);
    // Tracing takes one hold of the same kind as "lockoverdrive": the count goes from 0 to 1 and
    // overdrive from 1 to 0, and ending the trace undoes both.
    trace_enable(1);
    EXPECT_EQ(g_qor_preempt, 0);
    EXPECT_EQ(g_qor_lockpreempt, 1);
    trace_enable(0);
    EXPECT_EQ(g_qor_preempt, 1);
    EXPECT_EQ(g_qor_lockpreempt, 0);
}

// At namespace scope, so that the hook lambdas can reach it without a capture.
int suspensions = 0;

TEST_F(ApplicationScheduler, LoadBangSuspensionAnswersZeroAndReachesTheQueue) {
    // The first call below checks the answer with no queue hooked up, so the table has to start
    // empty.
    HooksEmptied<qor::ApplicationHooks> emptied(qor::application_hooks());
    // Preset to -1 so that an answer of 0 can be told from a result nobody wrote.
    atom result = L(-1);
    EXPECT_EQ(object_method_typed(app, gensym("loadbangsuspend"), 0, nullptr, &result), 0);
    EXPECT_EQ(atom_getlong(&result), 0) << "without a queue there is nothing to hold";
    qor::application_hooks().loadbang_suspend = [] { ++suspensions; };
    qor::application_hooks().loadbang_resume = [] { --suspensions; };
    for (const char *message : {"loadbangsuspend", "loadbangsuspend"}) {
        result = L(-1);
        object_method_typed(app, gensym(message), 0, nullptr, &result);
        EXPECT_EQ(atom_getlong(&result), 0);
    }
    EXPECT_EQ(suspensions, 2) << "suspensions nest";
    for (const char *message : {"loadbangresume", "loadbangresume"})
        object_method_typed(app, gensym(message), 0, nullptr, &result);
    EXPECT_EQ(suspensions, 0);
}

} // namespace
