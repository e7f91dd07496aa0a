/*
** parameters/record/param_value_api.cpp
** The calls through which an object sets, reads and announces its value
** as a parameter.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/objects/obex_services.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

namespace {

// Compared with the low 16 bits of a context's variant alone, so a variant of 0x10905 matches as
// well as 0x905.
constexpr qlong kEndingHostRestore = 0x905;

// The owner's "valueof" attribute: through the record's cached attribute
// when it has one, else by name.
qerr get_valueof(param_object *x, qlong *argc, atom **argv) {
    const ParamSymbols &k = param_syms();
    if (object *attr = param_object_valueof_attr(x))
        return object_attr_getvalueof_found(x->owner, attr, k.valueof, argc, argv);
    return object_attr_getvalueof(x->owner, k.valueof, argc, argv);
}

// `valueof`: what the record knows of the owner's attribute now.
double valueof_float(param_object *x, const ParamValueof &valueof, qlong notify) {
    // The record's own getter is asked without the attribute's atoms: the
    // answer is the same, and the setting is the one this call opened.
    if (valueof.attr && param_type_is_numeric(x->type) && valueof.own_getter)
        return param_object_numeric_valueof(x, x->owner, notify, valueof.owner_get);
    // Read into an atom of our own: a value set reads back every time, and
    // takes nothing from the heap for it.
    atom own;
    // Filled beforehand, with argc at 1, so a getter that reports success without writing gives 0.
    atom_setfloat(&own, 0);
    qlong argc = 1;
    atom *argv = &own;
    // A value longer than one atom does not fit: asked again, it comes in
    // a block of the getter's.
    if (get_valueof(x, &argc, &argv) != QERR_NONE && argv == &own) {
        // A count of 0 with a null pointer asks the getter to allocate. This second result code is
        // ignored: a failure shows as no atoms and ends as 0.0 below.
        argc = 0;
        argv = nullptr;
        get_valueof(x, &argc, &argv);
    }
    const double v = argc > 0 && argv ? atom_getfloat(argv) : 0.0;
    // A getter that ignored the atom handed in answers in one of its own.
    if (argv && argv != &own)
        sysmem_freeptr(argv);
    return v;
}

// The live value as the owner's "valueof" attribute reports it, the
// record's own where the attribute does not.
double live_value(param_object *x, const ParamValueof &now, object *valueof) {
    // The liveval attribute found here is just a test that the attribute exists; the value is then
    // read by name. The cached one counts only when the facts describe this same valueof
    // attribute. A null valueof falls through to the record's field.
    const ParamSymbols &k = param_syms();
    object *liveval = now.attr == valueof ? now.liveval
                      : valueof           ? object_attr_get(valueof, k.parameter_liveval)
                                          : nullptr;
    if (liveval)
        return object_attr_getfloat(valueof, k.parameter_liveval);
    return x->liveval;
}

// Either result pointer may be null. The real value comes from the owner's attribute, the
// normalized one from the live value, which is linear and so needs converting to a distance.
void read_back(param_object *x, object *valueof, qlong notify, double *normalized, double *real) {
    const ParamValueof now = param_object_valueof_facts(x);
    if (real)
        *real = valueof_float(x, now, notify);
    if (normalized)
        *normalized = param_object_linear2distance(x, live_value(x, now, valueof));
}

// The results overwrite what the caller passed in, so a request held in *normalized or *real has
// to be converted to linear before this call.
void set_and_read_back(param_object *x, object *valueof, qlong notify, double linear,
                       double *normalized, double *real) {
    param_object_set_automation_value(x, linear);
    read_back(x, valueof, notify, normalized, real);
}

// The setting this call opened: its state and notify bit.
qerr numeric_set(param_object *x, object *valueof, qlong kind, ParamSetting setting,
                 double *normalized, double *real) {
    // This state is the one found before the call opened its own, so it is -1 where the opened
    // setting has 0.
    const auto [state, notify] = setting;
    switch (kind) {
    case PARAMETER_VALUE_SET_REAL:
    case PARAMETER_VALUE_SET_REAL_NONOTIFY: {
        const double given = real ? *real : 0.0;
        // State 4 is open while push_number runs the owner's setter, so an owner setting its value
        // from there lands here. Nothing is set, yet the other scale is still filled in: the error
        // code does not mean the results were left alone.
        if (state == 4) {
            if (normalized)
                *normalized = param_object_real2distance(x, given);
            return QERR_GENERIC;
        }
        set_and_read_back(x, valueof, notify, param_object_real2linear(x, given), normalized, real);
        return QERR_NONE;
    }
    case PARAMETER_VALUE_READ: {
        // Unlike read_back, both results come from the valueof attribute, the normalized one
        // converted from the real value rather than from the live value. With both pointers given
        // the attribute is read twice, and each read can run the owner's getter.
        const ParamValueof now = param_object_valueof_facts(x);
        if (real)
            *real = valueof_float(x, now, notify);
        if (normalized)
            *normalized = param_object_real2distance(x, valueof_float(x, now, notify));
        return QERR_NONE;
    }
    case PARAMETER_VALUE_SET_NORMALIZED:
    case PARAMETER_VALUE_SET_NORMALIZED_NONOTIFY: {
        // A null pointer counts as distance 0. The distance goes to real and from there to linear,
        // so both set kinds meet at the same linear entry point.
        const double r = param_object_distance2real(x, normalized ? *normalized : 0.0);
        if (state == 4) {
            if (real)
                *real = r;
            return QERR_GENERIC;
        }
        set_and_read_back(x, valueof, notify, param_object_real2linear(x, r), normalized, real);
        return QERR_NONE;
    }
    default:
        return QERR_NONE;
    }
}

qerr atoms_set(param_object *x, qlong kind, ParamSetting setting, double *normalized,
               double *real) {
    // Values that are not numeric have no distance, so normalized sets are refused before either
    // result is written, and the other kinds report a distance of 0.
    const auto [state, notify] = setting;
    switch (kind) {
    case PARAMETER_VALUE_SET_NORMALIZED:
    case PARAMETER_VALUE_SET_NORMALIZED_NONOTIFY:
        return QERR_GENERIC;
    case PARAMETER_VALUE_READ:
        if (real)
            *real = valueof_float(x, param_object_valueof_facts(x), notify);
        break;
    case PARAMETER_VALUE_SET_REAL:
    case PARAMETER_VALUE_SET_REAL_NONOTIFY:
        // In state 4 the set is skipped but still reported as a success, unlike in numeric_set.
        // Otherwise the number travels as a single atom through the attribute's setter, within the
        // setting the caller opened.
        if (state != 4) {
            atom a;
            atom_setfloat(&a, real ? *real : 0.0);
            object_attr_setvalueof(x->owner, param_syms().valueof, 1, &a);
        }
        break;
    default:
        break;
    }
    if (normalized)
        *normalized = 0;
    return QERR_NONE;
}

qerr set_atoms(object *owner, qlong argc, atom *argv, char blob_notify, bool notify) {
    param_object *x = param_object_from_owner(owner);
    if (!x)
        return QERR_NONE;
    // Stored before the type is looked at, so the atom path below has it too; that path does not
    // pass through object_parameter_value_set, which would store it.
    x->blob_notify = blob_notify;
    // A numeric record takes the first atom and ignores the rest. The normalized result is thrown
    // away. A numeric record given no atoms goes on to the attribute's setter instead.
    if (param_type_is_numeric(x->type) && argc > 0 && argv) {
        double real = atom_getfloat(argv), normalized = 0;
        return object_parameter_value_set(owner,
                                          notify ? PARAMETER_VALUE_SET_REAL
                                                 : PARAMETER_VALUE_SET_REAL_NONOTIFY,
                                          &normalized, &real, blob_notify);
    }
    return object_attr_setvalueof(owner, param_syms().valueof, argc, argv);
}

bool ending_host_restore(object *device) {
    // The whole chain is searched, not just the innermost context, because other settings may have
    // been opened inside the restore.
    for (const eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_PARAMETER && (c->variant & 0xffff) == kEndingHostRestore &&
            c->data == device)
            return true;
    return false;
}

qerr changed(object *owner, char blob_notify, bool notify) {
    param_object *x = param_object_from_owner(owner);
    if (!x)
        return QERR_NONE;
    // Such a record keeps no atoms (see param_object_keeps_atoms), so no value is read or set
    // here; listeners are told that the attribute changed.
    if (x->type == PARAM_TYPE_FILE && param_object_inside_rira(x)) {
        x->blob_notify = blob_notify;
        object_notify(x, param_syms().attr_modified, param_object_valueof_attr(x));
        return QERR_NONE;
    }
    // Starting from 0 and null makes the getter supply the block, which belongs to this function
    // and is freed on both ways out.
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(owner, param_syms().valueof, &argc, &argv);
    if (argc < 1 || !argv) {
        if (argv)
            sysmem_freeptr(argv);
        return QERR_NONE;
    }
    // The gesture has to begin before the value is set. It is left out while this same device is
    // ending a restore, and before the record is loaded.
    object *device = param_object_get_device(x);
    if (x->loaded && device && !ending_host_restore(device))
        param_object_live_gesture_begin(x);
    const qerr result = notify ? object_parameter_value_setvalueof(owner, argc, argv, blob_notify)
                               : object_parameter_value_setvalueof_nonotify(owner, argc, argv,
                                                                            blob_notify);
    sysmem_freeptr(argv);
    return result;
}

} // namespace

extern "C" {

qerr object_parameter_value_set(object *owner, qlong kind, double *normalized, double *real,
                                char blob_notify) {
    param_object *x = param_object_from_owner(owner);
    object *valueof = x ? param_object_valueof_attr(x) : nullptr;
    if (!x || !valueof)
        return QERR_NONE;
    // State 3 means the record is itself pushing a value into its owner. A set arriving then is
    // refused before a gesture or a setting is opened.
    const qlong state = param_get_setting_state(x);
    if (state == 3)
        return QERR_GENERIC;
    // The order of the kinds matters: those up to and including PARAMETER_VALUE_READ notify, later
    // ones do not.
    const qlong notify = kind <= PARAMETER_VALUE_READ ? 1 : 0;
    if (state == -1)
        param_object_live_gesture_begin(x);
    // With no setting open (-1) the new one gets state 0; an existing state is carried on. From
    // here to param_end_setting_state there is no early return, which keeps the pair balanced.
    param_begin_setting_state(x, state == -1 ? 0 : state, notify);
    // Inside the record's region (it is recursive), so that threads setting
    // one record at once neither mix their values nor read back another's.
    qerr result = QERR_NONE;
    {
        ParamRegion region(x);
        x->blob_notify = blob_notify;
        const ParamSetting setting{state, notify};
        result = param_type_is_numeric(x->type)
                     ? numeric_set(x, valueof, kind, setting, normalized, real)
                     : atoms_set(x, kind, setting, normalized, real);
    }
    param_end_setting_state(x);
    return result;
}

qerr object_parameter_value_get(object *owner, qlong value_type, qlong scale, double *value) {
    if (!value)
        return QERR_NONE;
    param_object *x = param_object_from_owner(owner);
    if (!x) {
        *value = 0;
        return QERR_NONE;
    }
    // Type 2 leaves *value as the caller had it, whereas an owner without a record gets 0.
    if (value_type == 2)
        return QERR_NONE;
    double linear = 0;
    if (value_type == 0) {
        object *valueof = param_object_valueof_attr(x);
        linear = valueof ? live_value(x, param_object_valueof_facts(x), valueof) : 0.0;
    } else {
        // A ramp can leave the automation value between whole numbers, so an integer parameter is
        // rounded before it is converted.
        linear = x->automation_value;
        if (x->type == PARAM_TYPE_INT)
            linear = param_round(linear);
    }
    // Scale 0 gives the distance and 2 the real value; any other scale returns the linear value
    // unchanged.
    if (scale == 0)
        *value = param_object_linear2distance(x, linear);
    else if (scale == 2)
        *value = param_object_linear2real(x, linear);
    else
        *value = linear;
    return QERR_NONE;
}

qerr object_parameter_value_getvalueof(object *owner, qlong *argc, atom **argv) {
    if (!param_object_from_owner(owner))
        return QERR_NONE;
    return object_attr_getvalueof(owner, param_syms().valueof, argc, argv);
}

qerr object_parameter_value_setvalueof(object *owner, qlong argc, atom *argv, char blob_notify) {
    return set_atoms(owner, argc, argv, blob_notify, true);
}

qerr object_parameter_value_setvalueof_nonotify(object *owner, qlong argc, atom *argv,
                                                char blob_notify) {
    param_object *x = param_object_from_owner(owner);
    if (!x)
        return QERR_NONE;
    // The atom path of set_atoms opens no setting of its own, so this one, with the same state and
    // notify 0, is what tells the attribute's setter not to call the owner's.
    param_begin_setting_state(x, param_get_setting_state(x), 0);
    const qerr result = set_atoms(owner, argc, argv, blob_notify, false);
    param_end_setting_state(x);
    return result;
}

qerr object_parameter_value_changed(object *owner, char blob_notify) {
    return changed(owner, blob_notify, true);
}

qerr object_parameter_value_changed_nonotify(object *owner, char blob_notify) {
    return changed(owner, blob_notify, false);
}

} // extern "C"
