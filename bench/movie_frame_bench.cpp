// Handing a 640 x 360 movie frame from the player's slot to the painted
// image (the sink keeps only a reference; the painter maps the newest
// frame and copies it once) against a plain copy of the same bytes. The
// movie is made at run time with GStreamer's launcher; without GStreamer
// the benchmark says so and skips.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "platform/movie/movie_player.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// The media libraries this benchmark loads keep blocks from their own
// start-up where the leak check of the checking build cannot follow them.
extern "C" const char *__lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\n"; }

namespace {

using qor::bench::thread_seconds;

constexpr int kWidth = 640, kHeight = 360;

std::string bench_movie() {
    static const std::string file = [] {
        char dir[] = "/tmp/qor_movie_bench_XXXXXX";
        if (!mkdtemp(dir) || !qor::movie_platform_init())
            return std::string();
        const std::string out = std::string(dir) + "/frames.ogg";
        const std::string line = "gst-launch-1.0 -q videotestsrc num-buffers=10 pattern=smpte ! video/x-raw,width=" +
                                 std::to_string(kWidth) + ",height=" + std::to_string(kHeight) +
                                 " ! theoraenc ! oggmux ! filesink location=" + out + " > /dev/null 2>&1";
        return std::system(line.c_str()) == 0 ? out : std::string();
    }();
    return file;
}

void BM_MovieFrameHandoff(benchmark::State &state) {
    const std::string file = bench_movie();
    std::string error;
    auto player = file.empty() ? nullptr : qor::MoviePlayer::open(file, error, nullptr, "fakesink");
    if (!player) {
        state.SkipWithError("no movie: GStreamer or its launcher is missing");
        return;
    }
    std::vector<uint8_t> image(size_t(kWidth) * kHeight * 4), source(image.size(), 0x5a);
    const int frames = qor::bench::sized(200, 2);
    qor::bench::RatioTimer timer(state, frames, "frame", "memcpy");
    for (auto _ : state) {
        const double ours = thread_seconds([&] {
            for (int i = 0; i < frames; ++i)
                if (!player->copy_frame(image.data(), kWidth * 4, kWidth, kHeight))
                    std::abort();
        });
        const double theirs = thread_seconds([&] {
            for (int i = 0; i < frames; ++i) {
                std::memcpy(image.data(), source.data(), image.size());
                benchmark::DoNotOptimize(image.data());
            }
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_MovieFrameHandoff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

} // namespace
