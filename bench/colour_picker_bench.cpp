// Repainting the 300 x 420 colour picker in a desktop window after a
// saturation/brightness change against a repaint after a hue change, in
// one run: "ratio" is the saturation repaint over the hue repaint. Only a
// hue change repaints the colour square; a saturation change repaints the
// marker's small area, the sliders and the preview. The saturation and
// brightness jump across the square, so the marker's two areas are apart.
// Processor time of the painting thread, so that a busy machine does not
// blur the figure.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "styles/colorpanel/colorswatches.h"
#include "styles/colorpanel/colour_selector_with_swatches.h"
#include "support/window_settle.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

void run_pending() {
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
    }
}

// The server has taken every painting and nothing waits in the loop.
void quiet(juce::ComponentPeer &peer) {
    run_pending();
    peer.performAnyPendingRepaintsNow();
    qor::test::settle_windows();
    run_pending();
}

// The repaint a change asks for, painted at once.
template <class Change> double repaint_seconds(juce::ComponentPeer &peer, Change change) {
    quiet(peer);
    change();
    return qor::bench::thread_seconds([&] { peer.performAnyPendingRepaintsNow(); });
}

void BM_PickerRepaintAfterSaturationVsHue(benchmark::State &state) {
    ColourSelectorWithSwatches picker(31, 4, 7);
    picker.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    picker.setVisible(true);
    juce::ComponentPeer *peer = picker.getPeer();
    if (!peer) {
        state.SkipWithError("no window");
        return;
    }
    quiet(*peer); // the first, whole painting
    qor::bench::RatioTimer pair(state, 1.0, "repaint", "hue_repaint");
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        const double hue = repaint_seconds(*peer, [&] { picker.setHue((turn & 1) ? 0.3f : 0.6f); });
        const double saturation = repaint_seconds(
            *peer, [&] { picker.setSV((turn & 1) ? 0.3f : 0.7f, (turn & 1) ? 0.8f : 0.4f); });
        pair.add(saturation, hue);
    }
    picker.removeFromDesktop();
    qor::swatches_reset();
}

BENCHMARK(BM_PickerRepaintAfterSaturationVsHue)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(40, 2))
    ->Unit(benchmark::kMicrosecond);

} // namespace
