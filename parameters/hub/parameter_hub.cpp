/*
** parameters/hub/parameter_hub.cpp
** The parameter hub of a hub holder: its life, the notices it hears from
** its owner, its name table and its records, the removal of the hubs of
** nested patchers. Saving and restoring live in their own files.
*/
#include "parameters/mapping/mapping_facts_stamp.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/param_hub_saving.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "patcher/naming/patcher_naming.h"
#include "patcher/patchers/patcher_object.h"

#include <unordered_map>

namespace qor::hub {

namespace {

qorclass *g_hub_class = nullptr;
uint64_t g_serials = 0;

// The hubs alive now, by address, with the serial each was made with: a
// walk that called out checks its hub here before reading it again.
std::unordered_map<param_hub *, uint64_t> &live() {
    static std::unordered_map<param_hub *, uint64_t> m;
    return m;
}
// Hubs freed so far: while it stays, the hub a walk found alive last is
// alive still, and the walk asks once per call out without a look-up.
uint64_t g_frees = 0;

} // namespace

param_hub *checked(object *hub) {
    return hub && g_hub_class && object_classname(hub) == g_hub_class->c_sym
               ? qor::hub_record(hub)
               : nullptr;
}

bool alive(param_hub *x, uint64_t serial) {
    static param_hub *last = nullptr;
    static uint64_t last_serial = 0, last_frees = 0;
    if (x == last && serial == last_serial && g_frees == last_frees)
        return true;
    auto found = live().find(x);
    if (found == live().end() || found->second != serial)
        return false;
    last = x;
    last_serial = serial;
    last_frees = g_frees;
    return true;
}

} // namespace qor::hub

using namespace qor::hub;

namespace {

symbol *S(const char *s) { return gensym(s); }

void param_hub_delete_hash(param_hub *x) {
    if (!x->patcher)
        return;
    symbol *name = hub_name(x);
    if (hashtab *table = param_names_table(name))
        object_detach_byptr(x, table);
    object_obex_chuck(x->patcher, S("_parameter_hash"));
    x->names_table = nullptr;
    param_names_drop(name);
}

void hub_free(param_hub *x) {
    live().erase(x);
    g_frees++;
    if (x->window) {
        object_detach_byptr(x, x->window);
        object_free(x->window);
        x->window = nullptr;
    }
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    if (x->cur) {
        detach_data(x, x->cur);
        free_data(x, x->cur);
    }
    free_data(x, spare(x));
    if (x->restore)
        object_free(x->restore);
    if (x->applying)
        object_free(x->applying);
    free_restore_spares(x);
    if (x->blob)
        sysmem_freeptr(x->blob);
    if (x->savedblob)
        sysmem_freeptr(x->savedblob);
    if (x->saved)
        object_free(x->saved);
    free_save_stamp(x);
    changes_free(x);
    param_banks_free(&x->ob);
    delete x->listed;
    x->listed = nullptr;
    if (x->bankwindow)
        object_detach_byptr(x, x->bankwindow);
    // The holder goes with its hub: its tables go too, and with them the
    // stale records nobody else will free.
    param_hub_delete_hash(x);
    automation_free(x);
    systhread_mutex_free(x->mutex);
    free_name_buffers(x);
}

// The hubs of nested patchers that are not their own holders go: only the
// outermost patcher of a nesting keeps one.
qlong drop_nested_hub(object *p, void *arg) {
    auto *x = static_cast<param_hub *>(arg);
    if (p == x->patcher || jpatcher_get_hubholder(p) == p)
        return 0;
    void *found = nullptr;
    if (object_obex_lookup(p, S("_parameter_hub"), &found) != QERR_NONE || !found)
        return 0;
    param_hub *nested = checked(static_cast<object *>(found));
    if (!nested)
        return 0;
    param_hub_delete_hash(nested);
    nested->patcher = nullptr;
    object_obex_chuck(p, S("_parameter_hub"));
    object_detach_byptr(nested, p);
    object_free(nested);
    return 0;
}

void param_hub_highlander(param_hub *x) {
    if (!x->patcher || jpatcher_get_hubholder(x->patcher) != x->patcher)
        return;
    qlong result = 0;
    jpatcher_traverse(x->patcher, drop_nested_hub, x, &result);
}

void highlander_deferred(void *owner, symbol *, short, atom *) {
    param_hub_highlander(static_cast<param_hub *>(owner));
}

bool made_while_loading() {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_LOADING)
            return true;
    return false;
}

// The hub's own notices, told apart by symbols made once; the record's
// attribute names come from the parameters' shared table.
struct HubNotices {
    symbol *hashtab_entry_new = gensym("hashtab_entry_new");
    symbol *param_add = gensym("param_add");
    symbol *hashtab_entry_free = gensym("hashtab_entry_free");
    symbol *param_remove = gensym("param_remove");
    symbol *pupdate = gensym("pupdate");
    symbol *loadbang_start = gensym("loadbang_start");
    symbol *param_modify = gensym("param_modify");
    symbol *bankschanged = gensym("bankschanged");
};
const HubNotices &notices() {
    static const HubNotices k;
    return k;
}

void send_modify(param_hub *x, object *record, symbol *name, void *data) {
    void *words[3] = {record, name, data};
    object_notify(x, notices().param_modify, words);
}

void attr_modified(param_hub *x, param_object *r, object *attr) {
    symbol *n = attr ? static_cast<symbol *>(object_method(attr, param_syms().getname)) : nullptr;
    if (!n)
        return;
    if (n == param_syms().parameter_liveval || n == param_syms().valueof)
        param_hub_handle_blobchanged(&x->ob, r);
    if (n == param_syms().parameter_order) {
        sort_current(x);
    } else if (n == param_syms().parameter_liveval) {
        update_values(x, r);
        return;
    } else if (n == param_syms().parameter_qorval) {
        return;
    } else if (n == param_syms().parameter_bogus && x->focused == &r->ob) {
        x->focused = nullptr;
    }
    send_modify(x, &r->ob, n, attr);
}

object *named_record(param_hub *x, void *key) {
    hashtab *table = names(x);
    void *value = nullptr;
    if (!table || hashtab_lookup(table, key, &value) != QERR_NONE || !value ||
        !param_object_is(static_cast<object *>(value)))
        return nullptr;
    return static_cast<object *>(value);
}

void owner_freed(param_hub *x) {
    if (jpatcher_get_hubholder(x->patcher) == x->patcher)
        x->freeingholder = 1;
    object_detach_byptr(x, x->patcher);
    param_hub_delete_hash(x);
    x->patcher = nullptr;
}

void *hub_notify(param_hub *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!alive(x, x->serial))
        return nullptr;
    const HubNotices &k = notices();
    auto *from = static_cast<object *>(sender);
    const bool from_record = from && param_object_is(from);
    hashtab *table = names(x);
    const bool from_table = from && table && from == &table->t_ob;
    // A name taken or given up is a parameter registered, renamed or
    // gone: what mapping shows of its box may change.
    if ((msg == k.hashtab_entry_new || msg == k.hashtab_entry_free) && from_table)
        qor::mapping::facts_changed();
    if (msg == param_syms().attr_modified && from_record) {
        attr_modified(x, as_record(from), static_cast<object *>(data));
    } else if (msg == k.hashtab_entry_new && from_table) {
        if (object *r = named_record(x, data)) {
            add_parameter(x, as_record(r));
            object_notify(x, k.param_add, r);
        }
    } else if (msg == k.hashtab_entry_free && from_table) {
        // The hub keeps listening to a record it still lists, so that it
        // forgets it when the record is freed; a record the hub forgot
        // already was announced gone then.
        object *r = named_record(x, data);
        if (r && listed(x, r))
            object_notify(x, k.param_remove, r);
    } else if (msg == k.pupdate && from && from == x->patcher) {
        gather(x, 1);
        if (!x->plugdevice)
            swap_data(x);
    } else if (msg == k.loadbang_start && from && from == x->patcher) {
        if (!x->outside_loading)
            param_hub_highlander(x);
    } else if (msg == k.bankschanged && from && from == x->bankwindow) {
        param_banks_editbank_direct(&x->ob, from, static_cast<const param_bank *>(data));
    } else if (msg == param_syms().free) {
        if (from && from == x->patcher) {
            owner_freed(x);
        } else if (from && (from == x->window || from == x->bankwindow)) {
            object_detach_byptr(x, from);
            (from == x->window ? x->window : x->bankwindow) = nullptr;
        } else if (from_record) {
            // Clients heard of the removal already when its name went.
            const bool named = named_record(x, as_record(from)->longname) == from;
            object_detach_byptr(x, from);
            forget(x, from);
            if (named)
                object_notify(x, k.param_remove, from);
        } else if (from_table) {
            object_detach_byptr(x, from);
            x->names_table = nullptr;
        } else if (from) {
            object_detach_byptr(x, from);
            forget(x, from);
        }
    }
    return nullptr;
}

void *hub_gather(param_hub *x, qlong toplevel) {
    gather(x, toplevel);
    return nullptr;
}
void *hub_swap(param_hub *x) {
    swap_data(x);
    return nullptr;
}

void *hub_substitute_curdata(param_hub *x, object *old, object *now) {
    if (!x->cur)
        return nullptr;
    if (hashtab *table = names(x)) {
        const bool attached = x->cur->attached;
        detach_data(x, x->cur);
        list_changed(x);
        if (x->cur->list)
            linklist_chuck(x->cur->list);
        x->cur->list = hashtab_tolinklist(table, nullptr);
        if (!x->cur->list)
            x->cur->list = linklist_new();
        sort_current(x);
        if (attached)
            attach_data(x, x->cur);
    }
    for (qlong i = 0; x->cur->indexed && i < x->cur->count; i++)
        if (x->cur->indexed[i] == old) {
            x->cur->indexed[i] = now;
            if (now && param_object_is(now))
                as_record(now)->index = i;
            break;
        }
    return nullptr;
}

// Sample rates arrive as doubles: callers reach this through its method
// pointer.
void *hub_set_sr(param_hub *x, double rate) {
    x->sr = rate;
    x->msr = rate != 0 ? 1000.0 / rate : 0;
    return nullptr;
}

void *hub_has_gathered(param_hub *x) {
    return reinterpret_cast<void *>(qlong{x->cur && x->cur->count != -1});
}
void *hub_owner_get(param_hub *x) { return x->patcher; }
void *hub_getscheduler(param_hub *x) {
    return x->patcher ? scheduler_fromobject(x->patcher) : nullptr;
}

void *hub_hasparameters(param_hub *x) {
    for (object *o : items_of(x->cur ? x->cur->list : nullptr))
        if (!as_record(o)->bogus)
            return reinterpret_cast<void *>(qlong{1});
    return nullptr;
}

qlong bogusify_one(void *, object *o) {
    // A registered record leaves the object's extension as it goes stale;
    // one never registered stays there, to go with the object.
    if (param_object *record = param_object_from_owner(o))
        param_object_bogusify(record, o);
    return 0;
}

// A patcher about to be freed leaves its parameters stale, so that its
// objects' end does not take the records the hub still names.
void *hub_bogusify(param_hub *, object *patcher) {
    if (patcher)
        jpatcher_iterate(patcher, bogusify_one, nullptr, 11, nullptr);
    return nullptr;
}

} // namespace

extern "C" {

void param_hub_initclass(void) {
    if (g_hub_class)
        return;
    using qor::as_method;
    qorclass *c = class_new("param_hub", nullptr, as_method(hub_free), sizeof(param_hub),
                            nullptr, 0);
    class_addmethod(c, as_method(hub_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_gather), "gather", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_swap), "swap", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_set_sr), "setsr", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_owner_get), "getowner", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_hasparameters), "hasparameters", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_bogusify), "bogusify", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_getscheduler), "getscheduler", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_has_gathered), "has_gathered", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_substitute_curdata), "substitute_curdata", ATOM_CANT, 0);
    add_query_methods(c);
    add_saving_methods(c);
    add_restore_methods(c);
    add_blob_methods(c);
    add_control_methods(c);
    add_automation_methods(c);
    add_change_methods(c);
    param_banks_addmethods(c);
    class_register(gensym("nobox"), c);
    g_hub_class = c;
}

object *param_hub_new(object *patcher) {
    if (!g_hub_class || !patcher)
        return nullptr;
    auto *x = static_cast<param_hub *>(object_alloc(g_hub_class));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    for (param_hub_data *d : {&x->a, &x->b}) {
        *d = param_hub_data{};
        d->count = d->remote_count = d->fileref_count = -1;
    }
    x->cur = nullptr;
    x->serial = ++g_serials;
    live()[x] = x->serial;
    systhread_mutex_new(&x->mutex, SYSTHREAD_MUTEX_RECURSIVE);
    automation_new(x);
    changes_new(x);
    restore_spares_new(x);
    object_attach_byptr_register(x, patcher, gensym("nobox"));
    void *iface = nullptr;
    if (object_obex_lookup(patcher, S("##pluginterface##"), &iface) == QERR_NONE && iface &&
        object_attr_getlong(iface, S("plugcontext")) == 1) {
        void *device = nullptr;
        object_obex_lookup(patcher, S("##plugdevice##"), &device);
        x->pluginterface = static_cast<object *>(iface);
        x->plugdevice = static_cast<object *>(device);
    }
    if (hashtab *table = names(x))
        object_attach_byptr(x, table);
    if (!made_while_loading()) {
        x->outside_loading = 1;
        defer_low(x, highlander_deferred, nullptr, 0, nullptr);
    }
    parameter_map_initpatcher(patcher);
    return &x->ob;
}

// The record a name or an object stands for: a record, an owner holding
// one, or the box of such an owner.
static param_object *record_of(object *o) {
    if (!o)
        return nullptr;
    if (param_object_is(o))
        return reinterpret_cast<param_object *>(o);
    if (param_object *x = param_object_from_owner(o))
        return x;
    object *held = object_classname(o) == gensym("jpatcher") ? nullptr : jbox_get_object(o);
    return held ? param_object_from_owner(held) : nullptr;
}

symbol *param_hub_getnameofparameter(object *hub, object *parameter) {
    param_hub *x = checked(hub);
    param_object *record = x ? record_of(parameter) : nullptr;
    if (!record || record->bogus)
        return nullptr;
    return param_names_nameof(hub_name(x), &record->ob);
}

object *param_hub_getnamedparameter(object *hub, symbol *name) {
    param_hub *x = checked(hub);
    if (!x || !name)
        return nullptr;
    object *record = named(x, name);
    if (!param_object_is(record) || reinterpret_cast<param_object *>(record)->bogus)
        return nullptr;
    return record;
}

object *object_parameter_get_param_object(object *patcher, symbol *name) {
    param_hub *x = checked(parameter_get_hub_for_patcher(patcher, 0));
    if (!x || !name || !x->cur || !x->cur->list)
        return nullptr;
    for (object *o : items_of(x->cur->list)) {
        // A stale record stands for an object that went: its callers
        // would reach no owner through it.
        if (as_record(o)->longname == name && !as_record(o)->bogus)
            return o;
    }
    return nullptr;
}

} // extern "C"
