// Drawing by message against drawing by call, in one run. "ratio" is ours
// over theirs per item:
// - "move_to" through the "mgraphics" dispatcher (table lookup, number
//   checks, the call) against jgraphics_move_to on the same context
//   (target 3 or less), with the memory layer's allocations counted (0:
//   the numbers live on the stack);
// - "jgraphics_tester"'s clock sample at 128 x 128 as the box paints it
//   (its matrix and source set first) against the same drawing calls
//   written out (1.2).
#include "core/memory/alloc_failure.h"
#include "graphics/mgraphics/mgraphics_record.h"
#include "graphics/tester/tester_samples.h"

#include "qor/atom.h"
#include "qor/mgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Times 1,000 moves sent by name to an mgraphics object against the same moves called directly on
// a separate context, and watches the first loop for allocations.
void BM_MgraphicsMoveToVsCall(benchmark::State &state) {
    mgraphics_initclass();
    t_mgraphics *x = mgraphics_new(gensym("mgraphics"), 0, nullptr);
    t_jgraphics *own = x->jgraphics;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 64, 64);
    t_jgraphics *g = jgraphics_create(s);
    symbol *move_to = gensym("move_to");
    constexpr int moves = 1000;
    atom args[2];
    qor::bench::RatioTimer pair(state, moves, "move", "call");
    qlong allocations = 0;
    for (auto _ : state) {
        // Starts from an empty path outside the timed part, so points from earlier iterations do
        // not pile up. The other context gets the same below.
        jgraphics_new_path(own);
        // Arms a single allocation failure as a detector: an allocation in the timed loop would
        // use it up.
        qor::alloc_fail_next(1, 0);
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < moves; i++) {
                // Filling the atoms is done in both loops, so the difference left is the dispatch.
                // The remainders keep points within 0 to 63: move 10 goes to (10, 6), as 70 leaves
                // 6.
                atom_setfloat(args, i % 64);
                atom_setfloat(args + 1, (i * 7) % 64);
                mgraphics_call_jgraphics_method(x, move_to, 2, args);
            }
        });
        // An unused failure adds 1 - 1 = 0 and a used one adds 1 - 0 = 1, so the total counts
        // iterations that allocated, not single allocations.
        allocations += 1 - qor::alloc_failures_left();
        // Disarms the detector, so that an unused failure cannot hit a later allocation.
        qor::alloc_fail_next(0);
        jgraphics_new_path(g);
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < moves; i++) {
                atom_setfloat(args, i % 64);
                atom_setfloat(args + 1, (i * 7) % 64);
                jgraphics_move_to(g, atom_getfloat(args), atom_getfloat(args + 1));
            }
        });
        pair.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] = double(allocations);
    // The context is released before the surface it draws on. The other context belongs to x and
    // is not destroyed separately.
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    object_free(x);
}
BENCHMARK(BM_MgraphicsMoveToVsCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The clock's calls as written in the sample.
void clock_direct(t_jgraphics *g, double w, double h) {
    constexpr double pi = 3.14159265358979323846;
    // From here the drawing is in a unit square stretched to the given size, so at 128 by 128 the
    // line width of 0.04 comes to 5.12 pixels.
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_arc(g, 0.5, 0.5, 0.4, 0, 2 * pi);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    // Keeps the circle as the current path, so the stroke below can outline it; a plain fill would
    // clear it.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_stroke(g);
    // Gathers twelve hour marks, 30 degrees apart, into one path for a single stroke. For i = 3
    // the mark runs from (0.5, 0.83) to (0.5, 0.87).
    for (int i = 0; i < 12; ++i) {
        const double a = i * pi / 6;
        jgraphics_move_to(g, 0.5 + 0.33 * std::cos(a), 0.5 + 0.33 * std::sin(a));
        jgraphics_line_to(g, 0.5 + 0.37 * std::cos(a), 0.5 + 0.37 * std::sin(a));
    }
    jgraphics_stroke(g);
    // The hands show ten past ten. Angle 0 points right, so a quarter turn is taken off to count
    // from the top: the hour hand is at 305 - 90 = 215 degrees, the minute hand at 60 - 90 = -30.
    const double hour = (10 + 10 / 60.0) * pi / 6 - pi / 2, minute = 10 * pi / 30 - pi / 2;
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5 + 0.2 * std::cos(hour), 0.5 + 0.2 * std::sin(hour));
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5 + 0.32 * std::cos(minute), 0.5 + 0.32 * std::sin(minute));
    jgraphics_stroke(g);
}

// Both sides paint the clock on the same context, four times per measurement, so they share one
// surface.
void BM_TesterClockVsCalls(benchmark::State &state) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 128, 128);
    t_jgraphics *g = jgraphics_create(s);
    constexpr int paints = 4;
    t_jmatrix identity;
    jgraphics_matrix_init_identity(&identity);
    qor::bench::RatioTimer pair(state, paints, "paint", "calls");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < paints; i++) {
                jgraphics_save(g);
                jgraphics_set_matrix(g, &identity);
                jgraphics_set_source_rgba(g, 0, 0, 0, 1);
                // The index has to select the clock sample, since clock_direct repeats that
                // drawing and the ratio means nothing for another one.
                qor::tester_sample(17)(g, 128, 128);
                jgraphics_restore(g);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < paints; i++) {
                // clock_direct scales the context and does not undo it. Without this save and its
                // restore, a second paint would be scaled by 128 times 128.
                jgraphics_save(g);
                clock_direct(g, 128, 128);
                jgraphics_restore(g);
            }
        });
        pair.add(ours, theirs);
    }
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}
BENCHMARK(BM_TesterClockVsCalls)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
