/*
** parameters/record/param_setting_state.cpp
** Setting states: what part of the value path a thread is in for one
** record, kept as event contexts of the parameter kind on the thread's
** own stack, so that a push into the owner cannot come back as a new
** value and two threads never see each other's state.
*/
#include "parameters/record/param_object.h"

#include "qor/eventcontext.h"

#include <cstdint>

namespace {

constexpr qlong kStateBase = 0x900;
constexpr qlong kNotifyBit = 0x10000000;

const eventcontext *innermost(param_object *x) {
    for (const eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_PARAMETER && c->data == x)
            return c;
    return nullptr;
}

} // namespace

extern "C" {

qlong param_get_setting_state(param_object *x) {
    const eventcontext *c = innermost(x);
    if (!c)
        return -1;
    const auto state = static_cast<int16_t>(c->variant - kStateBase);
    return state > 4 ? -1 : state;
}

qlong param_get_notify_state(param_object *x) {
    const eventcontext *c = innermost(x);
    return c ? ((c->variant & kNotifyBit) ? 1 : 0) : 1;
}

void param_begin_setting_state(param_object *x, qlong state, qlong notify) {
    qlong code = kStateBase + 2;
    if (state == -1)
        code = kStateBase;
    else if (state >= 0 && state <= 4)
        code = kStateBase + state;
    eventcontext_begin(EVENTCONTEXT_PARAMETER, code | (notify ? kNotifyBit : 0), x, nullptr);
}

void param_end_setting_state(param_object *) { eventcontext_end(); }

} // extern "C"
