/*
** files/argpad.cpp
** The ten arguments of a document loaded into a box: a number unique to
** the load, so "#0" tells instances apart, then the box's own arguments.
*/
#include "qor/loadargs.h"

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

} // extern "C"
