// What mapping shows a person, against the least the UI library does for
// the same, in one run. The overlay's painting over 500 boxes (half with
// a mapped parameter, tinted and marked; the rest dimmed) against filling
// the same 500 rectangles with the library's Graphics: within 3x. The
// mappings window refilled from a table of 2,000 mappings (copied, then
// shown) against adding 2,000 rows to a data view directly: within 1.5x.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_view.h"

#include "parameters/mapping/parameter_map.h"
#include "parameters/mapping/parameter_map_window.h"
#include "parameters/record/param_object.h"
#include "patcherview/components/box_component.h"

#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Adds one mapping to the patcher's table from a dictionary that names a midi source and the
// parameter symbol it drives. The dictionary stays with this function, which frees it once the
// create call returns.
void map(object *patcher, const std::string &src, symbol *dst) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("srctype"), gensym("midi"));
    dictionary_appendsym(d, gensym("srcname"), gensym(src.c_str()));
    dictionary_appendsym(d, gensym("dstname"), dst);
    dictionary_appendlong(d, gensym("flags"), 2);
    parameter_map_docreate_direct(patcher, d);
    object_free(d);
}

// Lays out a grid of boxes, gives those with an even index a mapped parameter, turns mapping mode
// on, then times the overlay's paint and the plain fills in turn on one image.
void BM_MappingOverlayPaintVsFill(benchmark::State &state) {
    const int boxes = qor::bench::sized(500, 20), width = 1600, height = 1000;
    qor::bench::ViewScene scene;
    if (!scene.make_view()) {
        state.SkipWithError("no view");
        return;
    }
    parameter_map_init();
    // The canvas must hold the whole grid. Box 499 lands in column 24 and row 19, at x 1498 and y
    // 922, so it ends at 1548 by 952, inside 1600 by 1000.
    scene.canvas->setBounds(0, 0, width, height);
    std::vector<juce::Rectangle<int>> rects;
    for (int i = 0; i < boxes; i++) {
        const qrect r = {double(10 + (i % 25) * 62), double(10 + (i / 25) * 48), 50, 30};
        object *box = scene.iolet_box(r);
        if (!box)
            continue;
        // Recorded after the box is known to exist, so the baseline fills no rectangle for a box
        // that could not be made.
        rects.push_back({int(r.x), int(r.y), int(r.width), int(r.height)});
        // Odd boxes go without a parameter; they are the half the overlay dims.
        if (i % 2)
            continue;
        object *held = jbox_get_object(box);
        param_object *x = param_object_new(held);
        object_obex_store(held, gensym("_parameter"), x);
        // The long name links the two halves of the setup: the same symbol is passed to map below
        // as the target, so it has to be set first.
        x->longname = gensym(("P" + std::to_string(i)).c_str());
        param_object_loadfn(x);
        // Remainder and quotient by 128 together give each box its own source: box 130 becomes
        // "2.ctrl.1.chan.midi", while box 2 is "2.ctrl.0.chan.midi".
        map(scene.patcher, std::to_string(i % 128) + ".ctrl." + std::to_string(i / 128) + ".chan.midi",
            x->longname);
    }
    parameter_map_mappingenabled(scene.patcher, gensym("midi"), 1);
    juce::Component *overlay = scene.canvas->getMappingOverlayComponent();
    // A missing or hidden overlay would leave nothing meaningful to time, so the run is reported
    // as skipped instead of giving a ratio.
    if (!overlay || !overlay->isVisible()) {
        state.SkipWithError("no overlay");
        return;
    }
    juce::Image target(juce::Image::ARGB, width, height, true);
    // Partly transparent, so the baseline has to blend with what is already in the image.
    const juce::Colour tint = juce::Colours::red.withAlpha(0.2f);
    {
        // The inner block ends the timer's life before mapping mode is turned off below.
        qor::bench::RatioTimer pair(state, 1, "paint", "fill_rects");
        for (auto _ : state) {
            const double ours = qor::bench::seconds([&] {
                // Both sides construct and destroy their Graphics inside the timed part, so that
                // cost falls on each equally.
                juce::Graphics g(target);
                overlay->paint(g);
            });
            const double theirs = qor::bench::seconds([&] {
                juce::Graphics g(target);
                g.setColour(tint);
                for (const auto &r : rects)
                    g.fillRect(r);
            });
            pair.add(ours, theirs);
        }
    }
    parameter_map_mappingenabled(scene.patcher, gensym("midi"), 0);
}
BENCHMARK(BM_MappingOverlayPaintVsFill)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Does nothing but stand as the baseline view's client. The object header comes first, as the
// object system expects of its instances.
struct Client {
    object ob;
};

// The static local registers the class on the first call and hands back the same one later, which
// matters because the benchmark library may run a benchmark function several times.
qorclass *client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_mapwindow_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Fills the patcher's table and opens its window, then times a refill of that window against
// clearing and refilling a bare data view with as many rows.
void BM_MappingWindowRefillVsAddRows(benchmark::State &state) {
    const int count = qor::bench::sized(2000, 50);
    qor::bench::ViewScene scene; // the toolkit and a patcher to hold the table
    if (!scene.make_view()) {
        state.SkipWithError("no view");
        return;
    }
    parameter_map_init();
    for (int i = 0; i < count; i++)
        map(scene.patcher, std::to_string(i % 128) + ".ctrl." + std::to_string(i / 128) + ".chan.midi",
            gensym(("P" + std::to_string(i)).c_str()));
    parameter_map *table = parameter_map_frompatcher(scene.patcher, 0);
    object *window = parameter_map_showmappings(scene.patcher);
    if (!table || !window) {
        state.SkipWithError("no window");
        return;
    }
    // The baseline's rows: as many records, added to a data view of the
    // same columns' client.
    std::vector<parameter_mapinfo> records(static_cast<size_t>(count));
    // Each row reference is the address of an element of records, so that vector must not be
    // resized while the data view holds the rows.
    std::vector<t_rowref> rows;
    for (auto &r : records)
        rows.push_back(&r);
    auto *client = static_cast<Client *>(object_alloc(client_class()));
    t_jdataview *dv = jdataview_new();
    jdataview_setclient(dv, &client->ob);
    for (const char *name : {"active", "source", "parameter", "min", "zod"})
        jdataview_addcolumn(dv, gensym(name), nullptr);
    {
        qor::bench::RatioTimer pair(state, 1, "refill", "add_rows");
        for (auto _ : state) {
            // The refill is asked for by message, so looking up the method is part of the measured
            // time.
            const double ours = qor::bench::seconds([&] { object_method(table, gensym("updatewindow"), window); });
            const double theirs = qor::bench::seconds([&] {
                // Clearing comes first so that the view starts empty in each iteration; otherwise
                // it would be given the same rows again on top of the old ones.
                jdataview_clear(dv);
                jdataview_addrows(dv, qlong(rows.size()), rows.data());
            });
            pair.add(ours, theirs);
        }
    }
    // Reads the row count from the window itself, so the report shows how many rows the refill
    // left there. The casts check nothing: they rely on the window and its table box having these
    // exact types.
    auto *shown = reinterpret_cast<qor::mapping::MapWindow *>(window);
    state.counters["rows"] = double(
        jdataview_getnumrows(reinterpret_cast<qor::mapping::MapWinData *>(shown->table_box)->dv));
    // The view goes before the client it points to, and before the records its rows refer to,
    // which last until the function returns.
    object_free(dv);
    object_free(client);
}
BENCHMARK(BM_MappingWindowRefillVsAddRows)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
