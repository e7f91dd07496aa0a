// Opening a device asks for capture permission only when it has inputs:
// through the permission seam, a system never asked gets a request whose
// refusal reaches the wrapper as "audiocaptureauth" 0 and shows the
// warning; one that refused before shows it at once; an output-only
// device asks nothing. The warning lands once in the console's bar.
#include "tests/midiaudio/audio/audio_devices.h"
#include "tests/midiaudio/audio/engine_stand_in.h"
#include "tests/runtime/runtime_fixture.h"

#include "support/document_window_harness.h"

#include "dataview/console/qorwindowcontroller.h"
#include "midiaudio/audio/audio_device_registry.h"
#include "midiaudio/audio/jaudiowrapper.h"
#include "patcher/notify/patcher_messagebar.h"
#include "platform/capture_permission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::audio::AlsaFileDevice;
using qor::test::audio::JackDummyServer;

// The state is static, so it outlives each test: SetUp zeroes the request count and join() empties
// the thread list, while status keeps its last value until a test sets it.
struct RefusingSystem {
    static inline qor::CaptureStatus status = qor::kCaptureNotDetermined;
    static inline std::atomic<int> requests{0};
    static inline std::vector<std::thread> answering;
    static qor::CapturePermissionCalls calls() {
        return {[] { return true; }, [](const char *) { return status; },
                [](const char *, qor::CaptureAnswer answer, void *context) {
                    ++requests;
                    // The refusal comes from another thread, with copies of the answer function
                    // and context. The list has no lock, so a request must not overlap join().
                    answering.emplace_back([=] { answer(context, false); });
                }};
    }
    // Returns once every pending answer has been delivered. Clearing the list lets TearDown call
    // this again after a test has: joining the same thread twice would throw.
    static void join() {
        for (std::thread &t : answering)
            t.join();
        answering.clear();
    }
};

// Counts by asking for index 0, 1, 2 and so on until the lookup returns nonzero; with one warning,
// index 0 succeeds, index 1 fails and the result is 1.
qlong bar_entries(object *console) {
    qlong n = 0;
    while (jpatcher_get_obtrusiveerror(console, n, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr) == 0)
        ++n;
    return n;
}

class WrapperPermission : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest runs TearDown even after this skip, so TearDown has to cope with an empty
        // wrapper list and no console.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        jaudiowrapper_initclass();
        RefusingSystem::requests = 0;
    }
    void TearDown() override {
        // Answers finish first, so none calls back while wrappers are being freed; what they
        // queued then runs below, before the bar is cleared, and cannot leak a warning into the
        // next test.
        RefusingSystem::join();
        for (object *w : wrappers)
            engine_wrapper_free(w);
        qor::test::drain_queues();
        if (object *console = qorwindowcontroller_getstandalonepatcher())
            jpatcher_clearall_obtrusiveerrors(console);
        qorwindowcontroller_shutdown();
        // Comes after the wrappers are freed, because device types stay in the registry while a
        // wrapper still holds one.
        qor::audio::registry_shutdown();
    }
    // The fixture frees what this returns, so a test that frees a wrapper itself must also take it
    // off the list. An unmade wrapper comes back null and is not listed.
    object *wrapper(const char *type, const char *input, const char *output) {
        object *w = engine_wrapper_new(&owner, type);
        if (w) {
            engine_createdevice(w, input, output);
            wrappers.push_back(w);
        }
        return w;
    }
    qor::test::DocumentWindowHarness harness;
    object owner{};
    std::vector<object *> wrappers;
};

TEST_F(WrapperPermission, InputsNeverAskedForAreRequestedAndARefusalWarns) {
    AlsaFileDevice alsa;
    qor::ScopedCapturePermission seam(RefusingSystem::calls());
    RefusingSystem::status = qor::kCaptureNotDetermined;
    object *w = wrapper("ALSA", "default", "default");
    ASSERT_NE(w, nullptr);
    engine_send(w, "start", 0);
    EXPECT_EQ(RefusingSystem::requests, 1);
    // The answering thread may already have run, yet the console must still be missing: an answer
    // only queues the warning, and draining the queues on this thread shows it.
    EXPECT_EQ(qorwindowcontroller_getstandalonepatcher(), nullptr) << "no warning before the answer";
    RefusingSystem::join();
    qor::test::drain_queues();
    object *console = qorwindowcontroller_getstandalonepatcher();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(bar_entries(console), 1);
    engine_send(w, "stop", 0);
}

TEST_F(WrapperPermission, ARefusalGivenBeforeWarnsAtOnceAndOnlyOnce) {
    AlsaFileDevice alsa;
    qor::ScopedCapturePermission seam(RefusingSystem::calls());
    RefusingSystem::status = qor::kCaptureDenied;
    object *first = wrapper("ALSA", "default", "default");
    object *second = wrapper("ALSA", "default", "default");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    engine_send(first, "start", 0);
    engine_send(first, "stop", 0);
    // A second wrapper is told of the refusal after the first has already warned, so the single
    // entry expected below shows that repeats are dropped across wrappers, not just within one.
    engine_send(second, "audiocaptureauth", 0);
    engine_send(second, "audiocaptureauth", 1);
    EXPECT_EQ(RefusingSystem::requests, 0);
    object *console = qorwindowcontroller_getstandalonepatcher();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(bar_entries(console), 1) << "the same warning is shown once";
    const char *message = nullptr;
    jpatcher_get_obtrusiveerror(console, 0, nullptr, &message, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    EXPECT_STREQ(message, "audio capture not authorized");
}

TEST_F(WrapperPermission, AnOutputOnlyDeviceAsksNothing) {
    JackDummyServer jack;
    ASSERT_TRUE(jack.ready());
    qor::ScopedCapturePermission seam(RefusingSystem::calls());
    // Denied is the telling choice here: had the start consulted the permission at all, a warning
    // would have created the console.
    RefusingSystem::status = qor::kCaptureDenied;
    object *w = wrapper("JACK", "", "system");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(engine_query(w, "getnuminputchannels", 0, 0), 0);
    engine_send(w, "start", 0);
    engine_send(w, "stop", 0);
    EXPECT_EQ(RefusingSystem::requests, 0);
    EXPECT_EQ(qorwindowcontroller_getstandalonepatcher(), nullptr);
    // The server is a local and ends with this body, before TearDown, so the wrapper has to go
    // now. Emptying the list keeps TearDown from freeing it twice.
    engine_wrapper_free(w);
    wrappers.clear();
}

} // namespace
