/*
** parameters/hub/param_hub_data.cpp
** The hub's two parameter tables: adding a record as it registers,
** pruning stale ones, gathering every record of the owner into the spare
** table, then indexing it and making it current. A gather never touches
** the current table, so queries by index always read a complete one.
*/
#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/record/param_object.h"

#include "qor/attr.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace qor::hub {

namespace {

symbol *sym_remote_hash() {
    static symbol *s = gensym("_remote_hash");
    return s;
}

object *patcher_of(object *o) {
    void *p = nullptr;
    object_obex_lookup(o, gensym("#P"), &p);
    return static_cast<object *>(p);
}

void clear_slots(param_hub_data *d, object *gone) {
    for (qlong i = 0; d->indexed && i < d->count; i++)
        if (d->indexed[i] == gone)
            d->indexed[i] = nullptr;
    for (qlong i = 0; d->remotes && i < d->remote_count; i++)
        if (d->remotes[i] == gone)
            d->remotes[i] = nullptr;
}

// A record leaves the current list: its entries leave the index, which
// stays in step unless another listed record may have the same name.
// Answers whether the index knew the record was not listed at all.
bool forget_listed(param_hub *x, object *gone) {
    param_hub::listed_index *listed = x->listed;
    if (!listed || !index_in_step(x)) {
        list_changed(x);
        return false;
    }
    const auto at = listed->by_record.find(gone);
    if (at == listed->by_record.end())
        return true;
    if (listed->shared_names || listed->shared_records) {
        list_changed(x);
        return false;
    }
    const auto named = listed->by_name.find(at->second);
    if (named != listed->by_name.end() && named->second == gone)
        listed->by_name.erase(named);
    listed->by_record.erase(at);
    return false;
}

// `once`: the list holds the record at most once, so one removal does.
void forget_in(param_hub_data *d, object *gone, bool once = false) {
    if (d->list)
        while (linklist_chuckobject(d->list, gone) == QERR_NONE && !once) {
        }
    if (d->fileref_list && linklist_chuckobject(d->fileref_list, gone) == QERR_NONE) {
        if (param_object_is(gone) && d->filerefs)
            hashtab_chuckkey(d->filerefs, as_record(gone)->longname);
        d->fileref_count = linklist_getsize(d->fileref_list);
    }
    clear_slots(d, gone);
}

// The records of the owner's own remotes keep their place; others come
// after them in the table's order.
struct RemoteGather {
    object *owner;
    linklist *out;
};

qlong append_foreign(void *item, void *data) {
    auto *g = static_cast<RemoteGather *>(data);
    if (patcher_of(static_cast<object *>(item)) != g->owner)
        linklist_append(g->out, item);
    return 0;
}

void gather_remote(param_hub *x, param_hub_data *d, qlong toplevel) {
    d->remote_count = 0;
    void *found = nullptr;
    hashtab *remotes = x->patcher &&
                               object_obex_lookup(x->patcher, sym_remote_hash(), &found) ==
                                   QERR_NONE
                           ? static_cast<hashtab *>(found)
                           : nullptr;
    linklist *list = linklist_new();
    if (!list)
        return;
    if (toplevel && x->cur && x->cur->remotes) {
        for (qlong i = 0; i < x->cur->remote_count; i++) {
            object *r = x->cur->remotes[i];
            if (r && patcher_of(r) == x->patcher)
                linklist_append(list, r);
        }
        if (remotes) {
            linklist *all = hashtab_tolinklist(remotes, nullptr);
            RemoteGather g{x->patcher, list};
            if (all) {
                linklist_funall(all, append_foreign, &g);
                linklist_chuck(all);
            }
        }
    } else if (remotes) {
        hashtab_tolinklist(remotes, list);
    }
    // The remotes' array in the order of their last index.
    linklist_sort(list, param_hub_remotelist_sort);
    const qlong n = linklist_getsize(list);
    if (n > 0) {
        d->remotes = static_cast<object **>(sysmem_newptrclear(n * qlong(sizeof(object *))));
        if (d->remotes)
            d->remote_count = linklist_makearray(list, reinterpret_cast<void **>(d->remotes), n);
    }
    linklist_chuck(list);
}

void gather_fileref(param_hub_data *d, const std::vector<object *> &items) {
    d->fileref_count = 0;
    hashtab *table = nullptr;
    for (object *o : items) {
        param_object *r = as_record(o);
        if (r->type != PARAM_TYPE_FILE || r->bogus)
            continue;
        if (!table) {
            table = hashtab_new(0);
            if (!table)
                return;
            hashtab_flags(table, HASHTAB_REFERENCE);
        }
        hashtab_store(table, r->longname, r);
    }
    if (!table)
        return;
    d->filerefs = table;
    d->fileref_list = hashtab_tolinklist(table, nullptr);
    d->fileref_count = d->fileref_list ? linklist_getsize(d->fileref_list) : 0;
}

bool directly_in_owner(param_hub *x, param_object *r) {
    return r->owner && patcher_of(r->owner) == x->patcher;
}

void param_hub_gather_automation_state(void *owner, symbol *, short argc, atom *argv);

} // namespace

bool eligible(param_object *r) {
    return r && r->owner && param_type_is_numeric(r->type) && r->bogus == 0 && r->invisible == 0;
}

param_hub_data *spare(param_hub *x) { return x->cur == &x->a ? &x->b : &x->a; }

symbol *hub_name(param_hub *x) {
    if (!x->patcher)
        return gensym("");
    if (!x->hubname)
        x->hubname = param_object_patcher_to_hashtab_name(x->patcher);
    return x->hubname;
}

hashtab *names(param_hub *x) { return x->patcher ? param_names_table(hub_name(x)) : nullptr; }

void attach_data(param_hub *x, param_hub_data *d) {
    if (d->attached)
        return;
    for (object *o : items_of(d->list))
        object_attach_byptr(x, o);
    for (qlong i = 0; d->remotes && i < d->remote_count; i++) {
        object *r = d->remotes[i];
        if (!r)
            continue;
        object_attach_byptr_register(x, r, gensym("nobox"));
        atom a;
        atom_setlong(&a, i);
        object_method_typed(r, gensym("index"), 1, &a, nullptr);
    }
    d->attached = 1;
}

// Freed records and remotes were forgotten as they went (the hub hears
// their "free"), so every item still listed is a live object.
void detach_data(param_hub *x, param_hub_data *d) {
    if (!d->attached)
        return;
    for (object *o : items_of(d->list))
        object_detach_byptr(x, o);
    for (qlong i = 0; d->remotes && i < d->remote_count; i++)
        if (d->remotes[i])
            object_detach_byptr(x, d->remotes[i]);
    d->attached = 0;
}

// The list never frees its records: a record with an owner is the
// owner's, and a stale one goes with the name table.
void free_data(param_hub *x, param_hub_data *d) {
    list_changed(x);
    if (d->list)
        linklist_chuck(d->list);
    d->list = nullptr;
    d->count = d->remote_count = d->fileref_count = -1;
    if (d->indexed)
        sysmem_freeptr(d->indexed);
    if (d->remotes)
        sysmem_freeptr(d->remotes);
    if (d->filerefs)
        object_free(d->filerefs);
    if (d->fileref_list)
        linklist_chuck(d->fileref_list);
    d->indexed = nullptr;
    d->remotes = nullptr;
    d->filerefs = nullptr;
    d->fileref_list = nullptr;
}

bool listed(param_hub *x, object *r) {
    for (param_hub_data *d : {&x->a, &x->b}) {
        if (d == x->cur && index_in_step(x)) {
            if (x->listed->by_record.count(r))
                return true;
            continue;
        }
        if (d->list && linklist_objptr2index(d->list, r) >= 0)
            return true;
    }
    return false;
}

void forget(param_hub *x, object *gone) {
    // The index knows the current list's records: an unlisted one is not
    // looked for there, and a listed one is listed once.
    param_hub_data *cur = x->cur;
    const bool in_step = x->listed && index_in_step(x) && !x->listed->shared_records;
    const bool unlisted = forget_listed(x, gone);
    for (param_hub_data *d : {&x->a, &x->b}) {
        if (d == cur && unlisted)
            continue;
        forget_in(d, gone, d == cur && in_step);
    }
    forget_touched(x, gone);
    if (x->focused == gone)
        x->focused = nullptr;
}

namespace {

// The current list's records by long name, made again from the list when
// it changed since; the first record of a name in list order is kept, as
// a search of the list would find.
param_hub::listed_index &listed_names(param_hub *x, param_hub_data *d, param_object *adding) {
    if (!x->listed)
        x->listed = new param_hub::listed_index();
    // A listed record renamed since is listed under its old name.
    const auto was = x->listed->by_record.find(&adding->ob);
    if (x->listed_data != d || !index_in_step(x) ||
        (was != x->listed->by_record.end() && was->second != adding->longname)) {
        x->listed->by_name.clear();
        x->listed->by_record.clear();
        x->listed->shared_names = false;
        x->listed->shared_records = false;
        for (object *o : items_of(d->list)) {
            if (!x->listed->by_name.emplace(as_record(o)->longname, o).second)
                x->listed->shared_names = true;
            if (!x->listed->by_record.emplace(o, as_record(o)->longname).second)
                x->listed->shared_records = true;
        }
        x->listed_data = d;
        x->listed_edits = x->list_edits;
    }
    return *x->listed;
}

struct OrderAtLeast {
    qlong order;
};

qlong order_at_least(void *item, void *data) {
    return as_record(static_cast<object *>(item))->order >= static_cast<OrderAtLeast *>(data)->order;
}

} // namespace

void add_parameter(param_hub *x, param_object *r) {
    if (!x->cur)
        x->cur = &x->a;
    param_hub_data *d = x->cur;
    if (!d->list && !(d->list = linklist_new()))
        return;
    param_hub::listed_index *listed = &listed_names(x, d, r);
    auto held = listed->by_name.find(r->longname);
    if (held != listed->by_name.end() && as_record(held->second)->longname != r->longname) {
        // Listed under a name it no longer has: the index is made again.
        list_changed(x);
        listed = &listed_names(x, d, r);
        held = listed->by_name.find(r->longname);
    }
    object *found = held != listed->by_name.end() ? held->second : nullptr;
    // A record in place of another takes its slot in the touched arrays; a
    // new one has none until the next gather.
    take_position(x, r, found);
    if (found) {
        const int32_t bogus = as_record(found)->bogus;
        if (found == &r->ob && (bogus == 0 || bogus == 1)) {
            object_attach_byptr(x, r);
            return;
        }
        if (bogus == 0 || bogus == 1)
            object_error(&x->ob,
                         "attempting to replace a non-bogus object in param_hub_add_parameter!");
        linklist_substitute(d->list, found, r);
    } else {
        OrderAtLeast at_least{r->order};
        void *first = nullptr;
        const qlong at = linklist_findfirst(d->list, &first, order_at_least, &at_least);
        if (at < 0 || !first)
            linklist_append(d->list, r);
        else
            linklist_insertindex(d->list, r, at);
    }
    listed->by_name[r->longname] = &r->ob;
    listed->by_record[&r->ob] = r->longname;
    if (found && found != &r->ob)
        listed->by_record.erase(found);
    object_attach_byptr(x, r);
    if (!found || found == &r->ob)
        return;
    for (qlong i = 0; d->indexed && i < d->count; i++)
        if (d->indexed[i] == found) {
            d->indexed[i] = &r->ob;
            r->index = i;
        }
}

// The records the name table still holds in states 2 and 3 are dropped:
// from the list being gathered, the current list and its slots, and the
// tables, and freed, as nothing names them any more.
void prune(param_hub *x, param_hub_data *d) {
    if (!names(x) || !d->list)
        return;
    list_changed(x);
    std::vector<object *> stale;
    for (object *o : items_of(d->list))
        if (param_object_is(o) && (as_record(o)->bogus == 2 || as_record(o)->bogus == 3) &&
            std::find(stale.begin(), stale.end(), o) == stale.end())
            stale.push_back(o);
    symbol *hubname = hub_name(x);
    for (object *o : stale) {
        param_object *r = as_record(o);
        while (linklist_chuckobject(d->list, o) == QERR_NONE) {
        }
        if (x->cur && x->cur->list)
            linklist_chuckobject(x->cur->list, o);
        if (x->cur && x->cur->indexed && r->index >= 0 && r->index < x->cur->count &&
            x->cur->indexed[r->index] == o)
            x->cur->indexed[r->index] = nullptr;
        param_names_remove(hubname, r->longname);
        param_names_forget(hubname, o);
        r->hubname = gensym("");
        object_free(o);
    }
}

// The list comes from the name table when there is one (the stale records
// it still holds pruned), else the spare table keeps the list it has.
void gather(param_hub *x, qlong toplevel) {
    param_hub_data *d = spare(x);
    if (hashtab *table = names(x)) {
        if (d->list)
            linklist_chuck(d->list);
        d->list = hashtab_tolinklist(table, nullptr);
        if (!d->list)
            d->list = linklist_new();
        prune(x, d);
    }
    if (d->list)
        linklist_sort(d->list, param_hub_param_sort_byorder);
    const std::vector<object *> items = items_of(d->list);
    const qlong n = qlong(items.size());
    qlong count = 0;
    for (qlong i = 0; i < n; i++) {
        param_object *r = as_record(items[size_t(i)]);
        if (!eligible(r))
            continue;
        if (toplevel && r->index == -1 && directly_in_owner(x, r))
            continue;
        count++;
    }
    d->count = count;
    replace_touched(x, items);
    if (d->remotes) {
        sysmem_freeptr(d->remotes);
        d->remotes = nullptr;
    }
    gather_remote(x, d, toplevel);
    if (d->filerefs)
        object_free(d->filerefs);
    if (d->fileref_list)
        linklist_chuck(d->fileref_list);
    d->filerefs = nullptr;
    d->fileref_list = nullptr;
    gather_fileref(d, items);
}

void swap_data(param_hub *x) {
    param_hub_data *d = spare(x);
    if (d->indexed)
        sysmem_freeptr(d->indexed);
    d->indexed = nullptr;
    if (d->count > 0)
        d->indexed = static_cast<object **>(sysmem_newptrclear(d->count * qlong(sizeof(object *))));
    qlong i = 0;
    const std::vector<object *> items = items_of(d->list);
    for (size_t k = 0; k < items.size() && i < d->count; k++) {
        param_object *r = as_record(items[k]);
        if (eligible(r)) {
            r->index = i;
            if (d->indexed)
                d->indexed[i] = &r->ob;
            i++;
        } else {
            r->index = -1;
        }
    }
    param_hub_data *old = x->cur;
    if (old)
        detach_data(x, old);
    list_changed(x);
    x->cur = d;
    attach_data(x, d);
    if (old && old != d)
        free_data(x, old);
    if (x->plugdevice)
        schedule_automation_state(x);
}

void sort_current(param_hub *x) {
    if (x->cur && x->cur->list)
        linklist_sort(x->cur->list, param_hub_param_sort_byorder);
}

void gather_if_needed(param_hub *x) {
    if (!x->cur || x->cur->count == -1) {
        gather(x, 0);
        swap_data(x);
    }
}

param_object *find_indexed(param_hub *x, symbol *name) {
    param_hub_data *d = x->cur;
    // The name table knows the record holding a name and the record its
    // index: found there, the array is not walked. The walk still answers
    // where the two disagree, so the answers stay those of the array.
    if (name && d && d->indexed)
        if (object *held = param_names_lookup(hub_name(x), name); param_object_is(held)) {
            param_object *r = as_record(held);
            if (r->longname == name && r->index >= 0 && r->index < d->count &&
                d->indexed[r->index] == held)
                return r;
        }
    for (qlong i = 0; name && d && d->indexed && i < d->count; i++)
        if (d->indexed[i] && as_record(d->indexed[i])->longname == name)
            return as_record(d->indexed[i]);
    return nullptr;
}

void schedule_automation_state(param_hub *x) {
    atom a;
    atom_setlong(&a, qlong(x->serial));
    defer_low(x, param_hub_gather_automation_state, nullptr, 1, &a);
}

namespace {

// Each answer is a call out of this system: the host may free the hub or
// the records meanwhile, so the slot is read again from a hub known to
// be alive, never from a pointer held across the call.
void param_hub_gather_automation_state(void *owner, symbol *, short argc, atom *argv) {
    auto *x = static_cast<param_hub *>(owner);
    const uint64_t serial = argc > 0 ? uint64_t(atom_getlong(argv)) : 0;
    if (!alive(x, serial) || !x->cur || x->cur->count <= 0 || !x->cur->indexed[0])
        return;
    object *device = param_object_get_plugdevice(as_record(x->cur->indexed[0]));
    if (!device)
        return;
    for (qlong i = 0; alive(x, serial) && x->cur && i < x->cur->count; i++) {
        if (!x->cur->indexed || !x->cur->indexed[i])
            continue;
        atom in, rv;
        atom_setlong(&in, as_record(x->cur->indexed[i])->index);
        atom_setlong(&rv, 0);
        rv.a_type = ATOM_NONE;
        object_method_typed(device, gensym("getparameterstate"), 1, &in, &rv);
        if (!alive(x, serial) || !x->cur || i >= x->cur->count || !x->cur->indexed ||
            !x->cur->indexed[i])
            return;
        as_record(x->cur->indexed[i])->automation_state =
            rv.a_type == ATOM_LONG ? int32_t(rv.a_w.w_long) : 0;
    }
}

} // namespace

} // namespace qor::hub

using namespace qor::hub;

extern "C" {

qlong param_hub_param_sort_byorder(void *a, void *b) {
    param_object *x = as_record(static_cast<object *>(a));
    param_object *y = as_record(static_cast<object *>(b));
    if (x->order != y->order)
        return x->order < y->order;
    const char *m = x->longname ? x->longname->name : "";
    const char *n = y->longname ? y->longname->name : "";
    return std::strcmp(m, n) <= 0;
}

qlong param_hub_remotelist_sort(void *a, void *b) {
    const auto m = uint64_t(object_attr_getlong(a, gensym("lastindex")));
    const auto n = uint64_t(object_attr_getlong(b, gensym("lastindex")));
    return m <= n;
}

qlong param_hub_get_param_index(object *hub, symbol *name) {
    param_hub *x = checked(hub);
    if (!x || !x->cur || !x->cur->list || !name)
        return -1;
    for (object *o : items_of(x->cur->list)) {
        param_object *r = as_record(o);
        if (r->longname == name)
            return param_type_is_numeric(r->type) && r->index >= 0 ? r->index : -1;
    }
    return -1;
}

void param_hub_getparamarray(object *hub, qlong *count, object ***array) {
    if (!count || !array)
        return;
    *count = 0;
    *array = nullptr;
    param_hub *x = checked(hub);
    if (!x || !x->cur || !x->cur->list)
        return;
    const qlong n = linklist_getsize(x->cur->list);
    if (n <= 0)
        return;
    *array = static_cast<object **>(sysmem_newptrclear(n * qlong(sizeof(object *))));
    if (*array)
        *count = linklist_makearray(x->cur->list, reinterpret_cast<void **>(*array), n);
}

qlong param_hub_hasbogusparameters(object *hub) {
    param_hub *x = checked(hub);
    for (qlong i = 0; x && x->cur && x->cur->indexed && i < x->cur->count; i++) {
        object *o = x->cur->indexed[i];
        if (o && (as_record(o)->bogus == 2 || as_record(o)->bogus == 3))
            return 1;
    }
    return 0;
}

} // extern "C"
