/*
** graphics/input/input_state.cpp
** The keys held and the pointer, kept as the windows report them. Edits
** ask for them on the main thread while input arrives there too, but the
** values are atomics so that a scheduler-side reader sees a whole one.
*/
#include "graphics/input/input_state.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

std::atomic<qlong> g_modifiers{0};
// The pointer packed as two floats in one word, so a reader never sees x
// of one report and y of another; 0 until reported.
std::atomic<uint64_t> g_pointer{0};
std::atomic<bool> g_pointer_known{false};

uint64_t pack(double x, double y) {
    float f[2] = {float(x), float(y)};
    uint64_t v;
    std::memcpy(&v, f, sizeof v);
    return v;
}

} // namespace

extern "C" {

qlong jkeyboard_getcurrentmodifiers(void) { return g_modifiers.load(std::memory_order_relaxed); }

qerr jmouse_getposition_global(double *x, double *y) {
    float f[2] = {0, 0};
    bool known = g_pointer_known.load(std::memory_order_acquire);
    if (known) {
        uint64_t v = g_pointer.load(std::memory_order_relaxed);
        std::memcpy(f, &v, sizeof f);
    }
    if (x)
        *x = f[0];
    if (y)
        *y = f[1];
    return known ? QERR_NONE : QERR_GENERIC;
}

void jinput_report_modifiers(qlong modifiers) {
    g_modifiers.store(modifiers, std::memory_order_relaxed);
}

void jinput_report_pointer(double x, double y) {
    g_pointer.store(pack(x, y), std::memory_order_relaxed);
    g_pointer_known.store(true, std::memory_order_release);
}

void jinput_forget(void) {
    g_modifiers.store(0, std::memory_order_relaxed);
    g_pointer_known.store(false, std::memory_order_release);
}

} // extern "C"
