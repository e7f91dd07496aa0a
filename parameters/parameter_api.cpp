/*
** parameters/parameter_api.cpp
** Mapping facts of boxes, in their least form: a box's parameter name is
** its entry in the patcher's hub.
*/
#include "parameters/parameter_api.h"

#include "parameters/parameter_hub.h"
#include "parameters/patcher_parameters.h"

#include "qor/jbox.h"

extern "C" symbol *parameter_api_getparamname(object *patcher, object *box) {
    object *hub = patcher && box ? parameter_get_hub_for_patcher(patcher, 0) : nullptr;
    if (!hub)
        return nullptr;
    if (symbol *name = param_hub_getnameofparameter(hub, box))
        return name;
    object *o = jbox_get_object(box);
    return o ? param_hub_getnameofparameter(hub, o) : nullptr;
}
