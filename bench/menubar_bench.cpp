// Opening a bar menu of 300 items as the bar does (the application's
// "updatemenu" for the front window, then the toolkit menu built from the
// native menu records, a command item for each item with a key press)
// against building the same toolkit menu directly from its texts and ids:
// "ratio" is the bar's over the direct build (the target is at most 3).
#include "windows/menubar/jm.h"
#include "windows/menubar/qor_menu_model.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kItems = 300;

void BM_BarMenuOpenVsDirectPopupMenu(benchmark::State &state) {
    qor::test::boot();
    jmenu_init();
    qor::application_object_init();
    jm_shutdown();
    t_jm *menu = jm_new(0, "Big");
    std::vector<std::string> texts;
    for (int i = 0; i < kItems; i++) {
        texts.push_back("Item " + std::to_string(i + 1));
        jm_appenditem(menu, texts.back().c_str());
        jm_setcmdid(menu, i + 1, 1000 + i);
        if (i % 10 == 0)
            jm_setshortcut(nullptr, 1000 + i, 1, 'a' + (i / 10) % 26, (i / 260) & 1, 0);
    }
    jm_insertmenu(menu, 0);
    QorMenuModel *model = s_jm_current;
    model->getCommandManager().registerAllCommandsForTarget(model);
    qor::bench::RatioTimer pair(state, kItems, "item", "direct");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            juce::PopupMenu opened = model->getMenuForIndex(0, "Big");
            benchmark::DoNotOptimize(opened.getNumItems());
        });
        const double direct = qor::bench::seconds([&] {
            juce::PopupMenu built;
            for (int i = 0; i < kItems; i++) {
                if (i % 10 == 0)
                    built.addCommandItem(&model->getCommandManager(), 1000 + i,
                                         juce::String::fromUTF8(texts[size_t(i)].c_str()));
                else
                    built.addItem(1000 + i, juce::String::fromUTF8(texts[size_t(i)].c_str()));
            }
            benchmark::DoNotOptimize(built.getNumItems());
        });
        pair.add(ours, direct);
    }
    jm_shutdown();
    jm_delete(menu);
}

BENCHMARK(BM_BarMenuOpenVsDirectPopupMenu)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(50, 2))
    ->Unit(benchmark::kMicrosecond);

} // namespace
