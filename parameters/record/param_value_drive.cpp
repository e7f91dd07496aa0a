/*
** parameters/record/param_value_drive.cpp
** The value path between record and owner: the record pushing its live
** value into the owner's "valueof" attribute, that attribute's getter and
** setter, the value kept as atoms, and the Rira gesture.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "core/objects/obex_services.h"
#include "runtime/events/eventcontext_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// The owner's record and the setting it is in, for the attribute's getter
// and setter: while a record pushes into its owner, the thread's innermost
// setting context already names it and says its setting, which spares the
// look-up in the owner's extension and a second walk on every value.
struct OwnerRecord {
    param_object *x;
    ParamSetting setting;
};

OwnerRecord record_of(object *owner) {
    for (const eventcontext *c = qor::eventcontext_current(); c; c = c->previous) {
        if (c->kind != EVENTCONTEXT_PARAMETER)
            continue;
        auto *x = static_cast<param_object *>(c->data);
        if (param_object_is(static_cast<object *>(c->data)) && x->owner == owner)
            return {x, param_setting_of(c)};
        break;
    }
    param_object *x = param_object_from_owner(owner);
    return {x, x ? param_get_setting(x) : ParamSetting{-1, 1}};
}

void call_owner_setter(object *owner, qlong argc, atom *argv) {
    object_setvalueof_ext(owner, argc, argv, nullptr);
}

// The record's own push of a number into its owner (state 3): the
// displayed value, the owner's setter when the push notifies, the stored
// atoms. The owner's "setvalueof" notice goes to everyone but the record,
// which inside its own push would only pass over it. Answers whether
// anyone but the record hears the owner's notices, asked once after the
// setter ran (it may have attached listeners); when nobody did, nothing
// was told since that could have attached one.
bool push_number(param_object *x, object *owner, qlong notify, qlong argc, atom *argv,
                 ParamOwnerFn setter) {
    const double v = atom_getfloat(argv);
    std::atomic_ref<double>(x->displayed).store(v, std::memory_order_relaxed);
    bool heard = false;
    if (notify) {
        atom one;
        atom_setfloat(&one, v);
        const ParamSettingStep told = param_begin_setting_step(x, 4, notify);
        if (setter)
            setter(owner, reinterpret_cast<void *>(qlong(1)), &one, nullptr);
        else
            object_setvalueof_ext_quiet(owner, 1, &one, nullptr);
        heard = object_notify_reaches_others(owner, x);
        if (heard)
            object_notify_skipping(owner, param_syms().setvalueof, nullptr, x);
        param_end_setting_step(x, told);
    } else {
        heard = object_notify_reaches_others(owner, x);
    }
    param_object_parameter_setblobval(x, argc, argv);
    return heard;
}

} // namespace

extern "C" {

qlong param_object_keeps_atoms(param_object *x) {
    switch (x->type) {
    case PARAM_TYPE_BLOB:
        return x->invisible != 2;
    case PARAM_TYPE_FILE:
        return x->invisible != 2 && !param_object_inside_rira(x);
    default:
        return x->invisible == 1;
    }
}

void param_object_apply_liveval(param_object *x, double linear) {
    if (!param_type_is_numeric(x->type) || !x->owner)
        return;
    const ParamSetting setting = param_get_setting(x);
    const qlong state = setting.state;
    if (state == 3 || state == 4)
        return;
    ParamRegion region(x);
    double v = param_object_clip_and_step(x, linear);
    if (x->type != PARAM_TYPE_FLOAT)
        v = param_round(v);
    if (x->type == PARAM_TYPE_INT && (state == 1 || state == -1) && v == param_round(x->liveval))
        return;
    x->liveval = v;
    atom real;
    atom_setfloat(&real, param_object_linear2real(x, v));
    const ParamSettingStep pushing = param_begin_setting_step(x, 3, setting.notify);
    const ParamValueof valueof = param_object_valueof_facts(x);
    object *attr = valueof.attr;
    if (attr && valueof.own_setter) {
        // The record's own setter, called as the attribute would call it,
        // without the attribute's look-ups and the walk for the setting
        // this scope has just opened.
        const bool heard = push_number(x, x->owner, setting.notify, 1, &real, valueof.owner_set);
        // Its own "attr_modified" the record would only pass over: with
        // nobody else to hear it, only the attribute's mark is left.
        if (heard)
            object_attr_setvalueof_done_skipping(x->owner, attr, x);
        else if (qorattr *header = valueof.header ? valueof.header : qor::attr_header(attr))
            qor::attr_mark_modified(header);
    } else if (attr) {
        object_attr_setvalueof_found(x->owner, attr, param_syms().valueof, 1, &real);
    } else {
        object_attr_setvalueof(x->owner, param_syms().valueof, 1, &real);
    }
    param_end_setting_step(x, pushing);
}

void param_object_parameter_setliveval(param_object *x, double linear) {
    if (!x->owner || !x->loaded)
        return;
    param_object_apply_liveval(x, linear);
    param_object_update_values(x);
}

void param_object_update_values(param_object *x) {
    // A value the record's own tick applies is one the hub already has.
    if (x->setting_from_tick.load() == 0)
        param_hub_update_values_for_param(x);
}

qerr object_valueof_set(object *owner, object *, qlong argc, atom *argv) {
    const OwnerRecord found = record_of(owner);
    if (!found.x || argc < 1 || !argv)
        return QERR_NONE;
    return param_object_valueof_set(found.x, owner, found.setting, argc, argv);
}

qerr param_object_valueof_set(param_object *x, object *owner, ParamSetting setting, qlong argc,
                              atom *argv) {
    const auto [state, notify] = setting;
    if (state == 4)
        return QERR_NONE;
    if (param_type_is_numeric(x->type)) {
        if (state == 3) {
            push_number(x, owner, notify, argc, argv, nullptr);
            return QERR_NONE;
        }
        const double v = atom_getfloat(argv);
        if (state == -1 || state == 0) {
            param_begin_setting_state(x, 2, notify);
            param_object_set_automation_value(x, param_object_real2linear(x, v));
            param_end_setting_state(x);
            param_object_parameter_setblobval(x, argc, argv);
            return QERR_NONE;
        }
        if (state == 2)
            return QERR_NONE;
    }
    if (!x->loaded)
        return QERR_NONE;
    param_object_parameter_setblobval(x, argc, argv);
    if (x->type == PARAM_TYPE_FILE && (argc != 1 || argv->a_type != ATOM_SYM))
        return QERR_NONE;
    if (notify)
        call_owner_setter(owner, x->type == PARAM_TYPE_FILE ? 1 : argc, argv);
    object_notify(x, param_syms().attr_modified, param_object_valueof_attr(x));
    return QERR_NONE;
}

double param_object_numeric_valueof(param_object *x, object *owner, qlong notify,
                                    ParamOwnerFn getter) {
    // Written inside the record's region on whichever thread applies a
    // value; read here from any thread without it.
    double v = std::atomic_ref<double>(x->displayed).load(std::memory_order_relaxed);
    if (notify) {
        atom first;
        atom_setfloat(&first, 0); // an owner that answers nothing gives 0
        qlong n = 1;
        atom *own = &first;
        const auto get = [owner, getter](qlong *count, atom **atoms) {
            return getter ? static_cast<qerr>(reinterpret_cast<intptr_t>(
                                getter(owner, count, atoms, nullptr)))
                          : object_getvalueof_ext(owner, count, atoms, nullptr);
        };
        // An owner's value longer than one atom does not fit: asked again,
        // it comes in a block of the owner's.
        if (get(&n, &own) != QERR_NONE && own == &first) {
            n = 0;
            own = nullptr;
            get(&n, &own);
        }
        v = n > 0 && own ? atom_getfloat(own) : 0.0;
        if (own && own != &first)
            sysmem_freeptr(own);
    }
    return x->type != PARAM_TYPE_FLOAT ? std::floor(v) : v;
}

qlong param_object_valueof_is_own(param_object *x, object *attr, qlong setter) {
    const qor::AttrSymbols &s = qor::attr_syms();
    const method own =
        setter ? qor::as_method(object_valueof_set) : qor::as_method(object_valueof_get);
    return qor::attr_accessor(attr, setter ? s.set : s.get) == own &&
           object_attr_gettarget(x->owner, param_syms().valueof) == x->owner;
}

qerr object_valueof_get(object *owner, object *, qlong *argc, atom **argv) {
    const OwnerRecord found = record_of(owner);
    param_object *x = found.x;
    if (!x || !param_type_is_numeric(x->type))
        return object_getvalueof_ext(owner, argc, argv, nullptr);
    const double v = param_object_numeric_valueof(x, owner, found.setting.notify);
    // The record's own read hands in an atom of its own on every value.
    char alloc = 0;
    if (!(argc && argv && *argc > 0 && *argv) && atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    (*argv)->a_type = ATOM_FLOAT;
    (*argv)->a_w.w_float = v;
    *argc = 1;
    return QERR_NONE;
}

void parameter_atom_fix_objects(const atom *source, atom *target, qlong free_strings) {
    if (source->a_type != ATOM_OBJ) {
        *target = *source;
        return;
    }
    auto *o = static_cast<object *>(source->a_w.w_obj);
    symbol *kind = o ? object_classname(o) : nullptr;
    if (kind == gensym("string")) {
        const char *text = string_getptr(reinterpret_cast<stringobj *>(o));
        atom_setsym(target, gensym(text ? text : ""));
        if (free_strings)
            object_free(o);
    } else if (kind == gensym("dictionary")) {
        atom_setobj(target, dictionary_clone(reinterpret_cast<dictionary *>(o)));
    } else {
        atom_setsym(target, param_syms().empty);
    }
}

void param_object_parameter_setblobval(param_object *x, qlong argc, atom *argv) {
    if (!param_object_keeps_atoms(x))
        return;
    std::vector<atom> fixed(static_cast<size_t>(argv && argc > 0 ? argc : 0));
    for (size_t i = 0; i < fixed.size(); i++)
        parameter_atom_fix_objects(argv + i, &fixed[i], 0);
    atomarray *made = atomarray_new(static_cast<qlong>(fixed.size()), fixed.data());
    if (!made)
        return;
    atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
    critical_enter(x->region);
    atomarray *old = x->stored;
    x->stored = made;
    critical_exit(x->region);
    if (old)
        object_free(old);
}

void param_object_live_gesture_begin(param_object *x) {
    object *device = param_object_get_device(x);
    const ParamSymbols &k = param_syms();
    if (!device ||
        (object_classname(device) != k.liveowner && object_classname(device) != k.juv_device))
        return;
    if (systhread_ismainthread())
        object_method(device, k.begingesture);
    else if (x->gesture_qelem)
        qelem_set(x->gesture_qelem);
}

} // extern "C"
