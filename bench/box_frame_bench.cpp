// One frame of 1,000 object boxes (fill, border bands, inlets and outlets)
// painted through their box components at zoom 1 in an unlocked
// 1,920 x 1,080 canvas, against drawing the same rectangles, borders and
// inlet discs with the UI library's graphics on the same image. "ratio"
// is ours over theirs per frame. Image buffering is off and every box is
// marked for repaint before each frame, so every frame paints every box;
// the frame images of the boxes are kept from the first frame, as they
// are on screen.
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "boxes/base/box_record.h"
#include "boxes/objectbox/placeholder_object.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_record.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_object.h"
#include "styles/colors/jcolor.h"
#include "support/object_box.h"
#include "support/window_settle.h"

#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The smoke run's grid of 5 x 4 boxes fills its smaller frame as the full
// grid fills 1,920 x 1,080.
const int WIDTH = qor::bench::sized(1920, 250), HEIGHT = qor::bench::sized(1080, 160),
          COLUMNS = qor::bench::sized(40, 5), ROWS = qor::bench::sized(25, 4);
constexpr double BOX_W = 40, BOX_H = 22, STEP_X = 48, STEP_Y = 42;

struct Scene {
    object *patcher = nullptr, *view = nullptr;
    std::vector<object *> boxes;
    std::vector<BoxComponent *> components;       // one a box, the canvas's or ours
    std::vector<std::unique_ptr<BoxComponent>> own; // made here where the canvas made none
};

// The interface colours the frame reads, as a theme gives them.
void define_colours() {
    jcolor_initclass();
    const jrgba io{0.5, 0.5, 0.75, 1}, centre{0.9, 0.9, 0.9, 1}, sel{0.3, 0.5, 0.9, 1};
    for (const char *name : {"patcher_io_unconnected", "patcher_hot_inlet", "patcher_cool_inlet",
                             "patcher_outlet", "presentation_frame"})
        jcolor_new(gensym(name), &io, &io, 0, nullptr, nullptr);
    jcolor_new(gensym("toolbar_background_active"), &centre, &centre, 0, nullptr, nullptr);
    jcolor_new(gensym("patcher_box_selection"), &sel, &sel, 0, nullptr, nullptr);
}

bool build(Scene &s, bool lines = false, bool buffered = false) {
    define_colours();
    s.patcher = qor::bench::new_patcher();
    patcherview_initclass();
    s.view = s.patcher ? qor::patcherview_make(s.patcher, nullptr, 1) : nullptr;
    if (!s.view)
        return false;
    // A 1-unit border in dark grey round every box.
    auto *record = reinterpret_cast<jpatcher *>(s.patcher);
    record->bordersize = 1;
    const double grey[4] = {0.37, 0.37, 0.37, 1};
    std::copy(grey, grey + 4, record->bordercolor);
    patcherview_set_locked(s.view, 0);
    PatcherComponent *canvas = reinterpret_cast<patcherview *>(s.view)->v_component;
    canvas->setBounds(0, 0, WIDTH, HEIGHT);
    for (int row = 0; row < ROWS; row++)
        for (int column = 0; column < COLUMNS; column++) {
            object *box = qor::test::make_object_box(s.patcher, "t b b");
            if (!box)
                return false;
            // A name no class answers to stands in for its object and grows
            // the inlets and outlets its lines would need.
            if (jbox_numinlets(box) < 1)
                jbogus_makeinlet(box, 0);
            if (jbox_numoutlets(box) < 2)
                jbogus_makeoutlet(box, 1);
            if (jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 2)
                return false;
            const qrect r{10 + column * STEP_X, 10 + row * STEP_Y, BOX_W, BOX_H};
            jbox_set_patching_rect(box, &r);
            reinterpret_cast<jbox *>(box)->b_useimagebuffer = buffered;
            reinterpret_cast<jbox *>(box)->b_drawsbox = 1;
            s.boxes.push_back(box);
            BoxComponent *c = canvas->boxComponentFromBox(box);
            if (!c) {
                s.own.push_back(std::make_unique<BoxComponent>(canvas, box));
                c = s.own.back().get();
                canvas->getBoxLayer()->addAndMakeVisible(c);
                canvas->setBoxComponentForBox(box, c);
            }
            s.components.push_back(c);
            c->updateComponentBounds();
            c->resized(); // image buffering as asked, from now on
        }
    // Each box's left outlet to the inlet of the box to its right, and the
    // row's last to the first box of the next row: two-point lines.
    for (size_t i = 0; lines && i + 1 < s.boxes.size(); i++)
        if (jpatcher_connectobj(s.patcher, s.boxes[i], 0, s.boxes[i + 1], 0, 0, 0, 0) != 0)
            return false;
    return true;
}

void draw_baseline(juce::Graphics &g, const std::vector<object *> &boxes) {
    g.fillAll(juce::Colour(0xffcccccc));
    for (object *box : boxes) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        const juce::Rectangle<float> area(float(r.x), float(r.y), float(r.width),
                                          float(r.height));
        g.setColour(juce::Colour(0xff333333));
        g.fillRect(area);
        g.setColour(juce::Colour(0xff5f5f5f));
        g.drawRect(area, 1.0f);
        g.setColour(juce::Colour(0xff8080c0));
        g.fillEllipse(area.getX(), area.getY() + 0.5f, 7, 7);
        g.fillEllipse(area.getX(), area.getBottom() - 7.5f, 7, 7);
        g.fillEllipse(area.getRight() - 7, area.getBottom() - 7.5f, 7, 7);
    }
}

void free_scene(Scene &s) {
    s.components.clear();
    s.own.clear();
    if (s.view)
        object_free(s.view);
    if (s.patcher)
        object_free(s.patcher);
}

PatcherComponent *canvas_of(const Scene &s) {
    return reinterpret_cast<patcherview *>(s.view)->v_component;
}

// The scene's canvas painted whole into the image, as its window paints it.
void paint_frame(const Scene &s, juce::Image &target) {
    juce::Graphics g(target);
    canvas_of(s)->getContentComponent()->paintEntireComponent(g, true);
}

// Every box painted again rather than copied from the layer's image, and
// the line layer's image dropped.
void mark_all(const Scene &s) {
    for (BoxComponent *c : s.components)
        c->repaint();
    if (auto *image = canvas_of(s)->getPatchlineLayer()->getLayerImage())
        image->invalidateAll();
}

// The scene built, or the benchmark skipped; the first frame makes the
// boxes' frame images.
bool ready(benchmark::State &state, Scene &s, bool lines, juce::Image &target) {
    if (build(s, lines)) {
        paint_frame(s, target);
        return true;
    }
    state.SkipWithError("no scene");
    free_scene(s);
    return false;
}

void draw_lines(juce::Graphics &g, const std::vector<object *> &boxes) {
    g.setColour(juce::Colour(0xff404040));
    for (size_t i = 0; i + 1 < boxes.size(); i++) {
        qrect a{}, b{};
        jbox_get_patching_rect(boxes[i], &a);
        jbox_get_patching_rect(boxes[i + 1], &b);
        g.drawLine(float(a.x + 3.5), float(a.y + a.height), float(b.x + 3.5), float(b.y), 1.5f);
    }
}

// The whole frame of boxes, or of boxes and their patch lines, against the
// same shapes drawn with the UI library's graphics.
void frame_vs_graphics(benchmark::State &state, bool lines) {
    Scene s;
    juce::Image target(juce::Image::ARGB, WIDTH, HEIGHT, true);
    if (!ready(state, s, lines, target))
        return;
    if (const char *out = std::getenv("QOR_BENCH_FRAME_PNG")) {
        juce::FileOutputStream stream{juce::File(out)};
        juce::PNGImageFormat().writeImageToStream(target, stream);
    }
    qor::bench::RatioTimer pair(state, 1, "frame", "graphics");
    for (auto _ : state) {
        mark_all(s);
        const double ours = qor::bench::seconds([&] { paint_frame(s, target); });
        const double theirs = qor::bench::seconds([&] {
            juce::Graphics g(target);
            draw_baseline(g, s.boxes);
            if (lines)
                draw_lines(g, s.boxes);
        });
        pair.add(ours, theirs);
    }
    state.counters["boxes"] = double(s.boxes.size());
    if (lines)
        state.counters["lines"] = double(s.boxes.size() - 1);
    free_scene(s);
}

void BM_BoxFrameVsGraphics(benchmark::State &state) { frame_vs_graphics(state, false); }
BENCHMARK(BM_BoxFrameVsGraphics)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BoxAndLineFrameVsGraphics(benchmark::State &state) { frame_vs_graphics(state, true); }
BENCHMARK(BM_BoxAndLineFrameVsGraphics)->UseManualTime()->Unit(benchmark::kMillisecond);

// The share of the line layer's visible area that is no longer valid.
double invalid_area(const PatcherLayerComponent::PatcherLayerComponentImage &image, double &visible) {
    const juce::Rectangle<int> shown = image.getBounds();
    juce::RectangleList<int> left(shown);
    left.subtract(image.getValidArea());
    double area = 0;
    for (const auto &piece : left)
        area += double(piece.getWidth()) * piece.getHeight();
    visible += double(shown.getWidth()) * shown.getHeight();
    return area;
}

// One box moved 10 units: the next frame renders the line layer only in
// the area the move invalidated. "invalid_share" is that area over the
// layer's visible area; the ratio is that frame against a full one.
void BM_FrameAfterABoxMoves(benchmark::State &state) {
    Scene s;
    juce::Image target(juce::Image::ARGB, WIDTH, HEIGHT, true);
    if (!ready(state, s, true, target))
        return;
    auto *image = canvas_of(s)->getPatchlineLayer()->getLayerImage();
    object *moved = s.boxes[s.boxes.size() / 2];
    qrect r{};
    jbox_get_patching_rect(moved, &r);
    double invalid = 0, visible = 0;
    int renders = 0;
    qor::bench::RatioTimer pair(state, 1, "frame_after_move", "full_frame");
    for (auto _ : state) {
        r.x += (state.iterations() % 2) ? -10 : 10;
        jbox_set_patching_rect(moved, &r);
        if (image)
            invalid += invalid_area(*image, visible);
        const int before = image ? image->renders() : 0;
        const double ours = qor::bench::seconds([&] { paint_frame(s, target); });
        renders += image ? image->renders() - before : 0;
        mark_all(s);
        const double full = qor::bench::seconds([&] { paint_frame(s, target); });
        pair.add(ours, full);
    }
    state.counters["invalid_share"] = visible > 0 ? invalid / visible : 0;
    state.counters["line_layer_renders"] = double(renders) / double(state.iterations());
    free_scene(s);
}
BENCHMARK(BM_FrameAfterABoxMoves)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window's frame as its peer paints it when nothing has changed (a
// window uncovered, say): the boxes buffer their painting to images as
// they do by default and the line layer keeps its image, against a plain
// component in the same window drawing the same rectangles, borders,
// inlet discs and lines with the UI library's graphics, in front of it.
class FrameHost : public juce::Component {
public:
    FrameHost() { setOpaque(true); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::black); }
    void paintOverChildren(juce::Graphics &) override { ++painted; }
    int painted = 0;
};

class GraphicsSide : public juce::Component {
public:
    explicit GraphicsSide(const std::vector<object *> &boxes) : boxes_(boxes) { setOpaque(true); }
    void paint(juce::Graphics &g) override {
        draw_baseline(g, boxes_);
        draw_lines(g, boxes_);
    }

private:
    const std::vector<object *> &boxes_;
};

// The time of one painted frame, or a negative one when the window did
// not paint. The window waits for the server to take its previous
// painting before it paints again: that wait comes first, untimed. The
// plain side is hidden while the canvas paints, which is not opaque and
// would have it painted too; the canvas is only covered while the plain
// side paints, since hiding it would let its cached images go.
double peer_frame(FrameHost &host, juce::Component &plain, bool canvas) {
    plain.setVisible(!canvas);
    juce::ComponentPeer *peer = host.getPeer();
    qor::test::settle_windows();
    const int before = host.painted;
    const double time = qor::bench::seconds([&] {
        peer->repaint(host.getLocalBounds());
        peer->performAnyPendingRepaintsNow();
    });
    return host.painted > before ? time : -1;
}

void BM_WindowFrameVsGraphics(benchmark::State &state) {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display to show a window on");
        return;
    }
    Scene s;
    if (!build(s, true, true)) {
        state.SkipWithError("no scene");
        free_scene(s);
        return;
    }
    PatcherComponent *canvas = canvas_of(s);
    GraphicsSide theirs(s.boxes);
    {
        FrameHost host;
        host.setBounds(0, 0, WIDTH, HEIGHT);
        host.addAndMakeVisible(canvas);
        host.addAndMakeVisible(theirs);
        theirs.setBounds(host.getLocalBounds());
        host.addToDesktop(0);
        host.setVisible(true);
        if (!host.getPeer()) {
            state.SkipWithError("no window");
        } else {
            // The first frames fill the caches.
            if (peer_frame(host, theirs, true) < 0 || peer_frame(host, theirs, false) < 0)
                state.SkipWithError("the window never painted");
            qor::bench::RatioTimer pair(state, 1, "frame", "graphics");
            for (auto _ : state) {
                const double ours = peer_frame(host, theirs, true);
                const double plain = peer_frame(host, theirs, false);
                if (ours < 0 || plain < 0) {
                    state.SkipWithError("the window stopped painting");
                    break;
                }
                pair.add(ours, plain);
            }
            state.counters["boxes"] = double(s.boxes.size());
            state.counters["lines"] = double(s.boxes.size() - 1);
        }
        host.removeChildComponent(canvas);
        host.removeFromDesktop();
    }
    free_scene(s);
}
BENCHMARK(BM_WindowFrameVsGraphics)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
