/*
** parameters/api/parameter_api.cpp
** The parameter query functions. Questions by name go to the hub of the
** patcher's hub holder through its private "api_" messages, so that they
** see exactly the records the hub lists; questions by box read the box's
** own record, which is there whether or not a hub has gathered it.
*/
#include "parameters/api/parameter_api.h"

#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/parameter.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstdint>

namespace {

struct ApiSymbols {
    symbol *gethub = gensym("gethub");
    symbol *getinfo = gensym("api_getinfo");
    symbol *verify = gensym("api_verify_paramname");
    symbol *box_from = gensym("api_box_fromparamname");
    symbol *jpatcher = gensym("jpatcher");
    symbol *enable = gensym("parameter_enable");
    symbol *hasminmax = gensym("##parameter_hasminmax##");
    symbol *mappable = gensym("parameter_mappable");
    symbol *invisible = gensym("invisible");
};

const ApiSymbols &syms() {
    static const ApiSymbols s;
    return s;
}

// Half the spacing of single-precision floats at 1: a value a float path
// brought this close to a whole number was meant to be that number.
constexpr double kWholeTolerance = 1.1920928955078125e-7;

// The hub is asked for, never made: a query leaves the patcher as it was.
object *hub_of(object *patcher) {
    return patcher ? static_cast<object *>(object_method(patcher, syms().gethub, nullptr))
                   : nullptr;
}

qlong answer(void *result) { return static_cast<qlong>(reinterpret_cast<intptr_t>(result)); }

param_object *usable(param_object *x) {
    return x && param_type_is_numeric(x->type) && x->bogus == 0 ? x : nullptr;
}

// Reads the named parameter (PARAMETER_VALUE_READ fills both scales).
qerr read_value(object *patcher, symbol *name, double *normalized, double *real) {
    param_api_info info{};
    if (parameter_api_getinfo(patcher, name, &info) != QERR_NONE || !info.obj)
        return QERR_GENERIC;
    return object_parameter_value_set(info.obj, PARAMETER_VALUE_READ, normalized, real, 0) ==
                   QERR_NONE
               ? QERR_NONE
               : QERR_GENERIC;
}

qerr give_float(double value, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    char allocated = 0;
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_GENERIC;
    atom_setfloat(*argv, value);
    *argc = 1;
    return QERR_NONE;
}

// The object can have parameter mode turned on for mapping.
bool could_be_parameter(object *o) {
    return o && object_attr_get(o, syms().enable) && object_attr_getlong(o, syms().hasminmax) != 0;
}

object *held_object(object *box) {
    return box && object_classname(box) != syms().jpatcher ? jbox_get_object(box) : nullptr;
}

// What the mapping facts are read from: the box's object, or what was
// given when it holds none (an object asked directly).
object *subject(object *box) {
    object *held = held_object(box);
    return held ? held : box;
}

} // namespace

extern "C" {

qerr parameter_api_getinfo(object *patcher, symbol *name, param_api_info *info) {
    object *hub = hub_of(patcher);
    if (!hub || !name || !info)
        return QERR_GENERIC;
    return answer(object_method(hub, syms().getinfo, name, info)) == 0 ? QERR_NONE : QERR_GENERIC;
}

qlong parameter_api_verify_paramname(object *patcher, symbol *name) {
    object *hub = hub_of(patcher);
    return hub && name && answer(object_method(hub, syms().verify, name)) ? 1 : 0;
}

object *parameter_api_box_fromparamname(object *patcher, symbol *name) {
    object *hub = hub_of(patcher);
    return hub && name ? static_cast<object *>(object_method(hub, syms().box_from, name)) : nullptr;
}

qerr parameter_api_setvalue(object *patcher, symbol *name, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    double v = atom_getfloat(argv);
    // Not a value any parameter could hold: the record is left alone.
    if (!std::isfinite(v))
        return QERR_GENERIC;
    const double whole = std::round(v);
    if (std::fabs(v - whole) <= kWholeTolerance)
        v = whole;
    param_api_info info{};
    if (parameter_api_getinfo(patcher, name, &info) != QERR_NONE || !info.obj)
        return QERR_GENERIC;
    double normalized = 0;
    return object_parameter_value_set(info.obj, PARAMETER_VALUE_SET_REAL, &normalized, &v, 0) ==
                   QERR_NONE
               ? QERR_NONE
               : QERR_GENERIC;
}

qerr parameter_api_getvalue(object *patcher, symbol *name, qlong *argc, atom **argv) {
    double normalized = 0, real = 0;
    if (read_value(patcher, name, &normalized, &real) != QERR_NONE)
        return QERR_GENERIC;
    return give_float(real, argc, argv);
}

qerr parameter_api_getnormalizedvalue(object *patcher, symbol *name, qlong *argc, atom **argv) {
    double normalized = 0, real = 0;
    if (read_value(patcher, name, &normalized, &real) != QERR_NONE)
        return QERR_GENERIC;
    return give_float(normalized, argc, argv);
}

param_object *parameter_api_getparameter(object *patcher, object *box) {
    if (!patcher || !box)
        return nullptr;
    if (param_object *x = usable(param_object_from_owner(box)))
        return x;
    object *held = held_object(box);
    return held && held != box ? usable(param_object_from_owner(held)) : nullptr;
}

qlong parameter_api_objectisparameter(object *patcher, object *box) {
    return parameter_api_getparameter(patcher, box) ? 1 : 0;
}

qlong parameter_api_objectismappable(object *patcher, object *box, qlong include_available) {
    object *o = subject(box);
    qlong mappable = 1;
    if (o && object_obex_lookuplong(o, syms().mappable, &mappable) == QERR_NONE && mappable == 0)
        return 0;
    if (parameter_api_objectisparameter(patcher, box))
        return 1;
    return include_available && could_be_parameter(o) && object_attr_getlong(o, syms().enable) == 0
               ? 1
               : 0;
}

qlong parameter_api_getparameterenablestate(object *patcher, object *box) {
    object *o = subject(box);
    if (parameter_api_objectisparameter(patcher, box)) {
        // Without the attribute parameter mode cannot be turned off: as
        // an invisible one.
        const bool invisible = !o || !object_attr_get(o, syms().enable) ||
                               object_attr_attr_getlong(o, syms().enable, syms().invisible) != 0;
        return invisible ? 1 : 3;
    }
    return could_be_parameter(o) ? 2 : 0;
}

symbol *parameter_api_getparamname(object *patcher, object *box) {
    param_object *x = parameter_api_getparameter(patcher, box);
    return x ? x->longname : nullptr;
}

} // extern "C"
