// The audio-device wrapper as the audio engine drives it, through the C
// stand-in's object_method calls: the device types and "None"-first
// lists, the answers of a wrapper without a device, and two devices that
// need no sound card: ALSA's file plugin (what the callback writes lands
// in the output file, the input file's samples reach the callback) and
// JACK's dummy server (its one rate and size, the hardware callback after
// a port is disconnected, reopening only for a changed rate).
#include "tests/midiaudio/audio/audio_devices.h"
#include "tests/midiaudio/audio/engine_stand_in.h"

#include "support/post_capture.h"
#include "support/window_settle.h"

#include "midiaudio/audio/audio_device_registry.h"
#include "midiaudio/audio/jaudiowrapper.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

extern "C" void jpatcher_api_init(void);

namespace {

using qor::test::audio::AlsaFileDevice;
using qor::test::audio::JackDummyServer;

// What the engine's callbacks saw, written on the device thread.
struct Heard {
    std::atomic<int> blocks{0};
    std::atomic<int> hardware{0};
    std::atomic<int> ninputs{-1}, noutputs{-1}, frames{-1};
    std::atomic<float> first_left{0}, first_right{0};
    std::atomic<bool> inputs_seen{false};
    std::atomic<int> written{0}; // samples written into outputs, per channel
};
Heard *g_heard = nullptr;

// Writes a ramp on both outputs: left n, right -n, n counting written
// frames, scaled to 2^-16 so that the 32-bit file holds n << 15.
void ramp_io(object *owner, const float *const *inputs, int ninputs, float *const *outputs,
             int noutputs, int frames) {
    Heard &h = *g_heard;
    h.ninputs = ninputs;
    h.noutputs = noutputs;
    h.frames = frames;
    if (ninputs >= 2 && !h.inputs_seen) {
        h.first_left = inputs[0][0];
        h.first_right = inputs[1][0];
        h.inputs_seen = true;
    }
    int at = h.written;
    for (int i = 0; i < frames; ++i, ++at)
        for (int c = 0; c < noutputs; ++c)
            outputs[c][i] = float(at % 256 + 1) / 65536.0f * (c ? -1.0f : 1.0f);
    h.written = at;
    ++h.blocks;
}

void count_io(object *, const float *const *, int, float *const *, int, int) { ++g_heard->blocks; }
void other_io(object *, const float *const *, int, float *const *outputs, int noutputs, int frames) {
    for (int c = 0; c < noutputs; ++c)
        for (int i = 0; i < frames; ++i)
            outputs[c][i] = 0;
    ++g_heard->hardware; // counted apart from count_io's blocks
}
void hardware_changed(object *) { ++g_heard->hardware; }

template <typename Fn> bool wait_for(Fn done, int bound_ms = 20000) {
    return qor::test::pump_until(done, bound_ms);
}

class AudioWrapper : public ::testing::Test {
protected:
    void SetUp() override {
        // Fresh device types: a type scans for its devices once, and the
        // devices here are made and ended by each test.
        jaudiowrapper_initclass();
        g_heard = &heard;
    }
    // Before the device's server ends.
    void drop() {
        if (wrapper)
            engine_wrapper_free(wrapper);
        wrapper = nullptr;
    }
    void TearDown() override {
        if (wrapper)
            engine_wrapper_free(wrapper);
        g_heard = nullptr;
        qor::audio::registry_shutdown();
    }
    object *make(const char *type) {
        wrapper = engine_wrapper_new(&owner, type);
        return wrapper;
    }
    std::string names(const char *selector, long output = -1, int *untouched = nullptr) {
        char joined[8192];
        int left = 0;
        engine_names(wrapper, selector, output, joined, sizeof joined, &left);
        if (untouched)
            *untouched = left;
        return joined;
    }
    juce::ScopedJuceInitialiser_GUI toolkit; // this thread is the message thread
    object owner{};
    object *wrapper = nullptr;
    Heard heard;
};

TEST_F(AudioWrapper, TypesInTheLibrarysOrderAndCreationByName) {
    char types[256];
    EXPECT_EQ(engine_types(types, sizeof types), 2);
    EXPECT_STREQ(types, "ALSA|JACK");
    symbol **a = nullptr, **b = nullptr;
    long n = 0;
    object *list = static_cast<object *>(object_new(gensym("nobox"), gensym("jaw_typelist")));
    object_method(list, gensym("gettypes"), &a, &n);
    object_method(list, gensym("gettypes"), &b, &n);
    EXPECT_EQ(a, b) << "the registry's own array, not a copy";
    object_free(list);

    qor::test::PostCapture posts;
    EXPECT_EQ(make("CoreAudio"), nullptr);
    EXPECT_TRUE(posts.contains("unknown audio device type CoreAudio"));
    EXPECT_EQ(make("alsa"), nullptr) << "names are matched exactly";
    ASSERT_NE(make(""), nullptr) << "the empty name is the first type";
    EXPECT_EQ(reinterpret_cast<jaudiowrapper *>(wrapper)->type, qor::audio::registry_type(0));
}

// Without the test configuration ALSA lists nothing, and no JACK server
// runs: every query answers its value for a missing device.
TEST_F(AudioWrapper, WithoutDevicesEveryAnswerIsTheMissingDevicesOne) {
    for (const char *type : {"ALSA", "JACK"}) {
        SCOPED_TRACE(type);
        ASSERT_NE(make(type), nullptr);
        EXPECT_EQ(names("getdevicenames", 0), "None");
        EXPECT_EQ(names("getdevicenames", 1), "None");
        int untouched = 0;
        EXPECT_EQ(names("getinputchannelnames", -1, &untouched), "");
        EXPECT_TRUE(untouched);
        double rates[4];
        long sizes[4];
        EXPECT_EQ(engine_rates(wrapper, rates, 4, &untouched), 0);
        EXPECT_TRUE(untouched);
        EXPECT_EQ(engine_sizes(wrapper, sizes, 4, &untouched), 0);
        EXPECT_TRUE(untouched);
        EXPECT_EQ(engine_query(wrapper, "getnuminputchannels", 0, 0), 0);
        EXPECT_EQ(engine_query(wrapper, "getnumoutputchannels", 0, 0), 0);
        EXPECT_EQ(engine_query(wrapper, "getdefaultdeviceindex", 1, 1), 0);
        EXPECT_EQ(engine_query(wrapper, "getcurrentoutputdeviceindex", 0, 0), 0);
        EXPECT_EQ(engine_query(wrapper, "getdefaultvectorsize", 0, 0), 512);
        EXPECT_EQ(engine_defaultrate(wrapper), 44100);
        engine_createdevice(wrapper, "no such input", "no such output");
        EXPECT_EQ(reinterpret_cast<jaudiowrapper *>(wrapper)->device, nullptr);
        engine_install(wrapper, count_io, hardware_changed);
        engine_send(wrapper, "start", 0);
        engine_send(wrapper, "setsamplerate", 48000);
        engine_send(wrapper, "stop", 0);
        EXPECT_EQ(heard.blocks, 0);
        engine_wrapper_free(wrapper);
        wrapper = nullptr;
    }
}

TEST_F(AudioWrapper, AlsaFileDeviceCarriesTheCallbacksSamplesBothWays) {
    AlsaFileDevice alsa;
    ASSERT_NE(make("ALSA"), nullptr);
    // The configuration's own device, first, after "None".
    EXPECT_EQ(names("getdevicenames", 1), "None|default");
    EXPECT_EQ(names("getdevicenames", 0), "None|default");
    // The library's default is its first device: 1 in the list with "None".
    EXPECT_EQ(engine_query(wrapper, "getdefaultdeviceindex", 1, 1), 1);
    EXPECT_EQ(engine_query(wrapper, "getdefaultdeviceindex", 1, 0), 1);
    // A device for the default names exists, but no names were given yet.
    EXPECT_NE(reinterpret_cast<jaudiowrapper *>(wrapper)->device, nullptr);
    EXPECT_EQ(engine_query(wrapper, "getcurrentinputdeviceindex", 0, 0), 0);
    EXPECT_EQ(engine_query(wrapper, "getcurrentoutputdeviceindex", 0, 0), 0);

    engine_createdevice(wrapper, "default", "default");
    EXPECT_EQ(engine_query(wrapper, "getcurrentinputdeviceindex", 0, 0), 1);
    EXPECT_EQ(engine_query(wrapper, "getcurrentoutputdeviceindex", 0, 0), 1);
    // The converter takes any number of channels: the wrapper opens all.
    const long ninputs = engine_query(wrapper, "getnuminputchannels", 0, 0);
    const long noutputs = engine_query(wrapper, "getnumoutputchannels", 0, 0);
    EXPECT_GE(ninputs, 2);
    EXPECT_GE(noutputs, 2);
    int untouched_names = 1;
    const std::string channel_names = names("getoutputchannelnames", -1, &untouched_names);
    EXPECT_FALSE(untouched_names);
    EXPECT_EQ(long(std::count(channel_names.begin(), channel_names.end(), '|')) + 1, noutputs);
    double rates[16] = {};
    int untouched = 1;
    const long nrates = engine_rates(wrapper, rates, 16, &untouched);
    ASSERT_GE(nrates, 1);
    EXPECT_FALSE(untouched);
    // The converter offers many rates, 44100 among them.
    EXPECT_EQ(engine_defaultrate(wrapper), 44100);

    engine_send(wrapper, "setsamplerate", 48000);
    engine_send(wrapper, "setvectorsize", 512);
    engine_install(wrapper, ramp_io, hardware_changed);
    engine_send(wrapper, "start", 0);
    ASSERT_TRUE(wait_for([&] { return heard.blocks >= 20; })) << heard.blocks;
    engine_send(wrapper, "stop", 0);
    EXPECT_EQ(heard.ninputs, ninputs);
    EXPECT_EQ(heard.noutputs, noutputs);
    ASSERT_TRUE(heard.inputs_seen);
    // The device reads ahead of the first block: the block holds some
    // frame k of the input file, (k % 1000 + 1) << 16 and its negative.
    const double left = double(heard.first_left) * 2147483648.0;
    EXPECT_EQ(std::fmod(left, 65536.0), 0.0) << left;
    EXPECT_GE(left, 65536.0);
    EXPECT_LE(left, 1000 * 65536.0);
    EXPECT_EQ(heard.first_right, -heard.first_left);

    // After the silence the device starts with, the file holds the ramp
    // the callback wrote, frame for frame, on the first two channels.
    const std::vector<int32_t> played = alsa.played();
    size_t first = 0;
    while (2 * first < played.size() && played[2 * first] == 0)
        ++first;
    ASSERT_GE(played.size(), 2 * (first + 300)) << "frames played: " << played.size() / 2;
    for (size_t frame = 0; frame < 300; ++frame) {
        SCOPED_TRACE(frame);
        const int32_t expected = int32_t((frame % 256 + 1) << 15);
        ASSERT_EQ(played[2 * (first + frame)], expected);
        ASSERT_EQ(played[2 * (first + frame) + 1], -expected);
    }
    // "stop" leaves the device open; "stop" again changes nothing.
    engine_send(wrapper, "stop", 0);
}

TEST_F(AudioWrapper, JackDummyServerOffersItsRateAndSizeAndReportsDisconnections) {
    JackDummyServer jack;
    ASSERT_TRUE(jack.ready()) << "jackd did not start (scripts/install-deps.sh installs jackd2)";
    ASSERT_NE(make("JACK"), nullptr);
    EXPECT_EQ(names("getdevicenames", 0), "None|system");
    EXPECT_EQ(names("getdevicenames", 1), "None|system");
    engine_createdevice(wrapper, "system", "system");
    double rates[4] = {};
    long sizes[4] = {};
    int untouched = 1;
    ASSERT_EQ(engine_rates(wrapper, rates, 4, &untouched), 1);
    EXPECT_EQ(rates[0], 48000);
    ASSERT_EQ(engine_sizes(wrapper, sizes, 4, &untouched), 1);
    EXPECT_EQ(sizes[0], 256);
    EXPECT_EQ(engine_defaultrate(wrapper), 48000) << "the first rate when 44100 is not offered";
    EXPECT_EQ(engine_query(wrapper, "getdefaultvectorsize", 0, 0), 256);
    EXPECT_EQ(engine_query(wrapper, "getnuminputchannels", 0, 0), 2);
    EXPECT_EQ(engine_query(wrapper, "getnumoutputchannels", 0, 0), 2);

    engine_install(wrapper, ramp_io, hardware_changed);
    engine_send(wrapper, "start", 0);
    ASSERT_TRUE(wait_for([&] { return heard.blocks >= 10; }));
    EXPECT_EQ(heard.frames, 256);
    EXPECT_EQ(heard.noutputs, 2);
    ASSERT_TRUE(wait_for([&] { return jack.connections().find("system:playback_1") != std::string::npos &&
                                      jack.connections().find("Qor:out_1") != std::string::npos; }));

    // The ports' connections changed: the type reports a device-list change.
    heard.hardware = 0;
    ASSERT_TRUE(jack.disconnect("Qor:out_1", "system:playback_1"));
    EXPECT_TRUE(wait_for([&] { return heard.hardware > 0; })) << jack.connections();

    // A rate already stored reopens nothing: no connection changes, no
    // report. A new one reopens the playing device, which plays on.
    engine_send(wrapper, "setsamplerate", 48000);
    ASSERT_TRUE(wait_for([&] { return heard.hardware > 1; }));
    wait_for([] { return false; }, 300);
    const int reports = heard.hardware;
    engine_send(wrapper, "setsamplerate", 48000);
    wait_for([] { return false; }, 500);
    EXPECT_EQ(heard.hardware, reports);
    const int before = heard.blocks;
    EXPECT_TRUE(wait_for([&] { return heard.blocks > before + 5; })) << "playing after reopening";
    engine_send(wrapper, "stop", 0);
    drop();
}

// The I/O callback is swapped while the device thread calls it: each block
// sees one whole callback, never a torn one (ThreadSanitizer's list). The
// file device has no clock, so its thread calls back without pause.
TEST_F(AudioWrapper, CallbackSwappedWhilePlaying) {
    AlsaFileDevice alsa;
    ASSERT_NE(make("ALSA"), nullptr);
    engine_createdevice(wrapper, "default", "default");
    engine_install(wrapper, count_io, nullptr);
    engine_send(wrapper, "start", 0);
    ASSERT_TRUE(wait_for([&] { return heard.blocks >= 3; }));
    // At least 200 swaps, and on a loaded machine more, until the device
    // thread has called each callback at least once (at most 5 s).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 200 || (heard.hardware == 0 && std::chrono::steady_clock::now() < until);
         ++i) {
        engine_setio(wrapper, (i & 1) ? count_io : other_io);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GT(heard.hardware, 0) << "the other callback was called too";
    engine_setio(wrapper, nullptr);
    wait_for([] { return false; }, 50); // a block under way ends
    const int blocks = heard.blocks;
    const int others = heard.hardware;
    wait_for([] { return false; }, 100);
    EXPECT_EQ(heard.blocks, blocks);
    EXPECT_EQ(heard.hardware, others) << "a null callback is called no more";
    engine_send(wrapper, "stop", 0);
}

// The quit task frees the device types only once no wrapper listens to
// one; until then no wrapper is made.
TEST_F(AudioWrapper, ShutDownWaitsForTheLastWrapper) {
    ASSERT_NE(make("JACK"), nullptr);
    qor::audio::registry_shutdown();
    EXPECT_FALSE(qor::audio::registry_open());
    EXPECT_NE(qor::audio::registry_type(1), nullptr) << "still held by the wrapper";
    object *late = engine_wrapper_new(&owner, "JACK");
    EXPECT_EQ(late, nullptr) << "no wrapper is made after the quit task";
    engine_wrapper_free(wrapper);
    wrapper = nullptr;
    EXPECT_FALSE(qor::audio::registry_open()) << "freed with the last wrapper";
    EXPECT_EQ(qor::audio::registry_typecount(), 2) << "made again when next asked for";
    ASSERT_NE(make("JACK"), nullptr);
}

// The engine makes its classes by name as soon as it is loaded: the
// patcher API's start-up has made them by then.
TEST(AudioEngineClasses, ThePatcherApiMakesTheClassesTheEngineAsksFor) {
    jpatcher_api_init();
    for (const char *name : {"jaudiowrapper", "jaw_typelist", "jsoundfile"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
}

} // namespace
