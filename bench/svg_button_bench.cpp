// The SVG button's repaints against drawing the same drawing unmapped, in
// one run:
// - hover: the pointer entering and leaving a button with a five-pair
//   table, one paint each time, against two paints of the drawing with no
//   recolouring ("ratio" goal: at most 1.5);
// - pulse: one timer tick of twenty pulsating buttons, each repainting at
//   its new opacity, against twenty plain repaints of the buttons ("ratio"
//   goal: at most 1.2).
// Painted into an image on the calling thread.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "objects/objects_entries.h"
#include "objects/widgets/svg_button_component.h"
#include "objects/widgets/svgcolor_record.h"
#include "patcher/patchers/patcher_object.h"
#include "support/nobox_patcher.h"

#include "qor/atom.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An icon of a few shapes in five colours, as the program's icons are.
const char *const kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
    "<path d=\"M0 0h24v24H0z\" fill=\"#ffffff\"/><path d=\"M2 2h8v8H2z\" fill=\"#000000\"/>"
    "<path d=\"M14 2h8v8h-8z\" fill=\"#ff0000\"/><circle cx=\"6\" cy=\"18\" r=\"4\" fill=\"#00ff00\"/>"
    "<circle cx=\"18\" cy=\"18\" r=\"4\" fill=\"#0000ff\"/></svg>";

// The surroundings both benchmarks need, set up in dependency order: the file on disk, the default
// path that finds it by bare name, the classes, then the patcher. Callers must check ok before
// they call button().
struct World {
    char folder[32] = "/tmp/qor_svgbutton_XXXXXX";
    std::string file;
    int16_t previous = 0;
    object *patcher = nullptr;
    bool ok = false;

    World() {
        // Returning here leaves ok false and patcher null. The destructor still runs, hence its
        // null check.
        if (!mkdtemp(folder))
            return;
        file = std::string(folder) + "/bench_button.svg";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the drawing is loaded from it below.
        std::ofstream(file) << kIcon;
        int16_t path = 0;
        path_frompathname(folder, &path, nullptr);
        if (!fileformat_suffixtotype(gensym(".svg")))
            fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG"), gensym(""));
        // The default path is replaced so that "bench_button.svg" resolves without a folder, both
        // in the check below and in every button.
        previous = path_getdefault();
        path_setdefault(path, 0);
        jpatcher_initclass();
        svgcolor_initclass();
        patcher = qor::test::nobox_patcher(0, 0, 400, 400);
        ok = patcher && jsvg_load_drawable(gensym("bench_button.svg"), nullptr);
    }
    ~World() {
        if (patcher)
            object_free(patcher);
        jgraphics_shutdown();
        // The file goes first, since rmdir removes only an empty folder.
        std::remove(file.c_str());
        rmdir(folder);
        if (previous < 0)
            path_restoredefault(previous);
    }
    // Makes one box in the patcher from a dictionary holding the box's own dictionary under "box".
    // Only the outer dictionary is freed here. The box stays with the patcher, and callers do not
    // free it.
    object *button() {
        dictionary *inner = dictionary_fromtext("@qorclass svgcolor @filename bench_button.svg @patching_rect 0 0 48 48");
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        object *b = newobject_fromdictionary(patcher, outer);
        object_free(outer);
        // Each row is a colour of the icon followed by its replacement, both as red, green, blue
        // and alpha. Row two turns #ff0000 into the orange .9, .5, 0; the last row makes white
        // fully transparent.
        const double pairs[5][8] = {{0, 0, 0, 1, .2, .2, .2, 1}, {1, 0, 0, 1, .9, .5, 0, 1},
                                    {0, 1, 0, 1, 0, .5, .9, 1}, {0, 0, 1, 1, .5, .5, .5, 1},
                                    {1, 1, 1, 1, 1, 1, 1, 0}};
        // Both tables get the same five pairs, one message of eight floats per pair, so ten
        // messages in all.
        for (const char *table : {"remap_off", "remap_mouseover"})
            for (const auto &p : pairs) {
                atom a[8];
                for (int i = 0; i < 8; i++)
                    atom_setfloat(a + i, p[i]);
                object_method_typed(b, gensym(table), 8, a, nullptr);
            }
        return b;
    }
};

// A hand-made event with no buttons or modifiers, for calling the component's handlers directly.
// The position also serves as the mouse-down position, and both times are the same moment.
juce::MouseEvent at(juce::Component &c, float x, float y) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, now, {x, y}, now, 1, false);
}

void BM_SvgButtonHoverVsUnmappedDrawing(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI gui;
    World world;
    if (!world.ok) {
        state.SkipWithError("no drawing");
        return;
    }
    object *b = world.button();
    auto *x = reinterpret_cast<t_svgcolor *>(b);
    SvgButtonComponent c(x, nullptr, gensym("bench_button.svg"));
    // The box and its component point at each other, as the component was given x above.
    x->component = &c;
    c.setSize(48, 48);
    const auto *drawing = static_cast<const juce::Drawable *>(jsvg_load_drawable(gensym("bench_button.svg"), nullptr));
    juce::Image image(juce::Image::ARGB, 48, 48, true);
    // Scales the 24-unit icon by 2 to fill the 48-pixel image, so the baseline covers the same
    // area as the button.
    const juce::AffineTransform fit = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                                          .getTransformToFit(drawing->getDrawableBounds(), {0, 0, 48, 48});
    const int rounds = qor::bench::sized(2000, 20);
    // Each round paints twice on either side, so 2,000 rounds count as 4,000 paints.
    qor::bench::RatioTimer pair(state, 2.0 * rounds, "paint", "unmapped");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++) {
                // The point 24, 24 lies inside the 48-pixel button and 60, 60 outside it. The
                // hover state changes before each paint, and building the events counts towards
                // our time.
                c.mouseEnter(at(c, 24, 24));
                juce::Graphics g(image);
                c.paint(g);
                c.mouseExit(at(c, 60, 60));
                c.paint(g);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++) {
                juce::Graphics g(image);
                drawing->draw(g, 1.0f, fit);
                drawing->draw(g, 1.0f, fit);
            }
        });
        pair.add(ours, theirs);
    }
    // c is destroyed before world, whose destructor frees the patcher, so the box's pointer is
    // cleared while c still exists.
    x->component = nullptr;
}
BENCHMARK(BM_SvgButtonHoverVsUnmappedDrawing)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TwentyPulsingButtonsTickVsRepaint(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI gui;
    World world;
    if (!world.ok) {
        state.SkipWithError("no drawing");
        return;
    }
    std::vector<std::unique_ptr<SvgButtonComponent>> buttons;
    for (int i = 0; i < 20; i++) {
        auto *x = reinterpret_cast<t_svgcolor *>(world.button());
        // Held by pointer because each box keeps the component's raw address: when the vector
        // grows it moves the pointers, not the components.
        buttons.push_back(std::make_unique<SvgButtonComponent>(x, nullptr, gensym("bench_button.svg")));
        buttons.back()->setSize(48, 48);
        x->component = buttons.back().get();
    }
    juce::Image image(juce::Image::ARGB, 48, 48, true);
    // All twenty are painted over one another at the origin of one image, through a single
    // graphics context, on both sides of the comparison.
    auto paint_all = [&] {
        juce::Graphics g(image);
        for (auto &b : buttons)
            b->paint(g);
    };
    paint_all(); // the copies made once, as the first paint in a window
    for (auto &b : buttons)
        b->setPulsating(true);
    const int rounds = qor::bench::sized(200, 4);
    qor::bench::RatioTimer pair(state, rounds, "tick", "plain_repaints");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++) {
                // The ticks are called directly, since no message loop runs here to deliver them.
                // All buttons advance first and are then painted, so one round is one tick of the
                // whole set.
                for (auto &b : buttons)
                    b->timerCallback();
                paint_all();
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++) {
                // The components are in no window, so repaint() draws nothing by itself; the
                // pixels come from paint_all, as on the other side.
                for (auto &b : buttons)
                    b->repaint();
                paint_all();
            }
        });
        pair.add(ours, theirs);
    }
    // Pulsing is switched off while the components still exist, before the vector destroys them.
    for (auto &b : buttons)
        b->setPulsating(false);
}
BENCHMARK(BM_TwentyPulsingButtonsTickVsRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
