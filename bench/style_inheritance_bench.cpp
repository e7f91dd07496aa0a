// Reading a box's style attribute: the inherited "bgcolor" (found in the
// global style past the box's holder, four atoms handed in, with the
// memory layer's allocations counted) and the same read through a chain of
// four styles, each against reading the box's own value.
#include "core/memory/alloc_failure.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/styles.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

constexpr int kReads = 1000;

struct Styled {
    object ob;
    void *obex;
    double bg[4];
};

qorclass *make_class(const char *name, const char *name_space) {
    qorclass *k = class_new(name, nullptr, nullptr, sizeof(Styled), nullptr, 0);
    class_obexoffset_set(k, offsetof(Styled, obex));
    class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(Styled, bg)));
    class_addstyleattr(k);
    class_attr_setstyle(k, gensym("bgcolor"));
    class_register(gensym(name_space), k);
    return k;
}

// A box and its holder (a class named as the patcher's is, so the search
// treats it as one); the box's own twin holds its own value.
struct Scene {
    object *holder, *box, *own;
    Scene() {
        static qorclass *box_class = make_class("style_bench_box", "nobox");
        static qorclass *holder_class = make_class("jpatcher", "style_bench");
        style_initclass();
        holder = make(holder_class);
        box = make(box_class);
        own = make(box_class);
        object_obex_store(box, gensym("#P"), holder);
        object_obex_store(own, gensym("#P"), holder);
        const double red[4] = {1, 0, 0, 1};
        object_attr_setdouble_array(own, gensym("bgcolor"), 4, red);
    }
    ~Scene() {
        object_free(box);
        object_free(own);
        object_free(holder);
    }
    static object *make(qorclass *c) {
        auto *x = static_cast<Styled *>(object_alloc(c));
        object_style_init(&x->ob);
        return &x->ob;
    }
};

double read_many(object *x) {
    return qor::bench::seconds([&] {
        for (int i = 0; i < kReads; ++i) {
            atom rgba[4];
            atom *out = rgba;
            qlong n = 4;
            object_attr_getvalueof(x, gensym("bgcolor"), &n, &out);
            benchmark::DoNotOptimize(rgba);
        }
    });
}

void BM_InheritedBgcolorVsOwn(benchmark::State &state) {
    Scene scene;
    qor::bench::RatioTimer pair(state, kReads, "read", "own");
    qlong allocations = 0;
    for (auto _ : state) {
        qor::alloc_fail_next(1, 0);
        const double inherited = read_many(scene.box);
        allocations += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        pair.add(inherited, read_many(scene.own));
    }
    state.counters["memory_layer_allocations"] = double(allocations);
}
BENCHMARK(BM_InheritedBgcolorVsOwn)->UseManualTime();

void BM_FourStyleChainVsOwn(benchmark::State &state) {
    Scene scene;
    const char *names[] = {"bench_s1", "bench_s2", "bench_s3", "bench_s4"};
    t_style *styles[4];
    for (int i = 0; i < 4; ++i) {
        styles[i] = style_new(gensym(names[i]));
        if (i < 3)
            object_attr_setsym(styles[i], gensym("style"), gensym(names[i + 1]));
        style_store(i == 0 ? scene.holder : nullptr, gensym(names[i]), styles[i]);
    }
    const double green[4] = {0, 1, 0, 1};
    object_attr_setdouble_array(styles[3], gensym("bgcolor"), 4, green);
    object_attr_setsym(scene.box, gensym("style"), gensym(names[0]));
    qor::bench::RatioTimer pair(state, kReads, "read", "own");
    for (auto _ : state)
        pair.add(read_many(scene.box), read_many(scene.own));
    for (int i = 0; i < 4; ++i) {
        style_remove(i == 0 ? scene.holder : nullptr, gensym(names[i]), 0);
        object_free(styles[i]);
    }
}
BENCHMARK(BM_FourStyleChainVsOwn)->UseManualTime();

} // namespace
