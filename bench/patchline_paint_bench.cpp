// Painting patch lines: a thousand unchanged lines painted twice, the
// second pass from the cached paths alone (the "builds_second_pass"
// counter must stay 0; "ratio" is the second pass over the first); and
// building the curved path of a line with four midpoints against stroking
// that path from the cache ("ratio": building over stroking).
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "boxes/lines/patchline_shape.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each line runs some 1,000 units down to the one destination: the smoke
// run paints a row of ten.
const int kLines = qor::bench::sized(1000, 10);

struct LineBox {
    jbox b;
};

void linebox_free(LineBox *x) { jbox_free(&x->b); }

qorclass *linebox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("line_bench_box", nullptr,
                                reinterpret_cast<method>(reinterpret_cast<void (*)()>(linebox_free)),
                                sizeof(LineBox), nullptr, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

object *new_box(object *p, qrect at) {
    auto *x = static_cast<LineBox *>(object_alloc(linebox_class()));
    object_obex_store(x, gensym("#P"), p);
    jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
    outlet_append(x, nullptr, nullptr);
    jbox_set_patching_rect(&x->b.b_ob, &at);
    return &x->b.b_ob;
}

t_jgraphics *g_context = nullptr;
t_jgraphics *bench_context(object *) { return g_context; }

// A patcher with the boxes and lines, a context to paint into, the flag
// set as the preferences would at start-up.
struct Scene {
    object *p;
    t_jsurface *surface;
    std::vector<object *> lines;
    t_jgraphics *(*saved)(object *);

    explicit Scene(qlong curved) {
        eventcontext_begin(EVENTCONTEXT_STARTUP, 0, nullptr, nullptr);
        jpatchline_setcurved(curved);
        eventcontext_end();
        p = qor::bench::new_patcher();
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1200, 1200);
        g_context = jgraphics_create(surface);
        saved = qor::boxes_hooks().view_jgraphics;
        qor::boxes_hooks().view_jgraphics = bench_context;
    }
    ~Scene() {
        qor::boxes_hooks().view_jgraphics = saved;
        object_free(p);
        jgraphics_destroy(g_context);
        jgraphics_surface_destroy(surface);
        g_context = nullptr;
    }
    void paint_all() {
        object *view = p; // any object: the hook answers the one context
        for (object *line : lines)
            jpatchline_paint(line, view, 0, 0);
    }
};

void BM_PaintThousandUnchangedLinesTwice(benchmark::State &state) {
    Scene scene(1);
    object *dst = new_box(scene.p, {600, 1100, 60, 22});
    for (int i = 0; i < kLines; i++) {
        object *src = new_box(scene.p, {double(i % 40) * 25, double(i / 40) * 40, 20, 22});
        scene.lines.push_back(jpatchline_new(scene.p, src, 0, dst, 0));
    }
    qor::bench::RatioTimer timer(state, kLines, "line", "first_pass");
    qlong second_builds = 0;
    for (auto _ : state) {
        for (object *line : scene.lines)
            jpatchline_freepath(line);
        const double first = qor::bench::seconds([&] { scene.paint_all(); });
        const qlong before = jpatchline_pathbuilds();
        const double second = qor::bench::seconds([&] { scene.paint_all(); });
        second_builds += jpatchline_pathbuilds() - before;
        timer.add(second, first);
    }
    state.counters["builds_second_pass"] = double(second_builds);
}
BENCHMARK(BM_PaintThousandUnchangedLinesTwice)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurvedPathBuildVsStrokeFromCache(benchmark::State &state) {
    Scene scene(1);
    object *src = new_box(scene.p, {100, 100, 60, 22});
    object *dst = new_box(scene.p, {700, 900, 60, 22});
    object *line = jpatchline_new(scene.p, src, 0, dst, 0);
    const double points[] = {300, 200, 320, 400, 500, 420, 520, 700};
    for (int i = 0; i < 4; i++)
        jpatchline_insertsegment(line, -1, points[2 * i], points[2 * i + 1]);
    // A pending line whose first segment curves: every part of the builder.
    object_attr_setfloat(line, gensym("straightthresh"), 0);
    const int kRounds = qor::bench::sized(200, 5);
    qor::bench::RatioTimer timer(state, kRounds, "path", "stroke_cached");
    for (auto _ : state) {
        const double build = qor::bench::seconds([&] {
            for (int i = 0; i < kRounds; i++) {
                jpatchline_freepath(line);
                benchmark::DoNotOptimize(jpatchline_getpath(line));
            }
        });
        const double stroke = qor::bench::seconds([&] {
            for (int i = 0; i < kRounds; i++) {
                jgraphics_append_path(g_context, jpatchline_getpath(line));
                jgraphics_stroke(g_context);
            }
        });
        timer.add(build, stroke);
    }
}
BENCHMARK(BM_CurvedPathBuildVsStrokeFromCache)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
