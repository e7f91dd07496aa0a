// A full re-render of a 1,920 x 1,080 canvas at zoom 1 that shows 1,000
// object boxes in rows of 40, each joined to the next by a line: every
// cached image of the canvas (the patch-line layer, buffered boxes) is
// invalidated before each render, so each render draws every box, its
// inlets and outlets and every line again. "ns_per_render" is the figure
// (16 ms is a frame at 60 Hz); "ratio" is ours over the same area drawn
// plainly through the UI library: a filled and outlined rectangle with
// the box's text for each box and one straight line for each line. Both
// are the painting thread's processor time: other builds and tests on the
// machine stretch wall time far more than the render.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_view.h"

#include "boxes/iolets/jbox_iolets.h"
#include "boxes/objectbox/placeholder_object.h"
#include "patcher/lines/patcher_lines.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "support/object_box.h"

#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/patcher.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace {

const int WIDTH = qor::bench::sized(1920, 480), HEIGHT = qor::bench::sized(1080, 120),
          BOXES = qor::bench::sized(1000, 40), PER_ROW = qor::bench::sized(40, 10),
          RENDERS = qor::bench::sized(10, 1);

// Every cached image at or under the component: the next paint draws all.
void invalidate_images(juce::Component &c) {
    if (juce::CachedComponentImage *image = c.getCachedComponentImage())
        image->invalidateAll();
    for (juce::Component *child : c.getChildren())
        invalidate_images(*child);
}

struct Scene : qor::bench::ViewScene {
    std::vector<qrect> rects;

    bool build() {
        if (!make_view())
            return false;
        canvas->setBounds(0, 0, WIDTH, HEIGHT);
        std::vector<object *> boxes;
        for (int i = 0; i < BOXES; i++) {
            const qrect r{2.0 + (i % PER_ROW) * 48, 4.0 + (i / PER_ROW) * 43, 40, 22};
            object *box = iolet_box(r);
            if (!box)
                return false;
            boxes.push_back(box);
            rects.push_back(r);
        }
        for (size_t i = 0; i + 1 < boxes.size(); i++)
            if (jpatcher_connectobj(patcher, boxes[i], 0, boxes[i + 1], 0, 0, 0, 0) != 0)
                return false;
        return true;
    }
};

void BM_FullRenderOf1000BoxesVsPlainDrawing(benchmark::State &state) {
    Scene s;
    if (!s.build()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    PatcherContentComponent *content = s.canvas->getContentComponent();
    juce::Image target(juce::Image::ARGB, WIDTH, HEIGHT, true);
    const juce::Font font(12.0f);
    {
        juce::Graphics g(target); // the first render makes what stays made
        content->paintEntireComponent(g, true);
    }
    qor::bench::RatioTimer pair(state, RENDERS, "render", "plain");
    for (auto _ : state) {
        double ours = 0;
        for (int i = 0; i < RENDERS; i++) {
            invalidate_images(*content);
            ours += qor::bench::thread_seconds([&] {
                juce::Graphics g(target);
                content->paintEntireComponent(g, true);
            });
        }
        const double theirs = qor::bench::thread_seconds([&] {
            for (int i = 0; i < RENDERS; i++) {
                juce::Graphics g(target);
                g.fillAll(juce::Colours::lightgrey);
                g.setFont(font);
                for (size_t k = 0; k < s.rects.size(); k++) {
                    const qrect &r = s.rects[k];
                    const juce::Rectangle<float> area(float(r.x), float(r.y), float(r.width),
                                                      float(r.height));
                    g.setColour(juce::Colours::white);
                    g.fillRect(area);
                    g.setColour(juce::Colours::black);
                    g.drawRect(area);
                    g.drawText("t b b", area.reduced(4, 0), juce::Justification::centredLeft);
                    if (k + 1 < s.rects.size()) {
                        const qrect &n = s.rects[k + 1];
                        g.drawLine(float(r.x + 2), float(r.y + r.height), float(n.x + 2),
                                   float(n.y), 1.0f);
                    }
                }
            }
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_FullRenderOf1000BoxesVsPlainDrawing)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
