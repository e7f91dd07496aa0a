// Pointer editing at the sizes it meets: the search for the inlet a
// pending line would join among 2,000 boxes, 300 of them within 100 units
// of the pointer, against as many squared distances over plain rectangles
// in a vector; one move step of 200 selected boxes against setting 200
// rectangles directly; one rubber-band step over 2,000 boxes against
// intersecting 2,000 rectangles; one snapped move step of a box among
// 2,000 (snapping to objects and to the grid, 50 boxes within 10 units)
// against finding the nearest left edge among 2,000 plain rectangles.
#include "bench/bench_view.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "boxes/base/box_record.h"
#include "boxes/objectbox/placeholder_object.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_object.h"
#include "support/object_box.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The moved boxes follow the kNear crowding the pointer.
const int kBoxes = qor::bench::sized(2000, 100), kNear = qor::bench::sized(300, 30),
          kMoved = qor::bench::sized(200, 20);
constexpr double kX = 2000, kY = 2000; // the pointer

// The view with kBoxes boxes in it. The two vectors run in step: rects[i] is the rectangle that
// boxes[i] was made with, and it stays as built when the box moves, so the baselines can work from
// it.
struct Scene : qor::bench::ViewScene {
    std::vector<object *> boxes;
    std::vector<qrect> rects;

    // kNear small boxes crowd round the pointer; the rest lie far away.
    static qrect crowd(int i) {
        // At full size the near boxes fill 15 rows of 20, their corners running from 1910 to 2081
        // across and to 2078 down; box 25 sits at (1955, 1922). The others keep their own index,
        // so box 300 starts in row 10 of the far grid, at (10, 270), and the last box, in row 66,
        // still ends well short of the crowd.
        return i < kNear ? qrect{kX - 90 + (i % 20) * 9, kY - 90 + (i / 20) * 12, 8, 8}
                         : qrect{10.0 + (i % 30) * 48, 10.0 + (i / 30) * 26, 40, 22};
    }
    // Stops at the first box that can't be made or has no component, which leaves the scene partly
    // filled, so a caller has to give up on false.
    bool build(const std::function<qrect(int)> &place = crowd) {
        if (!make_view())
            return false;
        for (int i = 0; i < kBoxes; i++) {
            const qrect r = place(i);
            object *box = iolet_box(r);
            if (!box)
                return false;
            boxes.push_back(box);
            rects.push_back(r);
            if (!canvas->boxComponentFromBox(box))
                return false;
        }
        return true;
    }
    // Runs before the base class's destructor, while the canvas member can still be used, and
    // drops the line that the target search leaves pending. The null check covers a scene whose
    // view was never made.
    ~Scene() {
        if (canvas)
            canvas->abandonPendingLine(true);
    }
};

void BM_TargetSearchVsSquaredDistances(benchmark::State &state) {
    Scene s;
    // The line starts from the last box, which lies in the far grid and so is not itself part of
    // the crowd being searched. build has to come first in the condition, since that entry of
    // boxes exists only once it has succeeded.
    if (!s.build() || !s.canvas->startConnecting(s.boxes[kBoxes - 1], 0, true)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    s.canvas->clearMouseHistory();
    // The two points make a history of one move, 40 units to the right, that ends where the search
    // is then asked to look.
    s.canvas->addCanvasPointToHistory(kX - 40, kY);
    s.canvas->addCanvasPointToHistory(kX, kY);
    qor::bench::RatioTimer pair(state, 1.0, "move", "squared_distances");
    double sink = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { s.canvas->updateHighlightedInletOrOutlet(kX, kY); });
        const double theirs = qor::bench::seconds([&] {
            double best = 1e300;
            for (const qrect &r : s.rects) {
                const double dx = r.x - kX, dy = r.y - kY;
                best = std::min(best, dx * dx + dy * dy);
            }
            // Summed across iterations and handed to DoNotOptimize at the end, so the compiler
            // can't drop the baseline loop as unused work.
            sink += best;
        });
        pair.add(ours, theirs);
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_TargetSearchVsSquaredDistances)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MoveStepOf200VsSettingRectangles(benchmark::State &state) {
    Scene s;
    if (!s.build()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    // At full size these are boxes 300 to 499, so kNear + kMoved must not exceed kBoxes.
    std::vector<atom> atoms(static_cast<size_t>(kMoved));
    for (size_t i = 0; i < atoms.size(); i++)
        atom_setobj(&atoms[i], s.boxes[kNear + i]);
    s.canvas->setSelectedBoxes(long(atoms.size()), atoms.data());
    // One move is opened for the whole run and closed after the loop, so the timings hold only the
    // steps.
    s.canvas->beginMoveBoxes(long(atoms.size()), atoms.data(), "Move", true);
    qor::bench::RatioTimer pair(state, 1.0, "step", "set_rects");
    double d = 0;
    for (auto _ : state) {
        // Climbs by 1 to 51 and then falls back to 0, so no step repeats the offset of the one
        // before.
        d = d > 50 ? 0 : d + 1;
        const double ours = qor::bench::seconds([&] { s.canvas->moveBoxes(d, d); });
        const double theirs = qor::bench::seconds([&] {
            for (size_t i = 0; i < atoms.size(); i++) {
                // Offsets are taken from the built rectangle, not the box's present one, so they
                // don't add up from step to step.
                const qrect &r0 = s.rects[kNear + i];
                const qrect r{r0.x + d, r0.y + d, r0.width, r0.height};
                jbox_set_patching_rect(s.boxes[kNear + i], &r);
            }
        });
        pair.add(ours, theirs);
    }
    s.canvas->endMoveBoxes();
}
BENCHMARK(BM_MoveStepOf200VsSettingRectangles)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RubberBandStepOver2000VsIntersections(benchmark::State &state) {
    Scene s;
    if (!s.build()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    juce::Rectangle<int> band(0, 0, 300, 300);
    std::vector<juce::Rectangle<int>> plain;
    for (const qrect &r : s.rects)
        plain.emplace_back(int(r.x), int(r.y), int(r.width), int(r.height));
    qor::bench::RatioTimer pair(state, 1.0, "step", "intersections");
    int hits = 0;
    for (auto _ : state) {
        // The width goes 301, 300, 301 and so on, so no step gets the same band as the last. The
        // rectangles hit stay the same: at full size both widths meet columns 0 to 6 of rows 10
        // and 11, 14 in all, as column 6 starts at 298 and column 7 at 346.
        band.setWidth(band.getWidth() == 300 ? 301 : 300);
        const double ours =
            qor::bench::seconds([&] { s.canvas->selectWithin(true, false, &band, false); });
        const double theirs = qor::bench::seconds([&] {
            for (const auto &r : plain)
                hits += r.intersects(band);
        });
        pair.add(ours, theirs);
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RubberBandStepOver2000VsIntersections)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The box moved is the first; kSnapNear boxes lie within 10 units of it,
// the rest far away.
const int kSnapNear = qor::bench::sized(50, 10);

qrect snap_layout(int i) {
    if (i == 0)
        return {kX, kY, 40, 22};
    // These lie below box 0, whose bottom edge is at 2022. Their rows are 1.5 units apart, so the
    // gap grows from 2 to 9.5 units; box 23 goes to (2009.5, 2027).
    if (i <= kSnapNear)
        return {kX - 10 + (i % 10) * 6.5, kY + 24 + (i / 10) * 1.5, 8, 6};
    return Scene::crowd(i);
}

void BM_SnappedMoveStepVsNearestLeftEdge(benchmark::State &state) {
    Scene s;
    if (!s.build(snap_layout)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    object_attr_setlong(s.view, gensym("snaptoobjects"), 1);
    object_attr_setlong(s.view, gensym("gridsnap"), 1);
    atom moved;
    atom_setobj(&moved, s.boxes[0]);
    s.canvas->beginMoveBoxes(1, &moved, "Move", true);
    qor::bench::RatioTimer pair(state, 1.0, "step", "nearest_left_edge");
    double d = 0, sink = 0;
    for (auto _ : state) {
        // Runs 0.75, 1.5 and so on to 8.25, then 0, so the box stays close to its neighbours while
        // each step asks for a new place.
        d = d > 8 ? 0 : d + 0.75;
        const double ours = qor::bench::seconds([&] { s.canvas->moveBoxes(d, d); });
        const double theirs = qor::bench::seconds([&] {
            // The moved box's own built rectangle is in the list too, so at d = 0 the nearest edge
            // is at distance 0.
            double best = 1e300;
            for (const qrect &r : s.rects)
                best = std::min(best, std::fabs(r.x - (kX + d)));
            sink += best;
        });
        pair.add(ours, theirs);
    }
    s.canvas->endMoveBoxes();
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_SnappedMoveStepVsNearestLeftEdge)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
