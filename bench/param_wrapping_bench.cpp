// A wrapped "int" in parameter mode against the class's own method doing
// the same work: both are sent as a patch line sends them, both run the
// class's function and set the object's "valueof" (through the parameter
// record into the object's setter) and read it back. "ratio" is the
// wrapped time over the own method's; the requirement is at most 3.
// "memory_layer_allocations" counts the runs in which the wrapped path
// took anything from the memory layer (warm-up first); "heap_bytes" is
// what the heap grew by over the timed sends.
#include "parameters/record/param_object.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "core/memory/alloc_failure.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

struct WrapOwner {
    object ob;
    void *obex;
    char enable;
    double value;
    qlong received;
};

template <typename F> method M(F *f) { return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f)); }

qerr owner_get(WrapOwner *x, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return QERR_NONE;
}
qerr owner_set(WrapOwner *x, qlong argc, atom *argv) {
    if (argc > 0)
        x->value = atom_getfloat(argv);
    return QERR_NONE;
}

// The class's own work on an int.
qlong owner_real_int(WrapOwner *x, qlong n) {
    x->received += n;
    return n;
}

// The same class's int without wrapping: its function, then the value into
// the parameter and back, as the wrapped message's default post step does.
void owner_own_int(WrapOwner *x, qlong n) {
    owner_real_int(x, n);
    atom a;
    atom_setlong(&a, n);
    object_attr_setvalueof(x, gensym("valueof"), 1, &a);
    qlong argc = 1;
    atom *argv = &a;
    object_attr_getvalueof(x, gensym("valueof"), &argc, &argv);
}

qorclass *make_class(const char *name, bool wrapped) {
    qorclass *k = class_new(name, nullptr, nullptr, sizeof(WrapOwner), nullptr, 0);
    class_obexoffset_set(k, offsetof(WrapOwner, obex));
    class_addmethod(k, M(owner_get), "getvalueof", ATOM_CANT, 0);
    class_addmethod(k, M(owner_set), "setvalueof", ATOM_CANT, 0);
    class_addattr(k, attr_offset_new(gensym("valueof"), gensym("atom"), 0, M(object_valueof_get),
                                     M(object_valueof_set), 0));
    class_addattr(k, attr_offset_new(gensym("parameter_enable"), gensym("char"), 0, nullptr, nullptr,
                                     offsetof(WrapOwner, enable)));
    if (wrapped)
        class_parameter_addmethod(k, M(owner_real_int), "int", 0, ATOM_LONG, 0);
    else
        class_addmethod(k, M(owner_own_int), "int", ATOM_LONG, 0);
    class_register(gensym("nobox"), k);
    return k;
}

struct Owner {
    WrapOwner *x;
    param_object *record;
    explicit Owner(qorclass *k) {
        x = static_cast<WrapOwner *>(object_alloc(k));
        record = param_object_new(&x->ob);
        object_obex_store(x, gensym("_parameter"), record);
        record->type = 1;
        record->mmin = record->lmin = 0;
        record->mmax = record->lmax = 127;
        record->speedlim = 0;
        record->loaded = 1;
        x->enable = 1;
    }
    ~Owner() {
        object_free(record);
        object_free(x);
    }
};

void send(WrapOwner *x, int n, symbol *selector) {
    for (int i = 0; i < n; i++) {
        atom a;
        atom_setlong(&a, i & 127);
        object_method_typed(x, selector, 1, &a, nullptr);
    }
}

void BM_ParameterWrappedInt(benchmark::State &state) {
    static qorclass *wrapped = make_class("param_bench_wrapped", true);
    static qorclass *own = make_class("param_bench_own", false);
    Owner ours_owner(wrapped), their_owner(own);
    symbol *selector = gensym("int");
    const int n = qor::bench::sized(512, 8);
    send(ours_owner.x, n, selector);
    send(their_owner.x, n, selector);
    qor::bench::RatioTimer timer(state, n, "int", "own_method");
    qlong allocating_runs = 0, own_allocating_runs = 0;
    int64_t heap_growth = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        qor::alloc_fail_next(1, 0);
        const double ours = qor::bench::seconds([&] { send(ours_owner.x, n, selector); });
        allocating_runs += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        heap_growth = static_cast<int64_t>(mallinfo2().uordblks) - static_cast<int64_t>(before);
        qor::alloc_fail_next(1, 0);
        const double theirs = qor::bench::seconds([&] { send(their_owner.x, n, selector); });
        own_allocating_runs += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        timer.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] = static_cast<double>(allocating_runs);
    state.counters["own_method_allocations"] = static_cast<double>(own_allocating_runs);
    state.counters["heap_bytes"] = static_cast<double>(heap_growth);
    benchmark::DoNotOptimize(ours_owner.x->received + their_owner.x->received);
}
BENCHMARK(BM_ParameterWrappedInt)->UseManualTime();

} // namespace
