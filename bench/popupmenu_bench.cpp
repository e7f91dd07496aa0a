// Pop-up menus: building a 256-item menu with jpopupmenu_additem and
// measuring it as its window would lay it out, against adding the same
// items to a plain toolkit menu in the same look and measuring that.
#include "graphics/popupmenu/jpopupmenu_record.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fills and measures one menu per side in every pass, creating and discarding both inside their
// own lambdas, and hands the two durations to RatioTimer as a pair. The texts, options and look
// are made once beforehand and shared, so neither side pays for them. Without a display the
// benchmark ends with an error before any toolkit object exists.
constexpr int kItems = 256;

void BM_PopupMenuBuildAndMeasureVsToolkitMenu(benchmark::State &state) {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display to lay menus out on");
        return;
    }
    // Declared before look and the menus so that it is destroyed after them; JUCE's GUI classes
    // need it alive while they are in use.
    juce::ScopedJuceInitialiser_GUI ui;
    std::vector<std::string> texts;
    for (int i = 0; i < kItems; ++i)
        texts.push_back("Item number " + std::to_string(i));
    const auto options = qor::popupmenu_options({100, 100, 1, 1},
                                                juce::PopupMenu::Options::PopupDirection::downwards, 0);
    JPopupMenuLookAndFeel look;
    qor::bench::RatioTimer pair(state, kItems, "item", "juce_popupmenu");
    for (auto _ : state) {
        int w = 0, h = 0;
        const double ours = qor::bench::seconds([&] {
            t_jpopupmenu *menu = jpopupmenu_create();
            // Ids start at 1 because JUCE keeps 0 for a menu dismissed without a choice. They run
            // from 1 to 256, and i % 3 == 0 holds for 86 of the items.
            for (int i = 0; i < kItems; ++i)
                jpopupmenu_additem(menu, i + 1, texts[size_t(i)].c_str(), nullptr, i % 3 == 0, 0, nullptr);
            menu->getSize(options, w, h);
            benchmark::DoNotOptimize(h);
            jpopupmenu_destroy(menu);
        });
        const double theirs = qor::bench::seconds([&] {
            juce::PopupMenu menu;
            menu.setLookAndFeel(&look);
            for (int i = 0; i < kItems; ++i)
                menu.addItem(i + 1, juce::String::fromUTF8(texts[size_t(i)].c_str()), true, i % 3 == 0);
            menu.getSize(options, w, h);
            benchmark::DoNotOptimize(h);
            menu.setLookAndFeel(nullptr);
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_PopupMenuBuildAndMeasureVsToolkitMenu)->UseManualTime();

} // namespace
