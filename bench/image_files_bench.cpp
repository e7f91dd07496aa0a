// Image files, resampling and the SVG cache, each against a baseline in
// the same run. "ratio" is ours over the baseline per item:
// - PNG with a resolution: a 1,000 x 1,000 picture encoded with its pHYs
//   chunk put in, against the UI library's PNG writer alone (1.1 or less);
// - resampling: bitwrap_interp of 512 x 512 to 1,024 x 512 against 512 x
//   512 to its own size, Mitchell filter (2.3 or less);
// - cached SVG: jsvg_load_drawable of a drawing already loaded, against a
//   lookup in a hash table keyed by the same symbol (2 or less).
#include "files/paths/path_internal.h"
#include "graphics/graphics_entries.h"
#include "graphics/images/images.h"

#include "qor/fileformat.h"
#include "qor/jgraphics.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

juce::Image noisy(int side) {
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Random random(7);
    juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            bits.setPixelColour(x, y, juce::Colour(uint32_t(random.nextInt()) | 0xff000000u));
    return image;
}

void BM_PngWithResolutionVsWriter(benchmark::State &state) {
    const juce::Image image = noisy(qor::bench::sized(1000, 100));
    qor::bench::RatioTimer pair(state, 1, "image", "png_writer");
    auto ours_once = [&] {
        juce::MemoryBlock bytes;
        const double t = qor::bench::seconds([&] { qor::image_encode_png(image, 72, bytes); });
        benchmark::DoNotOptimize(bytes.getData());
        return t;
    };
    auto theirs_once = [&] {
        juce::MemoryOutputStream bytes;
        return qor::bench::seconds(
            [&] { juce::PNGImageFormat().writeImageToStream(image, bytes); });
    };
    for (auto _ : state) {
        // Each first and each second in turn, so that a drifting machine
        // load weighs on both alike.
        const double a = ours_once(), b = theirs_once();
        const double c = theirs_once(), d = ours_once();
        pair.add((a + d) / 2, (b + c) / 2);
    }
}
BENCHMARK(BM_PngWithResolutionVsWriter)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Pixels {
    std::vector<unsigned char> bytes;
    t_bitwrap wrap;
    Pixels(int w, int h) : bytes(size_t(w) * size_t(h) * 4) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (unsigned char)(i * 2654435761u >> 24);
        wrap = t_bitwrap{bytes.data(), w, h, w * 4, 4, 8, 0, nullptr};
    }
};

void BM_ResampleWiderVsSameSize(benchmark::State &state) {
    bitwrap_init();
    const int side = qor::bench::sized(512, 64);
    Pixels src(side, side), wide(2 * side, side), same(side, side);
    qor::bench::RatioTimer pair(state, 1, "image", "same_size");
    for (auto _ : state) {
        const double ours = qor::bench::seconds(
            [&] { bitwrap_interp(&src.wrap, &wide.wrap, bitwrap_mitchell_filter, 0); });
        const double theirs = qor::bench::seconds(
            [&] { bitwrap_interp(&src.wrap, &same.wrap, bitwrap_mitchell_filter, 0); });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_ResampleWiderVsSameSize)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CachedSvgVsHashLookup(benchmark::State &state) {
    char folder[] = "/tmp/qor_svg_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string file = std::string(folder) + "/bench_icon.svg";
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                           "<rect width=\"8\" height=\"8\" fill=\"#000\"/></svg>";
    int16_t path = 0;
    path_frompathname(folder, &path, nullptr);
    if (!fileformat_suffixtotype(gensym(".svg")))
        fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG"), gensym(""));
    const int16_t previous = path_getdefault();
    path_setdefault(path, 0);
    symbol *name = gensym("bench_icon.svg");
    void *drawable = jsvg_load_drawable(name, nullptr);
    std::unordered_map<symbol *, void *> table;
    for (int i = 0; i < 64; ++i)
        table[gensym(("other_icon_" + std::to_string(i)).c_str())] = nullptr;
    table[name] = drawable;
    const int lookups = qor::bench::sized(100000, 1000);
    qor::bench::RatioTimer pair(state, lookups, "lookup", "hash_table");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < lookups; ++i)
                benchmark::DoNotOptimize(jsvg_load_drawable(name, nullptr));
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < lookups; ++i)
                benchmark::DoNotOptimize(table.find(name)->second);
        });
        pair.add(ours, theirs);
    }
    jgraphics_shutdown();
    std::remove(file.c_str());
    rmdir(folder);
    if (previous < 0)
        path_restoredefault(previous);
    else
        qor::path_cleardefault();
}
BENCHMARK(BM_CachedSvgVsHashLookup)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
