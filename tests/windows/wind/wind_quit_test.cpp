// The quit request: refused while the debugger holds the main thread;
// otherwise the workspace hears might-quit, the windows are asked to
// close, and the run loop is told to quit only when none refused.
#include "core/classes/class_record.h"
#include "support/test_paths.h"
#include "windows/dialogs/alert_utils.h"
#include "runtime/application/application_record.h"
#include "runtime/startup/startup_internal.h"
#include "runtime/workspace/workspace.h"
#include "runtime/workspace/workspace_hooks.h"
#include "support/boot.h"
#include "support/hook_scope.h"
#include "windows/system/system_services.h"
#include "windows/wind/jwind.h"
#include "support/window_owner.h"
#include "windows/windows_entries.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// The hooks and the loop's method are plain functions with no context argument, so they reach the
// running test's list through this pointer. SetUp aims it at the fixture's own vector before
// installing them.
std::vector<std::string> *g_events = nullptr;

struct FakeLoop {
    object ob;
};

void *loop_quit(FakeLoop *, qlong really) {
    g_events->push_back("loop quit " + std::to_string(really));
    return nullptr;
}

// Ignores the dictionary and reports success, so the quit goes on without touching the disk.
qerr disk_write(dictionary *) {
    g_events->push_back("written");
    return QERR_NONE;
}
void disk_end() { g_events->push_back("session ended"); }

// The context passed to alert_setresponder comes back as self, which puts alerts in the same list
// as the other events and keeps their relative order.
int respond(void *self, const qor::AlertRequest &r) {
    static_cast<std::vector<std::string> *>(self)->push_back(std::string("alert ") + r.message);
    return 0;
}

class WindQuit : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        app = qor::application_object_init();
        ASSERT_NE(app, nullptr);
        g_events = &events;
        qor::workspace_hooks().write = disk_write;
        qor::workspace_hooks().end_session = disk_end;
        // SetUp runs once per test, but the class is made only the first time.
        static qorclass *loop_class = [] {
            qorclass *c =
                class_new("wind_quit_test_loop", nullptr, nullptr, sizeof(FakeLoop), nullptr, 0);
            class_addmethod(c, qor::as_method(loop_quit), "quit", ATOM_CANT, 0);
            return c;
        }();
        loop = static_cast<object *>(object_alloc(loop_class));
        // The symbol's binding is global to the process, so the previous one is kept for TearDown
        // to put back.
        saved_loop = gensym("qorapplication")->thing;
        gensym("qorapplication")->thing = loop;
        previous = qor::alert_setresponder(respond, &events);
        ws = qorworkspace_getglobal();
        qorworkspace_adddata(ws, "p", dictionary_new());
        // The application object outlives each test, and an accepted quit leaves this attribute at
        // 1.
        object_attr_setlong(app, gensym("quitting"), 0);
    }
    void TearDown() override {
        qor::alert_setresponder(previous.responder, previous.context);
        // Unbinds the fake loop before it is freed, so the symbol does not point at a dead object.
        gensym("qorapplication")->thing = saved_loop;
        object_free(loop);
        object_attr_setlong(app, gensym("quitting"), 0);
        g_msg_debug_intraceloop = 0;
        qorworkspace_shutdown();
    }
    qlong quitting() const { return object_attr_getlong(app, gensym("quitting")); }

    // As a member it is built before SetUp installs the two hooks and destroyed after TearDown, so
    // the workspace shutdown there still runs with them in place.
    qor::test::HooksEmptied<qor::WorkspaceHooks> hooks{qor::workspace_hooks()};
    std::vector<std::string> events;
    object *app = nullptr, *loop = nullptr, *saved_loop = nullptr;
    qorworkspace *ws = nullptr;
    qor::AlertResponderSlot previous;
};

TEST_F(WindQuit, IsRefusedWithAnAlertWhileTheDebuggerHoldsTheMainThread) {
    g_msg_debug_intraceloop = 1;
    wind_quit();
    // Comparing the whole list also proves that nothing was written and the loop was not told to
    // quit.
    EXPECT_EQ(events, std::vector<std::string>{"alert Quitting is not possible now"});
    EXPECT_EQ(quitting(), 0);
    EXPECT_FALSE(qor::qorworkspace_quitting(ws));
}

TEST_F(WindQuit, AcceptedWhenEveryWindowClosesWritesTheWorkspaceAndEndsTheLoop) {
    // With 0 windows nothing can refuse, and the quit must still run to its end; with 2, both must
    // close first.
    for (int windows : {0, 2}) {
        // The first pass leaves three events and quitting at 1, which would spoil the second.
        events.clear();
        object_attr_setlong(app, gensym("quitting"), 0);
        for (int i = 0; i < windows; ++i)
            qor::test::owned_window("closes");
        wind_quit();
        EXPECT_EQ(jwind_getcount(), 0) << windows;
        // The order counts: the workspace is written and its session ended before the loop is told
        // to stop.
        EXPECT_EQ(events, (std::vector<std::string>{"written", "session ended", "loop quit 1"}))
            << windows;
        EXPECT_EQ(quitting(), 1);
        EXPECT_FALSE(qor::qorworkspace_quitting(ws));
    }
}

TEST_F(WindQuit, AWindowThatRefusesCancelsTheQuit) {
    t_jwind *stays = qor::test::owned_window("refuses");
    ASSERT_NE(stays, nullptr);
    qor::test::owner_of(stays)->forbid = 1;
    qor::test::owned_window("closes");
    wind_quit();
    // Two windows were open and one is left: the willing one closes even though the quit as a
    // whole is cancelled.
    EXPECT_EQ(jwind_getcount(), 1);
    EXPECT_TRUE(events.empty()) << "nothing written, the loop goes on";
    EXPECT_EQ(quitting(), 0);
    EXPECT_FALSE(qor::qorworkspace_quitting(ws)) << "the quit was cancelled";
    // The refusal is lifted first, or the window would stay open into later tests.
    qor::test::owner_of(stays)->forbid = 0;
    jwind_close(&stays->w_ob); // its owner frees it and itself
}

// A restart asked for with a quit that a window then refused is called
// off: its helper would otherwise start a second instance at a later quit.
// One accepted quit keeps it waiting. The helper would start /bin/true,
// never this test program.
TEST_F(WindQuit, ARefusedQuitEndsTheRestartHelper) {
    t_jwind *stays = qor::test::owned_window("refuses");
    qor::test::owner_of(stays)->forbid = 1;
    ASSERT_EQ(qor::system_relaunch_spawn(QOR_RELAUNCH_HELPER, "/bin/true"), 0);
    // Read before the quit, because the pending value is 0 once the helper has been called off.
    const pid_t helper = pid_t(qor::system_relaunch_pending());
    ASSERT_GT(helper, 0);
    wind_quit();
    EXPECT_EQ(qor::system_relaunch_pending(), 0);
    // Signal 0 delivers nothing and only checks that the process exists. An ended child not yet
    // waited for still counts as existing, so a failure here shows it was reaped too.
    EXPECT_NE(kill(helper, 0), 0) << "ended and reaped";
    qor::test::owner_of(stays)->forbid = 0;
    jwind_close(&stays->w_ob); // its owner frees it and itself

    // The first helper is gone, so the accepted case needs a new one. No window is left to refuse
    // this time.
    ASSERT_EQ(qor::system_relaunch_spawn(QOR_RELAUNCH_HELPER, "/bin/true"), 0);
    wind_quit();
    EXPECT_EQ(quitting(), 1);
    EXPECT_NE(qor::system_relaunch_pending(), 0);
    qor::system_relaunch_cancel(); // this test process goes on
    EXPECT_EQ(qor::system_relaunch_pending(), 0);
}

} // namespace
