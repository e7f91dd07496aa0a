// Object defaults: reading an object's default against a plain hash-table
// lookup of a value (target at most 3x), and one changed default over a
// patcher of 10,000 boxes of the class against 5,000 (at most 2.3x: each
// box is looked at once).
#include "boxes/base/box_record.h"
#include "styles/defaults/defaults_store.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace {

// Measures two costs of object defaults on a small box class with one integer attribute, "shade".
// The class is built once by shade_class, which both benchmarks call before they touch the
// defaults store. shade_box then puts instances into a patcher, and freeing that patcher ends each
// measurement. One benchmark reads the default through a box beside a hash-table look-up; the
// other hands change_default to doubling_ratio, which needs each call to leave the default as it
// found it.
struct ShadeBox {
    jbox b;
    qlong shade;
};

// The attribute is a plain field at an offset, with no getter or setter of its own. Its default
// text "3" agrees with the value shade_box writes, so a new box starts out at its default.
qorclass *shade_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("defaults_bench_box", nullptr, reinterpret_cast<method>(jbox_free),
                                sizeof(ShadeBox), nullptr, 0);
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new(gensym("shade"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(ShadeBox, shade)));
        class_attr_addattr_parse(k, gensym("shade"), gensym("defaultname"), gensym("long"), 0,
                                 "3");
        class_register(gensym("box"), k);
        class_buildprototype(k);
        return k;
    }();
    return c;
}

ShadeBox *shade_box(object *p) {
    auto *x = static_cast<ShadeBox *>(object_alloc(shade_class()));
    // The patcher is attached under "#P" before jbox_new, so it is already in place while the box
    // is being set up.
    object_obex_store(x, gensym("#P"), p);
    jbox_new(&x->b, 0, 0, nullptr);
    x->shade = 3;
    return x;
}

void BM_DefaultValueVsHashLookup(benchmark::State &state) {
    shade_class();
    object *store = defaults_getinstance();
    object *p = qor::bench::new_patcher();
    ShadeBox *box = shade_box(p);
    hashtab *table = hashtab_new(0);
    // The value is allocated with sysmem and stored as raw memory, so the table treats it as a
    // block rather than an object; this function does not free it separately.
    atom *plain = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
    atom_setlong(plain, 3);
    hashtab_storeflags(table, gensym("shade"), plain, HASHTAB_RAWMEMORY);
    const int kReads = qor::bench::sized(10000, 100);
    qor::bench::RatioTimer timer(state, kReads, "read", "hashtab");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kReads; ++i) {
                qlong n = 0, owned = 0;
                atom *atoms = nullptr;
                defaults_attr_getvalueof(&box->b.b_ob, gensym("shade"), &n, &atoms, &owned);
                benchmark::DoNotOptimize(atoms);
                // A nonzero owned flag means the atoms were allocated for this caller, who must
                // free them; otherwise they are left alone. The free is inside the timed loop, as
                // it is on the hash-table side.
                if (owned)
                    sysmem_freeptr(atoms);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kReads; ++i) {
                void *v = nullptr;
                hashtab_lookup(table, gensym("shade"), &v);
                // A caller of the table gets its own copy, as ours does.
                auto *copy = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
                *copy = *static_cast<atom *>(v);
                benchmark::DoNotOptimize(copy);
                sysmem_freeptr(copy);
            }
        });
        timer.add(ours, theirs);
        // With UseManualTime the reported duration is the one set here: the seconds taken by all
        // kReads reads of the default, not by one read.
        state.SetIterationTime(ours);
    }
    object_free(table);
    object_free(p);
    (void)store;
}
BENCHMARK(BM_DefaultValueVsHashLookup)->UseManualTime()->Unit(benchmark::kMillisecond);

// Returns the seconds one change of the default takes with count boxes alive. Building and freeing
// the boxes falls outside the timed call.
double change_default(size_t count) {
    object *store = defaults_getinstance();
    object *p = qor::bench::new_patcher();
    for (size_t i = 0; i < count; ++i)
        shade_box(p);
    atom a;
    atom_setlong(&a, 4);
    const double t = qor::bench::seconds(
        [&] { object_attr_setvalueof(store, gensym("defaults_bench_box_shade"), 1, &a); });
    // Puts the default back from 4 to 3, untimed. Otherwise the next call would set a value
    // already in force and measure no change.
    atom_setlong(&a, 3);
    object_attr_setvalueof(store, gensym("defaults_bench_box_shade"), 1, &a);
    object_free(p);
    return t;
}

void BM_DefaultChangeOverBoxes(benchmark::State &state) {
    shade_class();
    qor::bench::doubling_ratio(state, qor::bench::sized<size_t>(5000, 100), change_default);
}
BENCHMARK(BM_DefaultChangeOverBoxes)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
