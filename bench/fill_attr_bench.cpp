// Painting a rect with an object's gradient fill (the fill read under the
// attribute lock, turned into a pattern, a path filled with it) against
// filling the same toolkit gradient directly, in one run; target ratio 2
// or less.
#include "graphics/color/color_convert.h"
#include "graphics/surface/image_surface.h"
#include "styles/fills/fills.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/fills.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int SIDE = 100;

// The class is created without a free method, so whoever sets `fill` has to free it as well.
struct Painted {
    object ob;
    dictionary *fill;
};

// Attribute getter: hands out the object's own dictionary in one atom, without cloning it, so the
// caller must not free it. With no fill set, or no atom to write to, it returns an error and
// leaves the fill unread.
qerr fill_get(Painted *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!x->fill || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    atom_setobj(*argv, x->fill);
    *argc = 1;
    return QERR_NONE;
}

template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

qorclass *painted_class() {
    // A function-local static registers the class once, even though the library may call the
    // benchmark function several times while it settles on an iteration count.
    static qorclass *c = [] {
        qorclass *k = class_new("bench_painted", nullptr, nullptr, sizeof(Painted), nullptr, 0);
        // Only a getter is given, so the benchmark writes the field directly.
        class_addattr(k, attribute_new(gensym("bgfillcolor"), gensym("object"), 0, M(fill_get),
                                       nullptr));
        class_attr_setfill(k, gensym("bgfillcolor"), 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_AttrFillRectVsColourGradient(benchmark::State &state) {
    t_fillspec spec = {};
    spec.gradient = 1;
    spec.color1 = {0.376471, 0.384314, 0.4, 1};
    spec.color2 = {0.290196, 0.309804, 0.301961, 1};
    spec.angle = 270;
    spec.proportion = 0.5;
    // Fractions of the side: with SIDE 100 the gradient runs from (50, 5) to (50, 95), the same
    // points the toolkit gradient below is given in pixels.
    spec.pt1 = {0.5, 0.05};
    spec.pt2 = {0.5, 0.95};
    auto *x = static_cast<Painted *>(object_alloc(painted_class()));
    x->fill = dictionary_new();
    fillspec_setdictionary(&spec, x->fill);

    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, SIDE, SIDE);
    t_jgraphics *g = jgraphics_create(surface);
    juce::Image image = jgraphics_image_from_surface(surface);
    juce::Graphics direct{image};
    // Built once outside the timed loops, so the direct side pays only for setting and filling.
    // The final false makes it linear, not radial.
    const juce::ColourGradient gradient(juce_color_from_jrgba(&spec.color1), SIDE * 0.5f,
                                        SIDE * 0.05f, juce_color_from_jrgba(&spec.color2),
                                        SIDE * 0.5f, SIDE * 0.95f, false);
    qrect r = {0, 0, SIDE, SIDE};
    symbol *attr = gensym("bgfillcolor");
    constexpr int rects = 100;
    qor::bench::RatioTimer pair(state, rects, "rect", "colour_gradient");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < rects; i++)
                jgraphics_attr_fillrect(x, g, attr, &r);
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < rects; i++) {
                direct.setGradientFill(gradient);
                direct.fillRect(0, 0, SIDE, SIDE);
            }
        });
        pair.add(ours, theirs);
    }
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    // Freed here and cleared before the object goes, so the getter can't hand out a dangling
    // pointer.
    object_free(x->fill);
    x->fill = nullptr;
    object_free(x);
}
BENCHMARK(BM_AttrFillRectVsColourGradient)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
