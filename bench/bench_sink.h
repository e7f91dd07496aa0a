#pragma once

// Where the benchmarks' messages end: an object that keeps the last int it
// was sent, and the same method for the baselines to call directly, so
// that both sides of a ratio end in the same work.
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::bench {

struct IntSink {
    object ob;
    qlong last;
};

// Not inlined and with a barrier, so that no caller folds the store away
// or merges it with the next.
__attribute__((noinline)) inline void *int_sink_receive(IntSink *x, qlong v) {
    x->last = v;
    __asm__ __volatile__("" ::: "memory");
    return nullptr;
}

// The class, made and registered in "nobox" on the first call.
inline qorclass *int_sink_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_int_sink", nullptr, nullptr, sizeof(IntSink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(int_sink_receive)),
                        "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline IntSink *int_sink_new() { return static_cast<IntSink *>(object_alloc(int_sink_class())); }

} // namespace qor::bench
