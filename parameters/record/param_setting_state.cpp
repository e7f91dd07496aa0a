/*
** parameters/record/param_setting_state.cpp
** Setting states: what part of the value path a thread is in for one
** record, kept as event contexts of the parameter kind on the thread's
** own stack, so that a push into the owner cannot come back as a new
** value and two threads never see each other's state. Every value set
** opens three of them, so each thread keeps records of its own for them
** instead of claiming the shared pool's.
*/
#include "parameters/record/param_object.h"

#include "runtime/events/eventcontext_internal.h"

#include "qor/eventcontext.h"

#include <cstdint>
#include <memory>
#include <new>

namespace {

constexpr qlong kStateBase = 0x900;
constexpr qlong kNotifyBit = 0x10000000;

// Deeper than this (a setter that sets parameters that set parameters ...)
// states come from the pool as other contexts do.
constexpr int kHeldStates = 16;

struct HeldStates {
    eventcontext records[kHeldStates];
    int depth;    // records of this thread's in use
    int overflow; // states opened from the pool above them
};

// Made at a thread's first setting state: as a thread variable of its own
// it would take more of the static thread storage than a library loaded
// into a host may have.
thread_local std::unique_ptr<HeldStates> t_held;

HeldStates *held_states() {
    if (!t_held)
        t_held.reset(new (std::nothrow) HeldStates{});
    return t_held.get();
}

const eventcontext *innermost(param_object *x) {
    for (const eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_PARAMETER && c->data == x)
            return c;
    return nullptr;
}

} // namespace

extern "C" {

qlong param_get_setting_state(param_object *x) { return param_get_setting(x).state; }

qlong param_get_notify_state(param_object *x) { return param_get_setting(x).notify; }

ParamSetting param_get_setting(param_object *x) {
    const eventcontext *c = innermost(x);
    if (!c)
        return {-1, 1};
    const auto state = static_cast<int16_t>(c->variant - kStateBase);
    return {state > 4 ? -1 : state, (c->variant & kNotifyBit) ? 1 : 0};
}

void param_begin_setting_state(param_object *x, qlong state, qlong notify) {
    qlong code = kStateBase + 2;
    if (state == -1)
        code = kStateBase;
    else if (state >= 0 && state <= 4)
        code = kStateBase + state;
    const qlong variant = code | (notify ? kNotifyBit : 0);
    HeldStates *held = held_states();
    if (held && held->depth < kHeldStates && held->overflow == 0) {
        qor::eventcontext_push_held(&held->records[held->depth++], EVENTCONTEXT_PARAMETER, variant,
                                    x, nullptr);
        return;
    }
    // Counted even when it could not be made, so that its end pops what
    // an end always popped.
    if (held)
        held->overflow++;
    eventcontext_begin(EVENTCONTEXT_PARAMETER, variant, x, nullptr);
}

void param_end_setting_state(param_object *) {
    HeldStates *held = t_held.get();
    if (held && held->overflow > 0) {
        held->overflow--;
        eventcontext_end();
    } else if (held && held->depth > 0) {
        qor::eventcontext_pop_held(&held->records[--held->depth]);
    } else {
        eventcontext_end();
    }
}

} // extern "C"
