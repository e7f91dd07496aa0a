// Loading object boxes: a document of 10,000 object boxes against one of
// 5,000, each box's text making a small object of a loaded class with an
// inlet and an outlet; the ratio shows whether loading stays linear.
#include "bench_patcher.h"
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "core/classes/class_record.h"

#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/object.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The smaller document's boxes; the larger has twice as many.
const size_t kBoxes = qor::bench::sized<size_t>(5000, 100);

qorclass *g_small = nullptr;

void *small_new(symbol *, qlong, atom *) {
    auto *x = static_cast<object *>(object_alloc(g_small));
    if (x)
        c_outlet_new(x, nullptr);
    return x;
}

void make_class() {
    if (g_small)
        return;
    g_small = class_new("bench_objectbox_small", qor::as_method(small_new), nullptr,
                        sizeof(object) + sizeof(void *), nullptr, ATOM_GIMME, 0);
    class_register(gensym("box"), g_small);
}

// {"boxes": [{"box": {...}} x count]}, one object box a row.
dictionary *document(size_t count) {
    dictionary *d = dictionary_new();
    atomarray *boxes = atomarray_new(0, nullptr);
    atomarray_flags(boxes, ATOMARRAY_OWNS_OBJECTS);
    for (size_t i = 0; i < count; i++) {
        dictionary *box = dictionary_new();
        dictionary_appendsym(box, gensym("qorclass"), gensym("newobj"));
        dictionary_appendsym(box, gensym("id"), gensym(("obj-" + std::to_string(i + 1)).c_str()));
        atom rect[4];
        atom_setfloat(rect, double(i % 50) * 90);
        atom_setfloat(rect + 1, double(i / 50) * 30);
        atom_setfloat(rect + 2, 80);
        atom_setfloat(rect + 3, 22);
        dictionary_appendatoms(box, gensym("patching_rect"), 4, rect);
        dictionary_appendstring(box, gensym("text"),
                                ("bench_objectbox_small " + std::to_string(i)).c_str());
        dictionary *wrap = dictionary_new();
        dictionary_appenddictionary(wrap, gensym("box"), &box->d_ob);
        atom a;
        atom_setobj(&a, wrap);
        atomarray_appendatom(boxes, &a);
    }
    dictionary_appendatomarray(d, gensym("boxes"), &boxes->a_ob);
    return d;
}

void BM_ObjectBoxLoadScaling(benchmark::State &state) {
    make_class();
    dictionary *small = document(kBoxes);
    dictionary *large = document(2 * kBoxes);
    qor::bench::doubling_ratio(state, kBoxes, [&](size_t count) {
        dictionary *d = count == kBoxes ? small : large;
        object *p = nullptr;
        const double t = qor::bench::seconds([&] { p = qor::bench::new_patcher(&d->d_ob); });
        benchmark::DoNotOptimize(p);
        object_free(p);
        return t;
    });
    object_free(small);
    object_free(large);
}
BENCHMARK(BM_ObjectBoxLoadScaling)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(2, 1))
    ->Unit(benchmark::kMillisecond);

} // namespace
