/*
** files/argpad.cpp
** The ten arguments a document loads with: into a box, a number unique
** to the load, so "#0" tells instances apart, then the box's own
** arguments; as a top-level window, "#0" to "#9" themselves.
*/
#include "qor/loadargs.h"

#include "qor/atom.h"
#include "qor/symbol.h"

#include <atomic>

namespace qor {
namespace {

std::atomic<qlong> g_load_counter{1000};

} // namespace
} // namespace qor

extern "C" {

void argpad(qlong argc, const atom *argv, qlong *count, atom *out) {
    if (!out)
        return;
    if (!argv || argc < 0)
        argc = 0;
    // From the end, so that arguments already in `out` move up intact.
    for (qlong i = ARGPAD_COUNT - 1; i >= 1; --i) {
        if (i <= argc) {
            out[i] = argv[i - 1];
        } else {
            out[i].a_type = ATOM_LONG;
            out[i].a_w.w_long = 0;
        }
    }
    out[0].a_type = ATOM_LONG;
    out[0].a_w.w_long = qor::g_load_counter.fetch_add(1, std::memory_order_relaxed);
    if (count)
        *count = ARGPAD_COUNT;
}

void crosshatch(atom *out) {
    if (!out)
        return;
    static symbol *const names[ARGPAD_COUNT] = {gensym("#0"), gensym("#1"), gensym("#2"),
                                                gensym("#3"), gensym("#4"), gensym("#5"),
                                                gensym("#6"), gensym("#7"), gensym("#8"),
                                                gensym("#9")};
    for (int i = 0; i < ARGPAD_COUNT; i++)
        atom_setsym(out + i, names[i]);
}

} // extern "C"
