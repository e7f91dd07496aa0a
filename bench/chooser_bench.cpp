// The chooser, two figures each against a baseline in the same run:
// filling it from a folder of 10,000 files with a one-character filter
// against a plain opendir/readdir loop applying the same test (at most
// 3 times as long), and painting the visible rows of a 100,000-item
// chooser against those of a 1,000-item one (at most 2 times: only the
// rows on screen are asked for and laid out).
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_view.h"

#include "dataview/table/data_view_component.h"
#include "dataview/table/jdataview_internal.h"
#include "objects/chooser/chooser.h"

#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qor::chooser::Chooser;

// Wraps the attributes in the dictionary form a patcher builds boxes from and returns the chooser
// behind the new box, or null when no box was made.
Chooser *make_chooser(object *patcher, const char *attributes) {
    dictionary *inner = dictionary_fromtext(
        (std::string("@qorclass chooser @patching_rect 0 0 200 400 ") + attributes).c_str());
    dictionary *outer = dictionary_new();
    // The inner dictionary becomes a value of the outer one, so only the outer one is freed below.
    dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
    object *box = newobject_fromdictionary(patcher, outer);
    object_free(outer);
    return box ? reinterpret_cast<Chooser *>(jbox_get_object(box)) : nullptr;
}

// The same entries a walk lists: no dot files, the filter's one letter first.
long plain_loop(const std::string &folder, char first) {
    // Reads names only, with no sorting and no items built, which makes it the least work a
    // listing can do. A folder that cannot be opened counts as empty.
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    long n = 0;
    while (const dirent *e = readdir(dir))
        if (e->d_name[0] != '.' && e->d_name[0] == first)
            ++n;
    closedir(dir);
    return n;
}

// Fills a temporary folder, points a filtered chooser at it, and times each refill against the
// plain loop over the same folder.
void BM_ChooserFolderPopulate(benchmark::State &state) {
    qor::bench::ViewScene scene;
    scene.patcher = qor::bench::new_patcher();
    chooser_initclass();
    char dir[] = "/tmp/qor_chooser_bench_XXXXXX";
    if (!scene.patcher || !mkdtemp(dir)) {
        state.SkipWithError("no patcher or folder");
        return;
    }
    const int files = qor::bench::sized(10000, 200);
    for (int i = 0; i < files; ++i) {
        char name[32];
        // The first letter cycles through ten, so file 20 is k00020.txt and one file in ten, 1,000
        // of 10,000, passes the filter "k".
        std::snprintf(name, sizeof name, "%c%05d.txt", "kabcdefghi"[i % 10], i);
        std::ofstream(std::string(dir) + "/" + name) << "x";
    }
    Chooser *x = make_chooser(scene.patcher, "@filtertext k");
    if (!x) {
        state.SkipWithError("no chooser");
        return;
    }
    // Set once the box exists, with the filter already in place from its attributes.
    object_attr_setsym(x, gensym("prefix"), gensym(dir));
    qor::bench::RatioTimer timer(state, files, "entry", "readdir");
    long kept = 0;
    for (auto _ : state) {
        // Called directly rather than through the queue, so the time covers the filling alone.
        const double ours = qor::bench::seconds([&] { kept = qor::chooser::dopopulate(x, false); });
        long plain = 0;
        const double theirs = qor::bench::seconds([&] { plain = plain_loop(dir, 'k'); });
        benchmark::DoNotOptimize(plain);
        timer.add(ours, theirs);
    }
    state.counters["items"] = double(kept);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ChooserFolderPopulate)->UseManualTime()->Unit(benchmark::kMillisecond);

// A chooser with its items and the table component that draws it. The component stays null when
// any step of the setup fails, and paint uses it unchecked, so callers test it first.
struct ShownChooser {
    ShownChooser(object *patcher, int items) {
        x = make_chooser(patcher, "");
        if (!x)
            return;
        for (int i = 0; i < items; ++i) {
            char text[32];
            // The number is padded to six digits, so rows have texts of equal length and cost
            // about the same to draw in either chooser.
            std::snprintf(text, sizeof text, "item %06d", i);
            qor::chooser::append_item(x, text);
        }
        // The views are told once, after the last item, rather than for each one.
        qor::chooser::update_views(x);
        // Work put off to the queues has to run before the component is looked up; several rounds
        // are made because one entry may queue another.
        for (int i = 0; i < 3; ++i) {
            sched_dequeue();
            sysqelem_dequeue();
        }
        component = dynamic_cast<DataViewComponent *>(qor::jdataview_firstcomponent(x->dv));
        // Both choosers get the same size, so they show equally many rows and differ only in the
        // items out of sight.
        if (component)
            component->setSize(200, 400);
    }
    double paint() {
        return qor::bench::seconds([&] {
            // Making the cleared image is timed too, but it is the same cost on both sides.
            juce::Image image(juce::Image::ARGB, 200, 400, true);
            juce::Graphics g(image);
            component->paintEntireComponent(g, true);
        });
    }
    Chooser *x = nullptr;
    DataViewComponent *component = nullptr;
};

void BM_ChooserPaintVisibleRows100kVs1k(benchmark::State &state) {
    qor::bench::ViewScene scene;
    DataViewComponent::install();
    chooser_initclass();
    if (!scene.make_view()) {
        state.SkipWithError("no view");
        return;
    }
    // Both choosers live in one patcher and are built before any timing.
    ShownChooser large(scene.patcher, qor::bench::sized(100000, 2000)), small(scene.patcher, 1000);
    if (!large.component || !small.component) {
        state.SkipWithError("no table component");
        return;
    }
    qor::bench::RatioTimer timer(state, 1, "paint", "thousand_items");
    // One paint of each is thrown away, so work done only the first time stays out of the ratio.
    large.paint();
    small.paint();
    for (auto _ : state)
        timer.add(large.paint(), small.paint());
}
BENCHMARK(BM_ChooserPaintVisibleRows100kVs1k)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
