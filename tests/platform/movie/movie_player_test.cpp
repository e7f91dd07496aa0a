// The movie layer over GStreamer with a movie made at test time: its
// duration within one frame, its size, positions after seeks, the play
// state through resume and pause, the colour bars in the frame slot at
// known places, and a missing or damaged file refused with its reason.
#include "platform/movie/movie_player.h"
#include "tests/platform/movie/movie_test_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qor::test {
namespace {

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test_movie().empty())
            GTEST_SKIP() << "GStreamer cannot make the test movie here";
    }
    std::unique_ptr<MoviePlayer> open() {
        std::string error;
        auto player = MoviePlayer::open(test_movie(), error, [this] { ++frames; }, "fakesink");
        EXPECT_NE(player, nullptr) << error;
        return player;
    }
    std::atomic<int> frames{0};
};

// B G R A bytes of the pixel at (x, y) of a frame copied out of the slot.
struct Pixel {
    int r, g, b;
};
Pixel pixel_at(const std::vector<uint8_t> &image, int width, int x, int y) {
    const uint8_t *p = image.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {p[2], p[1], p[0]};
}

TEST_F(MoviePlayerTest, DurationSizeAndTheFirstFrameOfTheBars) {
    auto player = open();
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->duration_ms(), 2000, 34);
    EXPECT_EQ(player->width(), 320);
    EXPECT_EQ(player->height(), 240);
    EXPECT_GT(frames.load(), 0) << "the first frame asked for a repaint";
    std::vector<uint8_t> image(320 * 240 * 4);
    ASSERT_TRUE(player->copy_frame(image.data(), 320 * 4, 320, 240));
    // Seven bars across the top two thirds: white, yellow, cyan, green,
    // magenta, red, blue, through the codec's rounding.
    struct Bar {
        int r, g, b;
    };
    const Bar bars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};
    for (int i = 0; i < 7; ++i) {
        const Pixel p = pixel_at(image, 320, (320 * (2 * i + 1)) / 14, 60);
        EXPECT_NEAR(p.r, bars[i].r, 30) << "bar " << i;
        EXPECT_NEAR(p.g, bars[i].g, 30) << "bar " << i;
        EXPECT_NEAR(p.b, bars[i].b, 30) << "bar " << i;
    }
}

TEST_F(MoviePlayerTest, SeeksPositionsAndThePlayState) {
    auto player = open();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->playing());
    for (double at : {0.5, 0.25, 0.9, 0.0}) {
        player->seek(at);
        EXPECT_NEAR(player->position(), at, 0.03) << at;
    }
    player->seek(2.0);
    EXPECT_NEAR(player->position(), 1.0, 0.03) << "clamped to the end";
    player->seek(0.1);
    player->resume();
    EXPECT_TRUE(player->playing());
    const double before = player->position();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player->pause();
    EXPECT_FALSE(player->playing());
    EXPECT_GT(player->position(), before) << "it played on";
    const double paused = player->position();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NEAR(player->position(), paused, 0.01) << "paused stays";
}

TEST_F(MoviePlayerTest, AMissingOrDamagedFileIsRefusedWithItsReason) {
    TempFolder folder("qor_movie_bad");
    folder.put("damaged.ogg", std::string(4096, '\x5a'));
    for (const std::string &file : {folder.full("missing.ogg"), folder.full("damaged.ogg")}) {
        std::string error;
        auto player = MoviePlayer::open(file, error, nullptr, "fakesink");
        EXPECT_EQ(player, nullptr) << file;
        EXPECT_FALSE(error.empty()) << file;
    }
}

} // namespace
} // namespace qor::test
