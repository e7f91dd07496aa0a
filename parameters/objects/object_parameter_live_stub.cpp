/*
** parameters/objects/object_parameter_live_stub.cpp
** STUB: least forms of two host-device questions that registration
** answers in full; removed when registration's own forms arrive.
*/
#include "parameters/objects/object_parameter_live_stub.h"
#include "parameters/record/param_object.h"

#include "qor/attr.h"
#include "qor/symbol.h"

extern "C" {

qlong object_parameter_is_in_Live(object *x) {
    param_object *record = param_object_from_owner(x);
    return record ? param_object_inside_rira(record) : 0;
}

qlong object_parameter_is_automated(object *x) {
    param_object *record = param_object_from_owner(x);
    return record && object_attr_getlong(x, gensym("parameter_enable")) &&
                   param_type_is_numeric(record->type) && record->index >= 0 &&
                   record->invisible == 0
               ? 1
               : 0;
}

} // extern "C"
