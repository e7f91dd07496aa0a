// A text field measured again with the font, whitespace flag and wrap
// width of its last measurement, against the same field laying out its
// 200-character text wrapped at the box width: the answer from the cache
// should take under a tenth of the layout ("ratio").
#include "boxes/base/box_record.h"
#include "boxes/text/textfield.h"
#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_box_class.h"
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void make_class() { qor::bench::plain_box_class<JBOX_TEXTFIELD>("textfield_bench_box"); }

std::string text_of_200() {
    std::string t;
    while (t.size() < 200)
        t += "measure ";
    t.resize(200);
    return t;
}

void measure(t_textfield *f) {
    double width = 150, height = 20, minwidth = 0, minheight = 0;
    qlong lines = 0;
    textfield_getlayoutinfo(f, 1, &width, &height, &lines, &minwidth, &minheight);
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(lines);
}

void BM_TextFieldCachedMeasurement(benchmark::State &state) {
    make_class();
    object *p = qor::bench::new_patcher();
    jpatcher_addvisibleview(p, 1);
    dictionary *d = dictionary_new();
    dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
    dictionary_appendsym(d, gensym("qorclass"), gensym("textfield_bench_box"));
    dictionary_appendstring(d, gensym("text"), text_of_200().c_str());
    atom a;
    atom_setobj(&a, d);
    auto *x = static_cast<qor::bench::PlainBox *>(
        object_new_typed(gensym("box"), gensym("textfield_bench_box"), 1, &a));
    auto *f = reinterpret_cast<t_textfield *>(x->b.b_textfield);
    constexpr int kRounds = 50;
    qor::bench::RatioTimer timer(state, kRounds, "measurement", "layout");
    for (auto _ : state) {
        const double layout = qor::bench::seconds([&] {
            for (int i = 0; i < kRounds; i++) {
                textfield_invalidatecache(f);
                measure(f);
            }
        });
        const double cached = qor::bench::seconds([&] {
            for (int i = 0; i < kRounds; i++)
                measure(f);
        });
        timer.add(cached, layout);
    }
    object_free(d);
    object_free(p);
}
BENCHMARK(BM_TextFieldCachedMeasurement)->UseManualTime()->Iterations(qor::bench::sized(20, 2));

} // namespace
