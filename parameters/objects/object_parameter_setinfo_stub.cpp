/*
** parameters/objects/object_parameter_setinfo_stub.cpp
** STUB, to be deleted when the object-side parameter interface arrives:
** the least form of writing a parameter's attribute by info code, which
** the owner-range setters call.
*/
#include "parameters/record/param_object.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/parameter.h"

extern "C" {

qerr object_parameter_setinfo(object *x, qlong code, qlong argc, atom *argv) {
    param_object *record = x ? param_object_from_owner(x) : nullptr;
    symbol *name = param_object_infocode2symbol(code);
    if (code == 35 || !record || !name || !name->name[0] || argc < 1 || !argv)
        return QERR_GENERIC;
    return object_attr_setvalueof(record, name, argc, argv);
}

} // extern "C"
