/*
** parameters/record/param_hub_least.cpp
** What the record asks of the hub's automation and value tracking, in
** the form the record gives alone until the hub does that work:
** automation takes the value at once, and a restore never runs.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "qor/message.h"
#include "qor/object.h"

extern "C" {

void param_object_set_automation_value(param_object *x, double linear) {
    {
        ParamRegion region(x);
        x->automation_value = linear;
        x->automation_ramp.rate = 0;
        x->automation_ramp.remaining = 0;
    }
    param_object_tick(x, 1, param_object_now(x));
}

void param_hub_update_values_for_param(param_object *x) {
    if (object *hub = param_object_get_hub(x))
        object_notify(hub, param_syms().parameter_valuemodified, x);
}

qlong param_object_hub_restoring(param_object *) { return 0; }

} // extern "C"
