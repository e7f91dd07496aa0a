/*
** parameters/objects/object_parameter_info.cpp
** The calls objects make of their parameter once it exists: settings by
** info code, what the record reported, value texts, focus, and the
** current value as the initial one. A parameter whose mode is off answers
** -1 (or 0 for the yes/no questions) and changes nothing.
*/
#include "core/attributes/attr_answer.h"
#include "parameters/objects/object_parameter.h"
#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <string>

using namespace qor;

namespace {

// object_parameter_getinfo answers these four codes itself, from the hub or from the record's live
// value, before it looks a code up as an attribute name. The device state is also the code that
// object_parameter_setinfo refuses and object_parameter_notify reports.
constexpr qlong kDeviceState = 35; // '#'
constexpr qlong kLinearValue = 42; // '*'
constexpr qlong kNormalizedValue = 41; // ')'
constexpr qlong kRealValue = 40; // '('

// The attribute is looked up before its value is read, so an object without it counts as off, as
// does a null object.
bool enabled(object *x) {
    return x && object_attr_get(x, object_param_syms().parameter_enable) &&
           object_attr_getlong(x, object_param_syms().parameter_enable) != 0;
}

// One null answer covers a null object, a mode that is off and an object without a record, so
// callers need a single test.
param_object *enabled_record(object *x) { return enabled(x) ? param_object_from_owner(x) : nullptr; }

object *hub_of(param_object *x) { return x ? param_object_get_hub(x) : nullptr; }

} // namespace

extern "C" {

// A code without a name gives the shared empty symbol, never null, so the result's name can be
// read without a test.
symbol *object_parameter_type2symbol(qlong code) {
    symbol *name = param_object_infocode2symbol(code);
    return name ? name : object_param_syms().empty;
}

// The device state needs a hub and the three live-value codes need a record, but neither depends
// on the mode. The other codes also need the mode on and are read from the record's attribute of
// that name.
qerr object_parameter_getinfo(object *x, qlong code, qlong *argc, atom **argv) {
    if (!x || !argc || !argv)
        return QERR_GENERIC;
    param_object *record = param_object_from_owner(x);
    // This comes before the test for a missing record because hub_of takes null and hands it on.
    // The method's answer travels as a pointer inside a long atom, so the reader has to cast it
    // back.
    if (code == kDeviceState) {
        object *hub = hub_of(record);
        if (!hub)
            return QERR_GENERIC;
        atom a;
        atom_setlong(&a, reinterpret_cast<qlong>(
                             object_method(hub, object_param_syms().getdevicestate)));
        return attr_answer_atom(argc, argv, a);
    }
    if (!record)
        return QERR_GENERIC;
    switch (code) {
    case kLinearValue:
        return attr_answer_float(argc, argv, record->liveval);
    // lmin may lie above lmax, and std::clamp is undefined when its bounds are reversed, so they
    // are sorted first. With lmin 10, lmax 0 and a live value of 12, the distance is taken for 10.
    case kNormalizedValue: {
        const double lo = std::min(record->lmin, record->lmax);
        const double hi = std::max(record->lmin, record->lmax);
        return attr_answer_float(argc, argv,
                         param_object_linear2distance(record,
                                                      std::clamp(record->liveval, lo, hi)));
    }
    case kRealValue:
        return attr_answer_float(argc, argv, param_object_linear2real(record, record->liveval));
    default:
        break;
    }
    if (!enabled(x))
        return QERR_GENERIC;
    symbol *name = param_object_infocode2symbol(code);
    if (!name || !name->name[0])
        return QERR_GENERIC;
    const qerr r = object_attr_getvalueof(record, name, argc, argv);
    return r;
}

qerr object_parameter_setinfo(object *x, qlong code, qlong argc, atom *argv) {
    if (code == kDeviceState || !x || argc < 1 || !argv)
        return QERR_GENERIC;
    param_object *record = enabled_record(x);
    symbol *name = param_object_infocode2symbol(code);
    if (!record || !name || !name->name[0] || !object_attr_get(record, name))
        return QERR_GENERIC;
    // A read-only attribute is left as it is and the call still succeeds, so QERR_NONE does not
    // prove that the value was written.
    if (object_attr_attr_getlong(record, name, object_param_syms().readonly))
        return QERR_NONE;
    return object_attr_setvalueof(record, name, argc, argv);
}

// Returns 1 when the message was one the record reports and 0 otherwise. info may be null; it is
// cleared first, so after a 0 the caller finds type -1 and no atoms.
qlong object_parameter_notify(object *x, symbol *, symbol *message, void *sender, void *data,
                              t_parameter_notify_data *info) {
    const ObjectParamSymbols &k = object_param_syms();
    if (info) {
        info->type = -1;
        info->ac = 0;
        info->av = nullptr;
    }
    // The sender arrives untyped and is read as a record further down, so anything that is not one
    // has to be turned away here.
    if (!sender || !param_object_is(static_cast<object *>(sender)))
        return 0;
    auto *record = static_cast<param_object *>(sender);
    if (message == k.attr_modified) {
        object *attr = static_cast<object *>(data);
        symbol *name = attr ? static_cast<symbol *>(object_method(attr, k.getname)) : nullptr;
        // A missing name becomes -2, so that it leaves by the same negative test as a name without
        // an info code.
        const qlong code = name ? param_object_symbol2infocode(name) : -2;
        if (code < 0)
            return 0;
        if (info) {
            info->type = code;
            object_attr_getvalueof(record, name, &info->ac, &info->av);
        }
        // The object's mirror carries the record's attribute name behind an underscore: a change
        // of "abc" on the record touches "_abc" on x. This happens whether or not info was asked
        // for.
        std::string mirror = std::string("_") + name->name;
        object_attr_touch(x, gensym(mirror.c_str()));
        return 1;
    }
    if (message == k.devicestatechanged) {
        if (info) {
            info->type = kDeviceState;
            info->ac = 0;
            info->av = nullptr;
            atom a;
            atom_setlong(&a, reinterpret_cast<qlong>(data));
            attr_answer_atom(&info->ac, &info->av, a);
        }
        return 1;
    }
    return 0;
}

qerr object_parameter_string_get(object *x, char **copy, double value) {
    param_object *record = enabled_record(x);
    if (!record)
        return QERR_GENERIC;
    param_object_parameter_string_get(record, copy, value);
    return QERR_NONE;
}

qerr object_parameter_stringtovalue(object *x, double *value, const char *text) {
    param_object *record = enabled_record(x);
    if (!record || !value || !text)
        return QERR_GENERIC;
    param_object_parameter_stringtovalue(record, value, text);
    return QERR_NONE;
}

qlong object_parameter_is_parameter(object *x) { return enabled_record(x) ? 1 : 0; }

// A record counts as initialized once it has a hub name that is not empty; merely having a record
// is not enough.
qlong object_parameter_is_initialized(object *x) {
    param_object *record = enabled_record(x);
    return record && record->hubname && record->hubname->name[0] ? 1 : 0;
}

// 0 is the answer without an enabled record as well as for a record whose order is 0.
qlong object_parameter_get_order(object *x) {
    param_object *record = enabled_record(x);
    return record ? record->order : 0;
}

qerr object_parameter_wants_focus(object *x) {
    param_object *record = enabled_record(x);
    object *hub = hub_of(record);
    if (!hub)
        return QERR_GENERIC;
    object_method(hub, object_param_syms().wantsfocus, record);
    return QERR_NONE;
}

// Copies the value of x into the initial-value property that sits on the value attribute itself,
// not on x.
qerr object_parameter_current_to_initial(object *x) {
    const ObjectParamSymbols &k = object_param_syms();
    param_object *record = enabled_record(x);
    object *valueof = record ? object_attr_get(x, k.valueof) : nullptr;
    if (!valueof)
        return QERR_GENERIC;
    // The array starts out null, so the read supplies it and this function owns it. It may be
    // freed only after the initial value has been set from it.
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(x, k.valueof, &argc, &argv);
    object_attr_setvalueof(valueof, k.parameter_initial, argc, argv);
    if (argv)
        sysmem_freeptr(argv);
    // The write above went to the attribute, so x's own m_initial is touched separately for its
    // watchers to hear of the change.
    object_attr_touch(x, k.m_initial);
    return QERR_NONE;
}

// Walks from the current event context outwards, so a mapping counts even when other events are
// nested inside it. Kind and variant must both match on the same context.
qlong object_parameter_enable_inmapping(void) {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_MAPPING && c->variant == EVENTCONTEXT_VARIANT_MAPPING)
            return 1;
    return 0;
}

} // extern "C"
