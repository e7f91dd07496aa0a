/*
** parameters/record/param_setting_state.cpp
** Setting states: what part of the value path a thread is in for one
** record, kept as event contexts of the parameter kind on the thread's
** own stack, so that a push into the owner cannot come back as a new
** value and two threads never see each other's state. Every value set
** passes through three of them, so each thread keeps records of its own
** for them instead of claiming the shared pool's, and the later steps of
** one value change the state of the context already open for it.
*/
#include "parameters/record/param_object.h"

#include "runtime/events/eventcontext_internal.h"

#include "qor/eventcontext.h"

#include <cstdint>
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
    qor::HeldSerials serials; // the thread's run of serials for them
};

// Made at a thread's first setting state: as a thread variable of its own
// it would take more of the static thread storage than a library loaded
// into a host may have. A plain pointer is read without the guard and
// the call a thread variable with a destructor costs at every use; the
// one with the destructor is touched only when the records are made.
thread_local HeldStates *t_held = nullptr;

struct HeldStatesOwner {
    ~HeldStatesOwner() {
        delete t_held;
        t_held = nullptr;
    }
};

[[gnu::noinline]] HeldStates *make_held_states() {
    thread_local HeldStatesOwner owner;
    (void)owner;
    t_held = new (std::nothrow) HeldStates{};
    return t_held;
}

inline HeldStates *held_states() {
    HeldStates *held = t_held;
    return held ? held : make_held_states();
}

qlong variant_of(qlong state, qlong notify) {
    qlong code = kStateBase + 2;
    if (state == -1)
        code = kStateBase;
    else if (state >= 0 && state <= 4)
        code = kStateBase + state;
    return code | (notify ? kNotifyBit : 0);
}

} // namespace

extern "C" {

qlong param_get_setting_state(param_object *x) { return param_get_setting(x).state; }

qlong param_get_notify_state(param_object *x) { return param_get_setting(x).notify; }

ParamSetting param_get_setting(param_object *x) {
    for (const eventcontext *c = qor::eventcontext_current(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_PARAMETER && c->data == x)
            return param_setting_of(c);
    return {-1, 1};
}

ParamSetting param_setting_of(const eventcontext *c) {
    const auto state = static_cast<int16_t>(c->variant - kStateBase);
    return {state > 4 ? -1 : state, (c->variant & kNotifyBit) ? 1 : 0};
}

void param_begin_setting_state(param_object *x, qlong state, qlong notify) {
    const qlong variant = variant_of(state, notify);
    HeldStates *held = held_states();
    if (held && held->depth < kHeldStates && held->overflow == 0) {
        qor::eventcontext_push_held(&held->records[held->depth++], EVENTCONTEXT_PARAMETER, variant,
                                    x, nullptr, held->serials);
        return;
    }
    // Counted even when it could not be made, so that its end pops what
    // an end always popped.
    if (held)
        held->overflow++;
    eventcontext_begin(EVENTCONTEXT_PARAMETER, variant, x, nullptr);
}

void param_end_setting_state(param_object *) {
    HeldStates *held = t_held;
    if (held && held->overflow > 0) {
        held->overflow--;
        eventcontext_end();
    } else if (held && held->depth > 0) {
        qor::eventcontext_pop_held(&held->records[--held->depth]);
    } else {
        eventcontext_end();
    }
}

// A value's way through the record opens a state at each step on the
// same thread, each inside the one before: changing the innermost
// context's state in place shows every reader what a context above it
// would, without one more to open and close on every value.
ParamSettingStep param_begin_setting_step(param_object *x, qlong state, qlong notify) {
    eventcontext *c = qor::eventcontext_current();
    if (c && c->kind == EVENTCONTEXT_PARAMETER && c->data == x) {
        const ParamSettingStep step{c, c->variant};
        c->variant = variant_of(state, notify);
        return step;
    }
    param_begin_setting_state(x, state, notify);
    return {nullptr, 0};
}

void param_aim_setting_state(eventcontext *c, param_object *x, qlong state, qlong notify) {
    c->data = x;
    c->variant = variant_of(state, notify);
}

void param_end_setting_step(param_object *x, ParamSettingStep step) {
    if (step.stepped)
        step.stepped->variant = step.variant;
    else
        param_end_setting_state(x);
}

} // extern "C"
