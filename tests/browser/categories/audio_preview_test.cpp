// The sound preview with fixture WAV files and no audio device: the test
// pulls the blocks a device would, runs the main queue, and reads the
// play buttons. Play, pause, resume, restart, switching to another file,
// the end, a file that cannot be played; the ring's value at the file's
// own rate; and blocks pulled on another thread while the main thread
// drives the player.
#include "tests/browser/categories/audio_fixture.h"

#include "browser/categories/audio/preview_player.h"
#include "objects/widgets/play_circle_component.h"

#include "support/headless_view.h"
#include "support/post_capture.h"

#include "qor/scheduler.h"

#include <atomic>
#include <thread>

namespace qor::test::audio {
namespace {

using qor::owners::PreviewPlayer;

constexpr int kBlock = 441; // 10 ms at the rate blocks are pulled at

class AudioPreview : public AudioOwnerFixture {
protected:
    void SetUp() override {
        PreviewPlayer::use_devices(false);
        AudioOwnerFixture::SetUp();
        ASSERT_TRUE(write_wav(files.full("one.wav"), 44100, 1, 1.0));    // 1,000 ms
        ASSERT_TRUE(write_wav(files.full("fast.wav"), 48000, 2, 0.5));   // 500 ms at 48 kHz
        a = button();
        b = button();
        player = qor::owners::audio_owner_player(owner);
        ASSERT_NE(player, nullptr);
        player->prepare(44100, kBlock);
    }
    void TearDown() override {
        object_method(owner, gensym("close"));
        sched_dequeue();
        a.reset();
        b.reset();
        AudioOwnerFixture::TearDown();
    }
    std::unique_ptr<PlayCircleComponent> button() {
        void *c = nullptr;
        method_of<preview_fn>(owner, "createpreviewcomponent")(owner, nullptr, &c);
        return std::unique_ptr<PlayCircleComponent>(static_cast<PlayCircleComponent *>(c));
    }
    // A click on a row's button as the button itself makes it.
    void play(const char *file, PlayCircleComponent &which) {
        which.setState(1);
        object_method(owner, gensym("resume"), gensym(files.full(file).c_str()), &which);
    }
    // Pulls that many milliseconds of sound; the peak level heard.
    float pull(double ms) {
        juce::AudioBuffer<float> out(2, kBlock);
        float peak = 0;
        for (int n = int(ms / 10 + 0.5); n > 0; n--) {
            out.clear();
            player->render(juce::AudioSourceChannelInfo(&out, 0, kBlock));
            peak = std::max(peak, out.getMagnitude(0, kBlock));
        }
        sched_dequeue(); // the player's reports
        sched_dequeue(); // the button's update they set
        return peak;
    }

    MessageThreadForTest gui;
    TempFolder files{"qor_audio_preview"};
    std::unique_ptr<PlayCircleComponent> a, b;
    PreviewPlayer *player = nullptr;
};

TEST_F(AudioPreview, PlayPauseResumeSwitchAndTheEnd) {
    play("one.wav", *a);
    EXPECT_GT(pull(200), 0.4f) << "the file is heard";
    EXPECT_NEAR(a->getProgress(), 0.2, 0.005);

    object_method(owner, gensym("pause"));
    EXPECT_EQ(pull(200), 0.0f) << "paused: silence";
    EXPECT_NEAR(a->getProgress(), 0.2, 0.005) << "and the position stays";

    play("one.wav", *a); // the same file, not at its start: it continues
    pull(200);
    EXPECT_NEAR(a->getProgress(), 0.4, 0.005);

    play("fast.wav", *b);
    EXPECT_EQ(a->getState(), 0) << "the button that played before is reset";
    EXPECT_EQ(a->getProgress(), 0.0);
    pull(200);
    EXPECT_NEAR(b->getProgress(), 0.4, 0.01)
        << "200 of 500 ms: the length counts the file's own 48 kHz, not 44.1 kHz";
    EXPECT_EQ(b->getState(), 1) << "the replaced file's end report leaves the new one playing";

    pull(400);
    EXPECT_EQ(b->getState(), 0) << "the end resets the button";
    EXPECT_EQ(b->getProgress(), 0.0);
    EXPECT_EQ(pull(100), 0.0f);

    play("fast.wav", *b); // after the end the file is opened again, from its start
    pull(200);
    EXPECT_NEAR(b->getProgress(), 0.4, 0.01);
    EXPECT_EQ(b->getState(), 1);

    object_method(owner, gensym("close")); // the browser shows another category
    EXPECT_EQ(pull(100), 0.0f) << "closing stops the sound";
    play("one.wav", *a);
    pull(200);
    EXPECT_EQ(a->getState(), 1) << "the file closed away reports no end that would stop this one";
    EXPECT_NEAR(a->getProgress(), 0.2, 0.005);
}

TEST_F(AudioPreview, AgainAtItsStartRestartsAndAMissingFileIsReported) {
    play("one.wav", *a);
    pull(100);                 // no position report yet: the owner still holds 0
    play("one.wav", *a);       // so this starts the file over
    pull(100);
    EXPECT_EQ(a->getProgress(), 0.0) << "100 ms since the restart: no report yet";
    pull(100);
    EXPECT_NEAR(a->getProgress(), 0.2, 0.005) << "200 ms from the restart, not 300";

    PostCapture console;
    play("missing.wav", *b);
    sched_dequeue();
    EXPECT_TRUE(console.contains("can't play")) << "a file that cannot be played is reported";
    EXPECT_EQ(b->getState(), 0) << "and its button reset";
    EXPECT_EQ(a->getState(), 0);
    EXPECT_EQ(pull(100), 0.0f) << "the previous file stopped";
    play("one.wav", *a);
    EXPECT_GT(pull(200), 0.4f) << "playing goes on afterwards";

    ASSERT_TRUE(write_wav(files.full("tone.aif"), 22050, 1, 1.0));
    play("tone.aif", *b);
    EXPECT_GT(pull(200), 0.4f) << "AIFF files play too";
    EXPECT_NEAR(b->getProgress(), 0.2, 0.01) << "at their own rate";
    EXPECT_EQ(a->getState(), 0);
}

TEST(PreviewPlayerThreads, BlocksPulledOnAnotherThreadWhileTheMainThreadDrives) {
    PreviewPlayer::use_devices(false);
    boot();
    MessageThreadForTest gui;
    TempFolder files{"qor_audio_threads"};
    ASSERT_TRUE(write_wav(files.full("t.wav"), 44100, 2, 0.3));
    std::atomic<int> positions{0}, ends{0};
    PreviewPlayer player([&](double) { positions++; }, [&] { ends++; });
    std::atomic<bool> stop{false};
    std::thread device([&] {
        juce::AudioBuffer<float> out(2, 256);
        while (!stop) {
            player.render(juce::AudioSourceChannelInfo(&out, 0, 256));
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; round++) {
        ASSERT_TRUE(player.open(files.full("t.wav")));
        player.start();
        player.pause();
        player.resume();
        for (int i = 0; i < 50; i++) {
            sched_dequeue();
            std::this_thread::yield();
        }
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ends < 20 && std::chrono::steady_clock::now() < until) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    device.join();
    sched_dequeue();
    EXPECT_GE(ends.load(), 20) << "19 replaced files and the last one's end";
    EXPECT_GT(positions.load(), 0);
}

} // namespace
} // namespace qor::test::audio
