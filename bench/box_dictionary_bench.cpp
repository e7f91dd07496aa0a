// Boxes made from their box dictionaries the way a document loads them,
// with ids, rectangles, scripting names, half of them taking an id already
// in use and half placed behind the first box by "orderbefore": twice the
// boxes should take about twice the time ("ratio", 10,000 over 5,000),
// since ids and "orderbefore" are found through the patcher's id table.
#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"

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
#include <vector>

namespace {

constexpr qlong kFlags = JBOX_COLOR | JBOX_FONTATTR;

void make_class() { qor::bench::plain_box_class<kFlags>("box_dictionary_bench_box"); }

std::vector<dictionary *> dictionaries(object *p, size_t count) {
    std::vector<dictionary *> out;
    for (size_t i = 0; i < count; i++) {
        dictionary *d = dictionary_new();
        dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
        dictionary_appendsym(d, gensym("qorclass"), gensym("box_dictionary_bench_box"));
        const size_t id = i % 2 ? i - 1 : i; // every odd box asks for a taken id
        dictionary_appendsym(d, gensym("id"), gensym(("obj-" + std::to_string(id)).c_str()));
        dictionary_appendsym(d, gensym("varname"), gensym(("b" + std::to_string(i)).c_str()));
        if (i % 2 && i > 1)
            dictionary_appendsym(d, gensym("orderbefore"), gensym("obj-0"));
        atom r[4];
        atom_setfloat(r, double(i % 100) * 10);
        atom_setfloat(r + 1, double(i / 100) * 10);
        atom_setfloat(r + 2, 50);
        atom_setfloat(r + 3, 20);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        out.push_back(d);
    }
    return out;
}

double make_boxes(size_t count) {
    object *p = qor::bench::new_patcher();
    std::vector<dictionary *> ds = dictionaries(p, count);
    double t = qor::bench::seconds([&] {
        for (dictionary *d : ds) {
            atom a;
            atom_setobj(&a, d);
            benchmark::DoNotOptimize(
                object_new_typed(gensym("box"), gensym("box_dictionary_bench_box"), 1, &a));
        }
    });
    object_free(p);
    for (dictionary *d : ds)
        object_free(d);
    return t;
}

void BM_BoxesFromDictionaries(benchmark::State &state) {
    make_class();
    qor::bench::doubling_ratio(state, qor::bench::sized<size_t>(5000, 100), make_boxes);
}
BENCHMARK(BM_BoxesFromDictionaries)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
