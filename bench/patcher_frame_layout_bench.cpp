// One layout of a patcher window's frame (four pinned toolbars with an
// item each, the find and message bars shown, the drawer open) after the
// window's width changed by a pixel, against the UI library placing the
// same children at the same bounds straight away (a canvas of a second
// view and plain components for the rest). "ratio" is ours over theirs
// per layout: what the frame's measuring, its bar slots' edge followers
// and its toolbars cost over the bare placing.
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"

#include "patcherview/view/patcherview_object.h"
#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/patcher_frame_bar_container_component.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/frame/patcher_frame_component_focus_container.h"

#include "patcherview/canvas/patcher_component.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int WIDTH = 1200, HEIGHT = 800;

// The frame's children that a layout moves, in the order it moves them.
std::vector<juce::Component *> laid_out(PatcherFrameComponent &f) {
    std::vector<juce::Component *> out{f.getFocusContainer(), f.getPatcherComponent(),
                                       f.getDivider(), f.getDrawer()};
    for (int side = 0; side < 4; side++)
        out.push_back(f.getPatcherToolbarComponent(side));
    out.push_back(f.getFindSlot());
    out.push_back(f.getMessageSlot());
    return out;
}

void BM_FrameLayoutVsPlacing(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI ui;
    object *patcher = qor::bench::new_patcher();
    object *view = qor::patcherview_make(patcher, nullptr, 1);
    object *other = qor::patcherview_make(patcher, nullptr, 1);
    object_attr_setsym(view, gensym("toolbarid"), gensym("patchereditor"));
    object_attr_setlong(view, gensym("drawerwidth"), 240);
    {
        PatcherFrameComponent frame(view);
        for (int side = 0; side < 4; side++)
            frame.getPatcherToolbarComponent(side)->addCommandItem(gensym("lock"));
        frame.setToolbarMode(PatcherToolbarComponent::dynamicToolbars, false);
        frame.setBounds(0, 0, WIDTH, HEIGHT);
        frame.getFindSlot()->animateBar(true, 0);
        frame.getMessageSlot()->animateBar(true, 0);
        juce::Component drawerContent;
        frame.openDrawer(&drawerContent);
        frame.cancelCurrentWindowAnimation();
        // The bounds a layout gives at each of the two widths, for the baseline.
        std::array<std::vector<juce::Rectangle<int>>, 2> at;
        for (int i = 0; i < 2; i++) {
            frame.setBounds(0, 0, WIDTH + i, HEIGHT);
            for (juce::Component *c : laid_out(frame))
                at[size_t(i)].push_back(c->getBounds());
        }
        juce::Component parent;
        std::vector<std::unique_ptr<juce::Component>> plain;
        std::vector<juce::Component *> placed;
        for (size_t i = 0; i < at[0].size(); i++) {
            plain.push_back(std::make_unique<juce::Component>());
            placed.push_back(plain.back().get());
        }
        placed[1] = static_cast<PatcherComponent *>(object_method(other, gensym("patchercomponent")));
        for (juce::Component *c : placed)
            parent.addAndMakeVisible(c);
        qor::bench::RatioTimer pair(state, 1, "layout", "placing");
        int flip = 0;
        for (auto _ : state) {
            flip ^= 1;
            const double ours = qor::bench::seconds([&] { frame.setBounds(0, 0, WIDTH + flip, HEIGHT); });
            const double theirs = qor::bench::seconds([&] {
                parent.setBounds(0, 0, WIDTH + flip, HEIGHT);
                for (size_t i = 0; i < placed.size(); i++)
                    placed[i]->setBounds(at[size_t(flip)][i]);
            });
            pair.add(ours, theirs);
        }
        parent.removeAllChildren();
    }
    object_free(other);
    object_free(view);
    object_free(patcher);
}
BENCHMARK(BM_FrameLayoutVsPlacing)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
