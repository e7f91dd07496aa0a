/*
** parameters/record/param_host_device.cpp
** The host device: the object through which a plug-in host or Rira sees a
** device's parameters. Its class name says where the device runs; the
** record asks it for automation states and keeps it once found.
*/
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "files/paths/paths_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <initializer_list>

namespace {

// Every value set asks (a Rira gesture may begin): read where the
// extension's record keeps it.
object *patcher_of(object *o) { return o ? qor::obex_patcher(o) : nullptr; }

// Names are interned by gensym, so comparing pointers is enough and no text is compared. A null
// device matches nothing, which lets callers pass on the result of a failed lookup unchecked.
bool class_is(object *device, std::initializer_list<const char *> names) {
    if (!device)
        return false;
    symbol *kind = object_classname(device);
    for (const char *name : names)
        if (kind == gensym(name))
            return true;
    return false;
}

bool named_in(symbol *name, std::initializer_list<symbol *> names) {
    for (symbol *n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

extern "C" {

// Finds the patcher that o belongs to and asks it for the device. The result is cleared before
// anything else, so each early return leaves null there and callers need only test the pointer.
void object_parameter_getplugdevice(object *o, object **device) {
    if (!device)
        return;
    *device = nullptr;
    if (!o)
        return;
    const ParamSymbols &k = param_syms();
    object *patcher = nullptr;
    // The class is read only where a message list is present; without one the kind is the empty
    // symbol and the later branches decide.
    const qorclass *c = o->o_messlist ? qor::object_class_of(o) : nullptr;
    symbol *kind = c ? c->c_sym : k.empty;
    // The order matters: a hub and a parameter record each hold their own link to a patcher, and a
    // patcher stands for itself. Only what is left over is looked up through its obex.
    if (kind == k.param_hub)
        patcher = qor::hub_record(o)->patcher;
    else if (param_object_is(o))
        patcher = patcher_of(reinterpret_cast<param_object *>(o)->owner);
    else if (kind == k.jpatcher)
        patcher = o;
    else
        patcher = patcher_of(o);
    if (!patcher)
        return;
    object_method(patcher, k.getplugdevice, device);
    if (*device)
        return;
    // The event's project is asked only after a patcher was found and left the result null; an
    // object with no patcher has already returned.
    auto project = qor::paths_hooks().event_getproject;
    if (auto *current = static_cast<object *>(project ? project(nullptr) : nullptr))
        object_method(current, k.getplugdevice, device);
}

object *param_object_get_plugdevice(param_object *x) {
    if (!x)
        return nullptr;
    // The acquire pairs with the release store of the flag below: a thread that sees the flag set
    // also sees the device pointer, so that pointer can be loaded relaxed.
    if (x->device_valid.load(std::memory_order_acquire))
        return x->device.load(std::memory_order_relaxed);
    // Every value set asks. Where none answered, none answers until a
    // patcher is placed or moved or a device is bound somewhere, unless the
    // event's project has one (asked each time: the event decides it).
    auto project = qor::paths_hooks().event_getproject;
    const bool no_project = !project || !project(nullptr);
    // Read before the search, not after. If a binding changes while the search runs, the stored
    // epoch is already out of date and the next call searches again.
    const uint64_t epoch = qor::binding_epoch();
    if (no_project && x->no_device_epoch.load(std::memory_order_relaxed) == epoch)
        return nullptr;
    object *device = nullptr;
    object_parameter_getplugdevice(x->owner, &device);
    if (device) {
        x->device.store(device, std::memory_order_relaxed);
        // The flag goes last; set before the pointer, it would let another thread return a device
        // not yet stored.
        x->device_valid.store(1, std::memory_order_release);
    } else if (no_project) {
        x->no_device_epoch.store(epoch, std::memory_order_relaxed);
    }
    return device;
}

object *param_object_get_device(param_object *x) { return param_object_get_plugdevice(x); }

qlong param_plugdevice_is_Live(object *device) {
    return class_is(device, {"liveowner", "juv_device"}) ? 1 : 0;
}

qlong object_parameter_is_in_Live(object *x) {
    object *device = nullptr;
    object_parameter_getplugdevice(x, &device);
    return param_plugdevice_is_Live(device);
}

qlong object_parameter_is_in_qortilde(object *x) {
    object *device = nullptr;
    object_parameter_getplugdevice(x, &device);
    return class_is(device, {"qortilde_plugdevice"}) ? 1 : 0;
}

qlong param_object_inside_rira(param_object *x) {
    return param_plugdevice_is_Live(param_object_get_plugdevice(x));
}

// Needs a numeric type, an index of 0 or more and invisible at exactly 0. With invisible at 1 a
// parameter still counts as visible below, but not as automated.
qlong param_object_is_automated(param_object *x) {
    return x && param_type_is_numeric(x->type) && x->index >= 0 && x->invisible == 0 ? 1 : 0;
}

// Tests parameter_enable on the owner first; a null record from the lookup then simply gives 0.
qlong object_parameter_is_automated(object *x) {
    if (!x || !object_attr_getlong(x, gensym("parameter_enable")))
        return 0;
    return param_object_is_automated(param_object_from_owner(x));
}

qlong param_object_is_visible(param_object *x) { return x && x->invisible != 2 ? 1 : 0; }

// Gives 0 on failure, which callers can't tell from a state of 0. The record's automation_state
// changes only on a good answer, so after a failure it keeps the last one.
qlong param_object_get_automation_state(param_object *x) {
    if (!x || !x->owner || x->index < 0)
        return 0;
    object *device = param_object_get_plugdevice(x);
    if (!device)
        return 0;
    atom index;
    atom_setlong(&index, x->index);
    atom answer;
    // Cleared so that a call that reports no error but writes no answer fails the type test.
    answer.a_type = ATOM_NONE;
    if (object_method_typed(device, gensym("getparameterstate"), 1, &index, &answer) !=
            QERR_NONE ||
        answer.a_type != ATOM_LONG)
        return 0;
    x->automation_state = static_cast<int32_t>(answer.a_w.w_long);
    return x->automation_state;
}

qlong param_object_display_enabled(param_object *x, symbol *name) {
    const ParamSymbols &k = param_syms();
    if (!x || !name || x->bogus || name == k.parameter_info)
        return 0;
    if (name == k.parameter_type)
        return x->type_enable == 1 || x->type_enable == 2;
    if (name == k.parameter_modmode)
        return x->type == PARAM_TYPE_FLOAT || x->type == PARAM_TYPE_INT;
    // An attribute hides itself by being invisible, disabled or having inspector present and 0. A
    // missing inspector hides nothing, and a name that isn't found goes on to the type rules.
    if (object *valueof = param_object_valueof_attr(x))
        if (object_attr_get(valueof, name) &&
            (object_attr_attr_getlong(valueof, name, gensym("invisible")) ||
             (object_attr_attr_get(valueof, name, gensym("inspector")) &&
              object_attr_attr_getlong(valueof, name, gensym("inspector")) == 0) ||
             object_attr_getdisabled(valueof, name)))
            return 0;
    if (param_type_is_numeric(x->type))
        return 1;
    const bool file_ok = named_in(name, {k.parameter_longname, k.parameter_order,
                                         k.parameter_linknames, k.parameter_qorval,
                                         k.parameter_initial_enable, k.parameter_initial});
    // Widens the file list by three names. For parameter_shortname, a file type gives 0, while
    // other non-numeric types go on.
    const bool blob_ok = file_ok || named_in(name, {k.parameter_shortname, k.parameter_invisible,
                                                    gensym("parameter_path")});
    if (!(x->type == PARAM_TYPE_FILE ? file_ok : blob_ok))
        return 0;
    if (name == k.parameter_qorval || name == k.parameter_initial) {
        qlong argc = 0;
        atom *argv = nullptr;
        object_attr_getvalueof(x, name, &argc, &argv);
        // Worked out before the free, since it reads the first atom. An empty value counts as no
        // object and stays displayed.
        const bool holds_object = argc > 0 && argv && argv->a_type == ATOM_OBJ;
        if (argv)
            sysmem_freeptr(argv);
        if (holds_object)
            return 0;
    }
    return 1;
}

} // extern "C"
