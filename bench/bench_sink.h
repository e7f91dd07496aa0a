#pragma once

// Where the benchmarks' messages end: an object that counts the bangs and
// keeps the last int it was sent, and the same methods for the baselines
// to call directly, so that both sides of a ratio end in the same work.
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::bench {

struct Sink {
    object ob;
    qlong last;
    qlong bangs;
};

// Not inlined and with a barrier, so that no caller folds the store away
// or merges it with the next.
__attribute__((noinline)) inline void *sink_int(Sink *x, qlong v) {
    x->last = v;
    __asm__ __volatile__("" ::: "memory");
    return nullptr;
}

__attribute__((noinline)) inline void *sink_bang(Sink *x) {
    x->bangs++;
    __asm__ __volatile__("" ::: "memory");
    return nullptr;
}

// The class, made and registered in "nobox" on the first call.
inline qorclass *sink_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(sink_int)), "int",
                        ATOM_LONG, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(sink_bang)), "bang",
                        0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline Sink *sink_new() { return static_cast<Sink *>(object_alloc(sink_class())); }

} // namespace qor::bench
