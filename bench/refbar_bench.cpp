// The reference bar's contains filter over 5,000 items with digests
// against a loop of strstr over the same names and digests; and painting
// the last screen of rows of a 5,000-item category against its first.
#include "bench/bench_patcher.h"
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "docs/reference/refbar.h"
#include "docs/reference/refbar_box.h"

#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a reference bar with one category of numbered items and times two jobs on it, each
// against a baseline measured in the same loop. make fills a Bar and keeps every name and digest
// in its vectors, so the filter's baseline can search the same text with strstr. The paint
// benchmark wraps the same box in a refbar model and draws rows straight into an image, with no
// window. Both hand pairs of times to a RatioTimer, the bar's own time first.
const int kItems = qor::bench::sized(5000, 200);
constexpr int kScreenRows = 25;

// Owns the patcher and the box made in it; both stay null until make assigns them, so the
// destructor tests each.
struct Bar {
    object *patcher = nullptr;
    _refbar *bar = nullptr;
    std::vector<std::string> names, digests;
    ~Bar() {
        // The box goes before the patcher it was created in.
        if (bar)
            object_free(bar);
        if (patcher)
            object_free(patcher);
    }
};

// Nests three levels of dictionary: category to items, item name to entry, entry to digest. Only
// the outermost is freed here, since each inner one was appended to its parent. The vectors grow
// in step, so index i in both is item i.
void make(Bar &b) {
    refbar_initclass();
    b.patcher = qor::bench::new_patcher();
    dictionary *d = dictionary_sprintf("@qorclass refbar @patching_rect 0 0 250 600");
    b.bar = reinterpret_cast<_refbar *>(newobject_fromdictionary(b.patcher, d));
    object_free(d);
    dictionary *items = dictionary_new();
    for (int i = 0; i < kItems; ++i) {
        b.names.push_back("operator" + std::to_string(i));
        b.digests.push_back("computes the value number " + std::to_string(i) + " of its inputs");
        dictionary *e = dictionary_new();
        dictionary_appendsym(e, gensym("digest"), gensym(b.digests.back().c_str()));
        dictionary_appenddictionary(items, gensym(b.names.back().c_str()), reinterpret_cast<object *>(e));
    }
    dictionary *categories = dictionary_new();
    dictionary_appenddictionary(categories, gensym("all"), reinterpret_cast<object *>(items));
    object_method(b.bar, gensym("dictionary_categories"), categories);
    object_free(categories);
}

void BM_RefbarContainsFilter(benchmark::State &state) {
    Bar b;
    make(b);
    if (!b.bar) {
        state.SkipWithError("no bar");
        return;
    }
    // Only digests can match, as in "number 4 of": the names have no space. With 5,000 items the
    // hits are 4, 40 to 49, 400 to 499 and 4000 to 4999, 1,111 in all, and the baseline searches
    // both strings of every item.
    const char *text = "ber 4";
    qor::bench::RatioTimer timer(state, double(kItems), "item", "strstr");
    size_t kept = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { qor::refbar_filter_contains(b.bar, gensym(text)); });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kItems; ++i)
                kept += std::strstr(b.names[size_t(i)].c_str(), text) ||
                        std::strstr(b.digests[size_t(i)].c_str(), text);
        });
        timer.add(ours, theirs);
    }
    benchmark::DoNotOptimize(kept);
}
BENCHMARK(BM_RefbarContainsFilter)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RefbarPaintLastScreen(benchmark::State &state) {
    // Declared before the bar so that it is destroyed after it, keeping JUCE running for as long
    // as the box exists.
    juce::ScopedJuceInitialiser_GUI ui;
    Bar b;
    make(b);
    if (!b.bar || b.bar->categorycount != 1) {
        state.SkipWithError("no bar");
        return;
    }
    qor::refbar_filter_contains(b.bar, gensym(""));
    refbar model(b.bar);
    void *section = model.getSectionAtIndex(0);
    // The image is one row high, so every row is painted over the last one and the cost of the
    // image does not depend on the row index.
    juce::Image image(juce::Image::ARGB, 250, model.getRowHeight(), true);
    auto paint = [&](int first) {
        for (int r = first; r < first + kScreenRows; ++r) {
            juce::Graphics g(image);
            model.paintSectionRowItem(section, r, g, 250, model.getRowHeight(), false);
        }
    };
    qor::bench::RatioTimer timer(state, kScreenRows, "row", "first_screen");
    for (auto _ : state) {
        // With 5,000 items this paints rows 4975 to 4999, the same number as the baseline's 0 to
        // 24.
        const double ours = qor::bench::seconds([&] { paint(kItems - kScreenRows); });
        const double theirs = qor::bench::seconds([&] { paint(0); });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_RefbarPaintLastScreen)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
