// The media-capture permission checker: this system's answers (granted,
// nothing to request), and, through the permission seam, a system that
// asks: each status, a request answered on another thread reaching its
// object on the main thread with the right selector, a null object sent
// nothing, an object freed before the answer sent nothing; and the
// warning shown once in the console's message bar.
#include "tests/runtime/runtime_fixture.h"

#include "support/class_helpers.h"
#include "support/document_window_harness.h"

#include "dataview/console/qorwindowcontroller.h"
#include "midiaudio/midiaudio_entries.h"
#include "patcher/notify/patcher_messagebar.h"
#include "platform/capture_permission.h"
#include "qor/avauthchecker.h"
#include "qor/defer.h"
#include "qor/post.h"
#include "windows/wind/qor_top_level_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::CaptureStatus;
using qor::test::drain_queues;

// Records what the permission checker sends to an object and compares it with what a scripted
// system answered. A request starts a thread that gives the answer; the checker passes it on
// through the queues, and the listener's methods append it to one shared list. Tests therefore
// join the answering threads first and drain the queues second, and read the list only after that.
// The last test leaves the listener out and looks at the console's message bar instead.
struct Heard {
    std::string selector;
    qlong granted;
    bool main_thread;
};
// Has no lock: it relies on deliveries arriving while the main thread drains the queues.
std::vector<Heard> g_heard;

// Carries no data of its own, since what it hears goes to g_heard.
struct Listener {
    object ob;
};

// The method writes its own selector into the record, so a test can tell which of the two was
// called.
void heard_audio(Listener *, qlong granted) {
    g_heard.push_back({"audiocaptureauth", granted, systhread_ismainthread() != 0});
}
void heard_video(Listener *, qlong granted) {
    g_heard.push_back({"videocaptureauth", granted, systhread_ismainthread() != 0});
}

// Built on the first call and reused, so the class is registered once however many tests make a
// listener.
qorclass *listener_class() {
    static qorclass *c = [] {
        // The constructor makes nothing; the fixture allocates instances directly with
        // object_alloc.
        qorclass *made = class_new(qor::test::unique_name("avauth_", "listener").c_str(),
                                   qor::test::M(+[]() -> void * { return nullptr; }), nullptr,
                                   sizeof(Listener), nullptr, 0);
        class_addmethod(made, qor::test::M(heard_audio), "audiocaptureauth", ATOM_CANT, 0);
        class_addmethod(made, qor::test::M(heard_video), "videocaptureauth", ATOM_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

// A permission system the test describes: a status per media type, and
// requests answered on a thread of their own with the given answer.
struct AskingSystem {
    static inline CaptureStatus audio = qor::kCaptureNotDetermined;
    static inline CaptureStatus video = qor::kCaptureNotDetermined;
    static inline bool grant = true;
    static inline std::atomic<int> requests{0};
    // Filled by the thread that makes the request and emptied by join(), without a lock, so both
    // belong on the test's own thread.
    static inline std::vector<std::thread> answering;

    static qor::CapturePermissionCalls calls() {
        return {[] { return true; },
                [](const char *media) {
                    // Any media type other than audio gets the video status.
                    return std::string(media) == AVAUTH_MEDIA_AUDIO ? audio : video;
                },
                [](const char *, qor::CaptureAnswer answer, void *context) {
                    ++requests;
                    // Copied before the thread starts, so a test may change grant for its next
                    // request without altering this answer.
                    const bool given = grant;
                    answering.emplace_back([=] { answer(context, given); });
                }};
    }
    // When this returns, every answer has been given, though not yet delivered. Clearing the list
    // lets the next request start afresh.
    static void join() {
        for (std::thread &t : answering)
            t.join();
        answering.clear();
    }
};

class AvAuthChecker : public ::testing::Test {
protected:
    // The two statuses are not reset here, so a test that depends on them sets them itself.
    void SetUp() override {
        avauthchecker_init();
        g_heard.clear();
        AskingSystem::requests = 0;
        AskingSystem::grant = true;
        listener = static_cast<object *>(object_alloc(listener_class()));
        ASSERT_NE(listener, nullptr);
    }
    void TearDown() override {
        // Joining comes before draining so that no late answer is queued afterwards, and the
        // listener is freed last because a delivery may still be meant for it.
        AskingSystem::join();
        drain_queues();
        if (listener)
            object_free(listener);
    }
    object *listener = nullptr;
};

// Runs without the seam, so the answers are the platform's own.
TEST_F(AvAuthChecker, ThisSystemGrantsEveryMediaTypeAndSendsNoRequest) {
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("avauthchecker")), nullptr);
    EXPECT_TRUE(avauthchecker_hasaudioauthorization());
    EXPECT_TRUE(avauthchecker_hasrequestedaudioauthorization());
    EXPECT_TRUE(avauthchecker_hasauthorizationformediatype(AVAUTH_MEDIA_VIDEO));
    EXPECT_TRUE(avauthchecker_hasrequestedauthorizationformediatype(AVAUTH_MEDIA_VIDEO));
    // A null media type is refused even where everything is granted.
    EXPECT_FALSE(avauthchecker_hasauthorizationformediatype(nullptr));
    avauthchecker_requestaudioauthorization(listener);
    drain_queues();
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(AvAuthChecker, QueriesFollowTheStatusOfAnAskingSystem) {
    qor::ScopedCapturePermission seam(AskingSystem::calls());
    struct Row {
        CaptureStatus status;
        bool granted;
        bool requested;
    };
    // Only the undetermined status counts as not yet requested: a denied row is not granted, yet
    // was requested.
    const Row rows[] = {
        {qor::kCaptureNotDetermined, false, false},
        {qor::kCaptureRestricted, false, true},
        {qor::kCaptureDenied, false, true},
        {qor::kCaptureAuthorized, true, true},
    };
    for (const Row &row : rows) {
        AskingSystem::audio = row.status;
        // Video stays authorized while audio changes, which shows that each type is looked up
        // separately.
        AskingSystem::video = qor::kCaptureAuthorized;
        // Any thread may ask.
        qlong granted = -1, requested = -1;
        // Joined at once, so both locals can be read below without a lock.
        std::thread([&] {
            granted = avauthchecker_hasaudioauthorization();
            requested = avauthchecker_hasrequestedaudioauthorization();
        }).join();
        EXPECT_EQ(granted != 0, row.granted) << row.status;
        EXPECT_EQ(requested != 0, row.requested) << row.status;
        EXPECT_TRUE(avauthchecker_hasauthorizationformediatype(AVAUTH_MEDIA_VIDEO));
    }
}

TEST_F(AvAuthChecker, AnAnswerFromAnotherThreadReachesItsObjectOnTheMainThread) {
    qor::ScopedCapturePermission seam(AskingSystem::calls());
    AskingSystem::grant = true;
    // Joining after each request fixes the order: without it the video answer could be queued
    // first and the two records would swap.
    avauthchecker_requestaudioauthorization(listener);
    AskingSystem::join(); // answers in the order asked
    AskingSystem::grant = false;
    avauthchecker_requestaccessformediatype(AVAUTH_MEDIA_VIDEO, listener);
    AskingSystem::join();
    EXPECT_TRUE(g_heard.empty()) << "nothing is delivered off the main thread";
    drain_queues();
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].selector, "audiocaptureauth");
    EXPECT_EQ(g_heard[0].granted, 1);
    EXPECT_EQ(g_heard[1].selector, "videocaptureauth");
    EXPECT_EQ(g_heard[1].granted, 0);
    for (const Heard &h : g_heard)
        EXPECT_TRUE(h.main_thread);

    // A null object still asks the system, and hears nothing.
    avauthchecker_requestaudioauthorization(nullptr);
    // Audio, video and the null request make three. The count is read without a join because the
    // request is made inside the call.
    EXPECT_EQ(AskingSystem::requests, 3);
    // An object freed before the answer runs is sent nothing.
    avauthchecker_requestaudioauthorization(listener);
    // The answer is already waiting when its object is freed, which is the case under test.
    AskingSystem::join();
    object_free(listener);
    // Keeps TearDown from freeing the object again.
    listener = nullptr;
    // Drops the two earlier records, so the empty list speaks for both the null and the freed
    // object.
    g_heard.clear();
    drain_queues();
    EXPECT_TRUE(g_heard.empty());
}

TEST(AvAuthCheckerWarning, ShowsTheConsoleWithOneMessageInItsBar) {
    qor::test::DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    avauthchecker_warnaudiocapturedenied();
    // The second warning comes from another thread and is joined before the drain, so both have
    // been issued when the bar is read.
    std::thread([] { avauthchecker_warnaudiocapturedenied(); }).join();
    drain_queues();
    object *console = qorwindowcontroller_getstandalonepatcher();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(qorwindowcontroller_getstandalone(), nullptr);
    ASSERT_TRUE(harness.adopt(qorwindowcontroller_getwind(qorwindowcontroller_getstandalone())))
        << harness.failure();
    EXPECT_TRUE(harness.window()->isVisible());
    const char *message = nullptr, *link = nullptr, *hyperlink = nullptr;
    symbol *id = nullptr;
    // A result of 0 means that a message exists at this index; index 1 must give something else.
    ASSERT_EQ(jpatcher_get_obtrusiveerror(console, 0, nullptr, &message, nullptr, nullptr, &link,
                                          &hyperlink, &id),
              0);
    EXPECT_STREQ(message, "audio capture not authorized");
    EXPECT_STREQ(link, "authorize");
    EXPECT_STREQ(hyperlink, "qor:showaudiostatus");
    EXPECT_EQ(id, gensym("authaudiocapture"));
    EXPECT_NE(jpatcher_get_obtrusiveerror(console, 1, nullptr, &message, nullptr, nullptr, &link,
                                          &hyperlink, &id),
              0)
        << "the same warning is shown once";
    // The link is checked by the part of the hyperlink after "qor:".
    EXPECT_TRUE(qor::messagebar_linkallowed(gensym("showaudiostatus")));
    // The console outlives the harness's view of it, so its messages are cleared before it is shut
    // down.
    jpatcher_clearall_obtrusiveerrors(console);
    qorwindowcontroller_shutdown();
}

} // namespace
