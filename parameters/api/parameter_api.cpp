/*
** parameters/api/parameter_api.cpp
** Mapping facts of boxes, in their least form: a box's parameter name is
** its entry in the patcher's hub, and a box has a usable parameter when
** it has such a name.
*/
#include "parameters/api/parameter_api.h"

#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/patcher_parameters.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/symbol.h"

namespace {

// The object can have parameter mode turned on for mapping.
bool could_be_parameter(object *o) {
    return o && object_attr_get(o, gensym("parameter_enable")) &&
           object_attr_getlong(o, gensym("##parameter_hasminmax##")) != 0;
}

} // namespace

extern "C" symbol *parameter_api_getparamname(object *patcher, object *box) {
    object *hub = patcher && box ? parameter_get_hub_for_patcher(patcher, 0) : nullptr;
    if (!hub)
        return nullptr;
    if (symbol *name = param_hub_getnameofparameter(hub, box))
        return name;
    object *o = jbox_get_object(box);
    return o ? param_hub_getnameofparameter(hub, o) : nullptr;
}

extern "C" qlong parameter_api_objectisparameter(object *patcher, object *box) {
    return parameter_api_getparamname(patcher, box) ? 1 : 0;
}

extern "C" qlong parameter_api_objectismappable(object *patcher, object *box,
                                                qlong include_available) {
    object *o = box ? jbox_get_object(box) : nullptr;
    qlong mappable = 1;
    if (o && object_obex_lookuplong(o, gensym("parameter_mappable"), &mappable) == QERR_NONE &&
        mappable == 0)
        return 0;
    if (parameter_api_objectisparameter(patcher, box))
        return 1;
    return include_available && could_be_parameter(o) &&
                   object_attr_getlong(o, gensym("parameter_enable")) == 0
               ? 1
               : 0;
}

extern "C" qlong parameter_api_getparameterenablestate(object *patcher, object *box) {
    object *o = box ? jbox_get_object(box) : nullptr;
    if (parameter_api_objectisparameter(patcher, box)) {
        // Without the attribute parameter mode cannot be turned off: as
        // an invisible one.
        const bool invisible =
            !o || !object_attr_get(o, gensym("parameter_enable")) ||
            object_attr_attr_getlong(o, gensym("parameter_enable"), gensym("invisible")) != 0;
        return invisible ? 1 : 3;
    }
    return could_be_parameter(o) ? 2 : 0;
}
