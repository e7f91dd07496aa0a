/*
** core/legacy/legacy_keystate.cpp
** Keyboard and mouse state for the older interface, read from the source
** the window layer installs, and a tick count that never repeats.
*/
#include "core/legacy/legacy_keystate.h"

#include "platform/system/thread_native.h"
#include "qor/legacy.h"

#include <atomic>
#include <mutex>

namespace {

qor::KeyStateSource g_source = {};
std::mutex g_lock;

qor::KeyStateSource source() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_source;
}

bool down(qlong code) {
    qor::KeyStateSource s = source();
    return s.keydown && s.keydown(code);
}

std::atomic<uint64_t> g_lasttick{0};

} // namespace

namespace qor {

KeyStateSource keystate_setsource(const KeyStateSource &replacement) {
    std::lock_guard<std::mutex> hold(g_lock);
    KeyStateSource old = g_source;
    g_source = replacement;
    return old;
}

} // namespace qor

extern "C" {

// The keys before the focus: asking whether the process is in front
// costs the most, and the keys are seldom down.
qlong CmdPeriodDown(void) {
    if (!down(qor::KEY_PERIOD) || !down(qor::KEY_COMMAND))
        return 0;
    qor::KeyStateSource s = source();
    return s.frontmost && s.frontmost();
}

qlong OptionKeyDown(void) { return down(qor::KEY_OPTION); }

qlong ShiftKeyDown(void) { return down(qor::KEY_SHIFT); }

qlong CmdKeyDown(void) { return down(qor::KEY_COMMAND); }

qlong CtrlKeyDown(void) { return down(qor::KEY_CONTROL); }

qlong AnyKeyDown(void) { return 0; }

uint16_t CurrentOptionKeysDown(void) {
    uint16_t mask = 0;
    if (down(qor::KEY_COMMAND))
        mask |= 0x100;
    if (down(qor::KEY_SHIFT))
        mask |= 0x200;
    if (down(qor::KEY_CAPSLOCK))
        mask |= 0x400;
    if (down(qor::KEY_OPTION))
        mask |= 0x800;
    if (down(qor::KEY_CONTROL))
        mask |= 0x1000;
    return mask;
}

qlong IsKeyDown(qlong keycode) { return down(keycode); }

qlong IsLeftMouseButtonDown(void) {
    qor::KeyStateSource s = source();
    return s.leftmousedown && s.leftmousedown();
}

uint64_t UniqueTickCount(void) {
    auto ticks = static_cast<uint64_t>(qor::monotonic_ms() * 60.0 / 1000.0);
    uint64_t last = g_lasttick.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        next = ticks > last ? ticks : last + 1;
    } while (!g_lasttick.compare_exchange_weak(last, next, std::memory_order_relaxed));
    return next;
}

void movecursor(int32_t position) {
    qor::KeyStateSource s = source();
    if (s.movecursor)
        s.movecursor(static_cast<int16_t>(position >> 16), static_cast<int16_t>(position & 0xFFFF));
}

} // extern "C"
