/*
** parameters/record/param_object.cpp
** The parameter record class: making a record for its owner, what it
** hears from the owner and the patcher, the automation clients, and
** freeing it.
*/
#include "parameters/hub/param_hub_names.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_attributes.h"
#include "parameters/record/param_symbols.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "core/objects/obex_record.h"
#include "core/objects/obex_services.h"
#include "core/objects/object_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/parameter.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

qorclass *g_class = nullptr;

void gesture_now(param_object *x) {
    if (object *device = param_object_get_device(x))
        object_method(device, param_syms().begingesture);
}

void set_defaults(param_object *x, object *owner) {
    const ParamSymbols &k = param_syms();
    new (&x->setting_from_tick) std::atomic<int32_t>(0);
    new (&x->facts_epoch) std::atomic<uint64_t>(0);
    new (&x->no_device_epoch) std::atomic<uint64_t>(0);
    x->index = -1;
    x->longname = x->shortname = k.empty;
    x->mmax = x->lmax = x->modmax = 127.0;
    x->unitstyle = PARAM_UNIT_NATIVE;
    x->exponent = 1.0;
    x->speedlim = 1.0;
    x->units = x->info = x->annotation_name = k.empty;
    x->type_enable = 1;
    x->text_midi = x->text_key = x->text_macro = k.empty;
    x->fileref_path = x->fileref_displaypath = x->fileref_displayname = k.empty;
    x->owner = owner;
    x->hubname = k.empty;
    x->blob_notify = 1;
    x->restored = 1;
    x->gather_position = -1;
}

// The owner's value changed by itself: keep it as atoms, or take it as
// the parameter's real value, and let the hub know.
void owner_value_changed(param_object *x) {
    const bool applying = x->setting_from_tick.load() != 0;
    const bool keeps_atoms = (param_type_is_numeric(x->type) && x->invisible == 1) ||
                             (x->type == PARAM_TYPE_BLOB && x->invisible != 2) ||
                             (x->type == PARAM_TYPE_FILE && x->invisible != 2 &&
                              !param_object_inside_rira(x));
    // The record's own push of a number it keeps no atoms of: nothing
    // below would act on it, so the hub is not asked whether it restores.
    if (applying && !keeps_atoms)
        return;
    if (param_object_hub_restoring(x))
        return;
    object *owner = x->owner;
    if (keeps_atoms) {
        qlong argc = 0;
        atom *argv = nullptr;
        object_getvalueof_ext(owner, &argc, &argv, nullptr);
        param_object_parameter_setblobval(x, argc, argv);
        if (argv)
            sysmem_freeptr(argv);
    } else if (param_type_is_numeric(x->type) && !applying &&
               (object_class(owner)->c_flags & CLASS_FLAG_PARAMETER_ENABLED)) {
        qlong argc = 0;
        atom *argv = nullptr;
        object_getvalueof_ext(owner, &argc, &argv, nullptr);
        if (argc < 1 || !argv || (argv->a_type != ATOM_LONG && argv->a_type != ATOM_FLOAT)) {
            if (argv)
                sysmem_freeptr(argv);
            argc = 0;
            argv = nullptr;
            object_getvalueof(owner, &argc, &argv);
        }
        if (argc > 0 && argv) {
            double real = atom_getfloat(argv);
            double normalized = 0;
            object_parameter_value_set(owner, PARAMETER_VALUE_SET_REAL_NONOTIFY, &normalized,
                                       &real, x->blob_notify);
        }
        if (argv)
            sysmem_freeptr(argv);
    }
    param_object_update_values(x);
}

// An attribute of a record in a read-only patcher changed: keep its value
// among the overrides the patcher's owner saves.
void keep_override(param_object *x, object *attr, symbol *name) {
    if (!x->overrides && !(x->overrides = dictionary_new()))
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(x->owner, name, &argc, &argv) != QERR_NONE || argc < 1 || !argv) {
        if (argv)
            sysmem_freeptr(argv);
        return;
    }
    symbol *key = gensym(name->name + 1);
    if (argc == 1)
        dictionary_appendatom_flags(x->overrides, key, argv, 0x2000);
    else
        dictionary_appendatoms_flags(x->overrides, key, argc, argv, 0x2000);
    sysmem_freeptr(argv);
    (void)attr;
}

// The info code of the parameter's range.
constexpr qlong kParamInfoRange = 39;

// An owner whose range comes from functions names the attribute whose
// changes move that range; the parameter's range follows.
void follow_watched_range(param_object *x, symbol *name) {
    const ParamSymbols &k = param_syms();
    object *minmax = x->owner ? object_attr_get(x->owner, k.parameter_minmax) : nullptr;
    if (!minmax || !object_attr_get(minmax, k.override_watch) ||
        object_attr_getsym(minmax, k.override_watch) != name)
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_parameter_minmax_get(x->owner, minmax, &argc, &argv) == QERR_NONE && argc >= 2)
        object_parameter_setinfo(x->owner, kParamInfoRange, argc, argv);
    if (argv)
        sysmem_freeptr(argv);
}

void owner_attr_modified(param_object *x, object *attr) {
    const ParamSymbols &k = param_syms();
    // Each value pushed into the owner comes back here as a change of its
    // "valueof", which is neither the box's name nor a mirror attribute.
    if (attr && std::atomic_ref<char>(x->valueof_valid).load(std::memory_order_acquire) &&
        attr == std::atomic_ref<object *>(x->valueof).load(std::memory_order_relaxed))
        return;
    symbol *name = attr ? static_cast<symbol *>(object_method(attr, k.getname)) : nullptr;
    if (!name)
        return;
    if (name == k.varname && x->linknames && !x->in_name_update) {
        if (object *valueof = param_object_valueof_attr(x)) {
            object *box = nullptr;
            object_obex_lookup(x->owner, k.box_key, reinterpret_cast<void **>(&box));
            if (symbol *varname = box ? jbox_get_varname(box) : nullptr)
                object_attr_setsym(valueof, k.parameter_longname, varname);
        }
    }
    if (x->loaded && x->readonly && std::strncmp(name->name, "_parameter_", 11) == 0)
        keep_override(x, attr, name);
    follow_watched_range(x, name);
}

// An attribute of the owner's own came or went: it may be a new "valueof"
// in front of the class's, or the cached one going away. The region keeps
// a fill that looked the attribute up before the change from marking it
// valid after it.
void forget_valueof(param_object *x) {
    critical_enter(x->region);
    std::atomic_ref<char>(x->valueof_valid).store(0, std::memory_order_release);
    critical_exit(x->region);
}

// The owner's "free" arrives inside the registry's global region, while a
// value push holds the record's region and then notifies through the
// registry: taking the record's region here would lock in the other order.
// Nothing may push into an owner that is being freed, so no fill can race
// this clearing.
void forget_valueof_of_freed_owner(param_object *x) {
    std::atomic_ref<char>(x->valueof_valid).store(0, std::memory_order_release);
    std::atomic_ref<object *>(x->valueof).store(nullptr, std::memory_order_relaxed);
}

// The answers of param_object_valueof_facts looked up as the value path
// always did, and kept when they can be. The epoch was read before them,
// so a change while they are looked up moves it past what is kept.
[[gnu::noinline]] ParamValueof look_up_valueof_facts(param_object *x, uint64_t epoch) {
    object *attr = param_object_valueof_attr(x);
    if (!attr)
        return {};
    ParamValueof f{attr, object_attr_get(attr, param_syms().parameter_liveval),
                   param_object_valueof_is_own(x, attr, 0) != 0,
                   param_object_valueof_is_own(x, attr, 1) != 0,
                   nullptr,
                   nullptr,
                   nullptr};
    // An attribute whose class answers for its accessors may answer
    // otherwise next time: nothing is kept for it.
    if (!qor::attr_accessors_kept(attr))
        return f;
    // What stands with the epoch: the attribute's header and the owner's
    // value functions, which the value path then calls without finding
    // them again on every value.
    f.header = qor::attr_header(attr);
    const ObjectValueFunctions owner = object_value_functions(x->owner);
    f.owner_get = owner.get;
    f.owner_set = owner.set;
    critical_enter(x->region);
    x->facts_epoch.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::atomic_ref<object *>(x->facts_for).store(attr, std::memory_order_relaxed);
    std::atomic_ref<object *>(x->facts_liveval).store(f.liveval, std::memory_order_relaxed);
    std::atomic_ref<qorattr *>(x->facts_header).store(f.header, std::memory_order_relaxed);
    std::atomic_ref<ParamOwnerFn>(x->facts_owner_get).store(f.owner_get, std::memory_order_relaxed);
    std::atomic_ref<ParamOwnerFn>(x->facts_owner_set).store(f.owner_set, std::memory_order_relaxed);
    std::atomic_ref<char>(x->facts_own_getter).store(f.own_getter, std::memory_order_relaxed);
    std::atomic_ref<char>(x->facts_own_setter).store(f.own_setter, std::memory_order_relaxed);
    x->facts_epoch.store(epoch, std::memory_order_release);
    critical_exit(x->region);
    return f;
}

void *record_notify(param_object *x, symbol *, symbol *message, void *sender, void *data) {
    const ParamSymbols &k = param_syms();
    if (message == k.free) {
        if (sender == x->owner) {
            param_object_bogusify(x, x->owner);
            forget_valueof_of_freed_owner(x);
        } else if (sender == x->patcher) {
            object_detach_byptr(x, sender);
            x->patcher = nullptr;
        } else if (sender == x->hub) {
            object_detach_byptr(x, sender);
            x->hub = nullptr;
            x->hub_valid = 0;
        } else {
            object_detach_byptr(x, sender);
        }
        return nullptr;
    }
    if (message == k.loadbang_parameter && sender == x->patcher && x->owner) {
        param_object_loadfn(x);
        return nullptr;
    }
    if (sender != x->owner || !x->owner)
        return nullptr;
    if (message == k.attr_added || message == k.attr_deleted)
        forget_valueof(x);
    else if (message == k.attr_modified)
        owner_attr_modified(x, static_cast<object *>(data));
    else if (message == k.modified || message == k.setvalueof)
        owner_value_changed(x);
    return nullptr;
}

void relay(param_object *x, symbol *message, void *data) {
    if (x->autoclients > 0)
        object_notify(x, message, data);
}
void *record_automate(param_object *x, void *data) {
    relay(x, param_syms().param_automate, data);
    return nullptr;
}
void *record_modulate(param_object *x, void *data) {
    relay(x, param_syms().param_modulate, data);
    return nullptr;
}
void record_autoclient_add(param_object *x) { x->autoclients++; }
void record_autoclient_remove(param_object *x) { x->autoclients--; }

void free_atoms(atom *&atoms, qlong &count) {
    if (atoms)
        sysmem_freeptr(atoms);
    atoms = nullptr;
    count = 0;
}

void record_free(param_object *x) {
    const ParamSymbols &k = param_syms();
    if (x->speedlim_clock)
        object_free(x->speedlim_clock);
    if (x->defer_qelem)
        object_free(x->defer_qelem);
    if (x->owner) {
        object_detach_byptr(x, x->owner);
        object_detach_byptr(x->owner, x);
        object_obex_chuck(x->owner, k._parameter);
    }
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    object_unregister(x);
    free_atoms(x->items, x->item_count);
    free_atoms(x->icons, x->icon_count);
    if (x->initial)
        object_free(x->initial);
    param_object_free_cachedvalue(x);
    param_names_forget(x->hubname, &x->ob);
    if (x->hub)
        object_detach_byptr(x, x->hub);
    if (x->stored)
        object_free(x->stored);
    critical_free(x->region);
    if (x->gesture_qelem)
        qelem_free(x->gesture_qelem);
    if (x->overrides)
        object_free(x->overrides);
    x->setting_from_tick.~atomic();
    x->facts_epoch.~atomic();
    x->no_device_epoch.~atomic();
}

} // namespace

extern "C" {

void param_object_initclass(void) {
    if (g_class)
        return;
    using qor::as_method;
    qorclass *c = class_new("param_object", nullptr, as_method(record_free),
                            sizeof(param_object), nullptr, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(param_object, obex));
    class_addmethod(c, as_method(record_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(record_automate), "param_automate", ATOM_CANT, 0);
    class_addmethod(c, as_method(record_modulate), "param_modulate", ATOM_CANT, 0);
    class_addmethod(c, as_method(record_autoclient_add), "parameter_autoclient_add", 0);
    class_addmethod(c, as_method(record_autoclient_remove), "parameter_autoclient_remove", 0);
    param_object_addattributes(c);
    class_register(param_syms().nobox, c);
    g_class = c;
}

} // extern "C"

constinit thread_local param_object *ParamRegion::t_holder = nullptr;

extern "C" {

qlong param_object_is(object *x) {
    return x && g_class && x->o_messlist && qor::object_class_of(x) == g_class ? 1 : 0;
}

param_object *param_object_new(object *owner) {
    if (!owner || !g_class)
        return nullptr;
    auto *x = static_cast<param_object *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    const ParamSymbols &k = param_syms();
    set_defaults(x, owner);
    void *scheduler = nullptr;
    if (object_obex_lookup(owner, k.scheduler_key, &scheduler) == QERR_NONE && scheduler)
        object_obex_storeflags(x, k.scheduler_key, scheduler, 2);
    x->gesture_qelem = qelem_new(x, reinterpret_cast<qelemfn>(gesture_now));
    critical_new(&x->region);
    object_register_unique(k.nobox, symbol_unique(), x);
    object_attach_byptr(owner, x);
    // The record hears its owner's value changes and its end.
    object_attach_byptr_register(x, owner, k.nobox);
    object *patcher = nullptr;
    if (object_obex_lookup(owner, k.patcher_key, reinterpret_cast<void **>(&patcher)) ==
            QERR_NONE &&
        patcher && object_attach_byptr_register(x, patcher, k.nobox) == QERR_NONE)
        x->patcher = patcher;
    return x;
}

param_object *param_object_from_owner(object *owner) {
    if (!owner)
        return nullptr;
    // Every value set asks: read where the extension's record mirrors it.
    void *x = qor::obex_parameter(owner);
    return param_object_is(static_cast<object *>(x)) ? static_cast<param_object *>(x) : nullptr;
}

method param_object_owner_method(param_object *x, symbol *name) {
    if (!x || !x->owner)
        return nullptr;
    method m = object_getmethod(x->owner, name);
    return m == reinterpret_cast<method>(method_false) ? nullptr : m;
}

object *param_object_valueof_attr(param_object *x) {
    if (!x || !x->owner)
        return nullptr;
    // Every value set asks for the attribute; the name is looked up once
    // and again only after the owner's own attributes changed. The flag is
    // read first and only the region fills or clears it, so a reader sees
    // a pointer that was the attribute at some moment of its call.
    if (std::atomic_ref<char>(x->valueof_valid).load(std::memory_order_acquire))
        return std::atomic_ref<object *>(x->valueof).load(std::memory_order_relaxed);
    critical_enter(x->region);
    object *attr = object_attr_get(x->owner, param_syms().valueof);
    std::atomic_ref<object *>(x->valueof).store(attr, std::memory_order_relaxed);
    std::atomic_ref<char>(x->valueof_valid).store(1, std::memory_order_release);
    critical_exit(x->region);
    return attr;
}

ParamValueof param_object_valueof_facts(param_object *x) {
    if (!x || !x->owner)
        return {};
    // Asked twice a value: what is kept is read first, as
    // param_object_valueof_attr reads its attribute.
    const uint64_t epoch = qor::attribute_epoch();
    if (std::atomic_ref<char>(x->valueof_valid).load(std::memory_order_acquire) &&
        x->facts_epoch.load(std::memory_order_acquire) == epoch) {
        object *attr = std::atomic_ref<object *>(x->valueof).load(std::memory_order_relaxed);
        const ParamValueof f{
            std::atomic_ref<object *>(x->facts_for).load(std::memory_order_relaxed),
            std::atomic_ref<object *>(x->facts_liveval).load(std::memory_order_relaxed),
            std::atomic_ref<char>(x->facts_own_getter).load(std::memory_order_relaxed) != 0,
            std::atomic_ref<char>(x->facts_own_setter).load(std::memory_order_relaxed) != 0,
            std::atomic_ref<qorattr *>(x->facts_header).load(std::memory_order_relaxed),
            std::atomic_ref<ParamOwnerFn>(x->facts_owner_get).load(std::memory_order_relaxed),
            std::atomic_ref<ParamOwnerFn>(x->facts_owner_set).load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (attr && f.attr == attr && x->facts_epoch.load(std::memory_order_relaxed) == epoch)
            return f;
    }
    return look_up_valueof_facts(x, epoch);
}

} // extern "C"
