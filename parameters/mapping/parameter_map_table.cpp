/*
** parameters/mapping/parameter_map_table.cpp
** The mapping table of a top-level patcher: its life in the patcher's
** extension, the list of every live table that events are delivered to,
** and the direct edits that keep its index true (one mapping per type and
** parameter, each source dictionary naming the records it drives).
*/
#include "parameters/mapping/parameter_map_record.h"
#include "parameters/mapping/mapping_facts_stamp.h"

#include "parameters/hub/parameter_hub.h"
#include "patcher/patchers/patcher_object.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <vector>

namespace qor::mapping {

namespace {

qorclass *g_table_class = nullptr;

// Every live table. Delivery holds the lock through the whole walk, so a
// table is never freed under an event; the lock is recursive, since what
// an event sets may make or free a table on the same thread.
std::recursive_mutex g_maps_lock;
// Made by the first table and deleted with the last. A slot may be null, so every walk has to test
// it.
std::vector<parameter_map *> *g_maps = nullptr;

void maps_add(parameter_map *x) {
    std::lock_guard<std::recursive_mutex> hold(g_maps_lock);
    if (!g_maps)
        g_maps = new std::vector<parameter_map *>();
    g_maps->push_back(x);
}

// Waits for the list's lock, so a walk on another thread finishes before the table goes. A table
// that was never listed, such as one table_new gave up on, changes nothing.
void maps_remove(parameter_map *x) {
    std::lock_guard<std::recursive_mutex> hold(g_maps_lock);
    if (!g_maps)
        return;
    auto it = std::find(g_maps->begin(), g_maps->end(), x);
    if (it != g_maps->end())
        *it = nullptr; // a walk under way skips it; compacted below
    if (std::all_of(g_maps->begin(), g_maps->end(), [](auto *t) { return !t; }) ||
        g_maps->size() > 64) {
        g_maps->erase(std::remove(g_maps->begin(), g_maps->end(), nullptr), g_maps->end());
    }
    // Because the list itself can vanish here during a walk on the same thread, each_table tests
    // the pointer again at every step.
    if (g_maps->empty()) {
        delete g_maps;
        g_maps = nullptr;
    }
}

thread_local int t_walks = 0;

// Attachments decided under the write lock, made after it.
struct PendingAttach {
    parameter_map *table;
    symbol *dstname;
    // True attaches the table to the parameter's record, false detaches it.
    bool attach;
};
// One queue per thread: the thread that edits under the write lock is the one that later calls
// write_unlock, so entries never mix with another thread's edits.
thread_local std::vector<PendingAttach> t_pending;


// Declared early because create_direct calls it before its definition.
void prune(parameter_map *x, symbol *srctype, symbol *srcname);

// Null for a null dictionary, a null key or a missing entry, which lets look-ups be nested without
// a test at each level.
dictionary *dict_value(dictionary *d, symbol *key) {
    object *o = nullptr;
    if (!d || !key || dictionary_getdictionary(d, key, &o) != QERR_NONE || !o)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// The new dictionary is entered in its parent before it is returned, so callers use it but do not
// free it.
dictionary *new_dict(dictionary *in, symbol *key) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    if (dictionary_appenddictionary(in, key, &d->d_ob) != QERR_NONE)
        return nullptr;
    return d;
}

// Records are raw memory stored in an object atom, so the pointer may be cast back but must never
// be sent a message.
parameter_mapinfo *record_value(dictionary *d, symbol *key) {
    atom a;
    if (!d || !key || dictionary_getatom(d, key, &a) != QERR_NONE || a.a_type != ATOM_OBJ)
        return nullptr;
    return reinterpret_cast<parameter_mapinfo *>(a.a_w.w_obj);
}

qerr store_record(dictionary *d, symbol *key, parameter_mapinfo *r, qlong flags) {
    atom a;
    atom_setobj(&a, r);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

// A type dictionary's entry: its record onto the list.
qlong append_record(dictionary_entry *entry, void *list) {
    atom a;
    dictionary_entry_getvalue(entry, &a);
    // The "##sources##" entry sits among the parameter names but holds a dictionary, not a record,
    // so it must not reach the list.
    if (dictionary_entry_getkey(entry) != syms().sources && a.a_type == ATOM_OBJ && a.a_w.w_obj)
        linklist_append(static_cast<linklist *>(list), a.a_w.w_obj);
    return 0;
}

// Whether any type maps the parameter; lock held.
bool mapped_anywhere(parameter_map *x, symbol *dstname) {
    // A parameter mapped by both "midi" and "key" needs just one attachment; this test tells the
    // first mapping from a further one, and the last removal from an earlier one.
    for (qlong i = 0, n = type_count(); i < n; i++)
        if (stored(x, type_at(i), dstname))
            return true;
    return false;
}

// Also runs on a half-built table from table_new, hence the tests. Leaving the list comes before
// the dictionary and lock are freed, so no event can still be reading them.
void table_free(parameter_map *x) {
    free_window(x);
    maps_remove(x);
    if (object *registry = registry_object())
        object_detach_byptr(x, registry);
    feedback_free(x);
    if (x->table)
        object_free(x->table);
    if (x->lock)
        systhread_rwlock_free(x->lock);
    if (x->refresh)
        qelem_free(x->refresh);
}

} // namespace

void notices_addmethods(qorclass *c);
void mode_addmethods(qorclass *c);

// Called from both parameter_map_init and table_new, so the later calls return at once.
void table_initclass() {
    if (g_table_class)
        return;
    qorclass *c = class_new("_parameter_map", nullptr, qor::as_method(table_free),
                            sizeof(parameter_map), nullptr, 0);
    class_obexoffset_set(c, offsetof(parameter_map, obex));
    notices_addmethods(c);
    mode_addmethods(c);
    class_register(gensym("nobox"), c);
    g_table_class = c;
}

void qfn_refresh(parameter_map *x);

parameter_map *table_new(object *patcher) {
    table_initclass();
    auto *x = static_cast<parameter_map *>(object_alloc(g_table_class));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->table = dictionary_new();
    if (x->table)
        dictionary_readonly(x->table, 1);
    x->refresh = qelem_new(x, reinterpret_cast<qelemfn>(qfn_refresh));
    systhread_rwlock_new(&x->lock, SYSTHREAD_RWLOCK_LIGHT);
    x->outgoing = hashtab_new(0);
    // If one part is missing the whole table is freed, so the rest of the code can rely on these
    // four fields.
    if (!x->table || !x->lock || !x->refresh || !x->outgoing) {
        object_free(x);
        return nullptr;
    }
    // Listed only once complete, since an event may reach the table as soon as the list's lock is
    // released.
    maps_add(x);
    // table_notify accepts source events only from this sender.
    if (object *registry = registry_object())
        object_attach_byptr_register(x, registry, gensym("nobox"));
    return x;
}

void each_table(void (*fn)(parameter_map *, void *), void *data) {
    std::lock_guard<std::recursive_mutex> hold(g_maps_lock);
    t_walks++;
    // Tables made during the walk are not visited; freed ones are skipped.
    const size_t n = g_maps ? g_maps->size() : 0;
    // The size is read again at each step because fn may free tables and so shrink or delete the
    // list, while the count taken beforehand keeps new tables out.
    for (size_t i = 0; i < n && g_maps && i < g_maps->size(); i++)
        if (parameter_map *x = (*g_maps)[i])
            fn(x, data);
    t_walks--;
}

parameter_mapinfo *stored(parameter_map *x, symbol *srctype, symbol *dstname) {
    return record_value(dict_value(x->table, srctype), dstname);
}

// Tries the last control used, then the index, then the full path through the table. It never
// writes the cache, because events come here holding only the read lock.
dictionary *source_dict(parameter_map *x, symbol *srctype, symbol *srcname) {
    if (x->cache_srctype == srctype && x->cache_srcname == srcname && x->cache_srcdict)
        return x->cache_srcdict;
    // The index is packed from the front, so the first null type ends the search. Once the type is
    // found its answer is final, even when that is null for an unmapped control.
    for (size_t i = 0; i < std::size(x->index_types) && x->index_types[i]; i++)
        if (x->index_types[i] == srctype)
            return dict_value(x->index_sources[i], srcname);
    // Reached for a type the index lacks, for instance a ninth one, since the index has eight
    // slots.
    return dict_value(dict_value(dict_value(x->table, srctype), syms().sources), srcname);
}

// Needed after every change that can add or delete a "##sources##" dictionary, or the index would
// keep a pointer to a freed one.
void reindex(parameter_map *x) {
    size_t n = 0;
    for (qlong i = 0, count = dictionary_getentrycount(x->table);
         i < count && n < std::size(x->index_types); i++) {
        symbol *type = dictionary_getorderedkey(x->table, i);
        if (dictionary *sources = dict_value(dict_value(x->table, type), syms().sources)) {
            x->index_types[n] = type;
            x->index_sources[n++] = sources;
        }
    }
    // With two mapped types, slots 0 and 1 are filled and 2 to 7 become null, which ends the scan
    // in source_dict.
    for (size_t i = n; i < std::size(x->index_types); i++)
        x->index_types[i] = nullptr, x->index_sources[i] = nullptr;
}

void request_refresh(parameter_map *x) {
    if (x && x->refresh)
        qelem_set(x->refresh);
}

object *param_record(parameter_map *x, symbol *dstname) {
    return x->patcher && dstname ? object_parameter_get_param_object(x->patcher, dstname) : nullptr;
}

// On success the table owns the record and the caller must not free it. Without take_lock the
// caller already holds the write lock and must finish with write_unlock, which carries out the
// queued attachments.
qerr create_direct(parameter_map *x, parameter_mapinfo *record, bool take_lock) {
    if (!x || !record || !record->srctype || !record->srcname || !record->dstname)
        return -1;
    if (take_lock)
        systhread_rwlock_wrlock(x->lock);
    qerr err = -1;
    if (source_of(record->srctype)) {
        const auto &k = syms();
        // A replaced mapping's type keeps its place in the table.
        dictionary *type = dict_value(x->table, record->srctype);
        parameter_mapinfo *old = record_value(type, record->dstname);
        symbol *old_srcname = old ? old->srcname : nullptr;
        // The new record serves only as the key to the old mapping. Nothing is pruned yet, so the
        // type's entry survives until the new mapping is in.
        if (old)
            delete_direct(x, record, false, false);
        // Asked after the old mapping is gone. Replacing a parameter's only mapping therefore
        // queues a detach and then an attach, and as they run in that order the table ends up
        // attached.
        const bool attach = !mapped_anywhere(x, record->dstname);
        type = dict_value(x->table, record->srctype);
        if (!type)
            type = new_dict(x->table, record->srctype);
        dictionary *sources = type ? dict_value(type, k.sources) : nullptr;
        if (type && !sources)
            sources = new_dict(type, k.sources);
        dictionary *src = sources ? dict_value(sources, record->srcname) : nullptr;
        if (sources && !src)
            src = new_dict(sources, record->srcname);
        // One record, two entries: the source dictionary merely refers to it, while the type
        // dictionary owns it and frees it on deletion.
        if (src && store_record(src, record->dstname, record, DICTIONARY_ENTRY_REFERENCE) == 0 &&
            store_record(type, record->dstname, record, DICTIONARY_ENTRY_RAWMEMORY) == 0) {
            request_refresh(x);
            // The new control becomes the cached one, so its next event skips the search.
            x->cache_srctype = record->srctype;
            x->cache_srcname = record->srcname;
            x->cache_srcdict = src;
            if (attach)
                t_pending.push_back({x, record->dstname, true});
            err = 0;
        }
        // Moving a parameter from one control to another leaves the old control's dictionary
        // possibly empty. Pruning waits until now because "##sources##" then holds the new
        // control, and the type entry is not dropped.
        if (old_srcname && old_srcname != record->srcname)
            prune(x, record->srctype, old_srcname);
        reindex(x);
    }
    if (take_lock)
        write_unlock(x);
    return err;
}

namespace {

// Drops an emptied source dictionary and, when "##sources##" is then
// empty, the whole type entry.
void prune(parameter_map *x, symbol *srctype, symbol *srcname) {
    dictionary *type = dict_value(x->table, srctype);
    dictionary *sources = dict_value(type, syms().sources);
    dictionary *src = dict_value(sources, srcname);
    if (!src || dictionary_getentrycount(src) != 0)
        return;
    // The cache must let go before the deletion, or source_dict would hand out a freed dictionary.
    if (x->cache_srcdict == src)
        x->cache_srcdict = nullptr, x->cache_srcname = x->cache_srctype = nullptr;
    dictionary_deleteentry(sources, srcname);
    // The index still points at what is deleted here, so callers run reindex afterwards.
    if (dictionary_getentrycount(sources) == 0)
        dictionary_deleteentry(x->table, srctype);
}

} // namespace

qerr delete_direct(parameter_map *x, const parameter_mapinfo *record, bool take_lock) {
    return delete_direct(x, record, take_lock, true);
}

// Only the type and parameter name of the given record are used; the control comes from the stored
// one. Answers -1 when there is no such mapping.
qerr delete_direct(parameter_map *x, const parameter_mapinfo *record, bool take_lock,
                   bool prune_emptied) {
    if (!x || !record || !record->srctype || !record->dstname)
        return -1;
    if (take_lock)
        systhread_rwlock_wrlock(x->lock);
    const auto &k = syms();
    qerr err = -1;
    dictionary *type = dict_value(x->table, record->srctype);
    parameter_mapinfo *old = record_value(type, record->dstname);
    if (old) {
        // Copied first because deleting the type's entry frees the stored record, which may be the
        // very record the caller passed, as in a rename.
        symbol *srcname = old->srcname, *dstname = old->dstname;
        symbol *srctype = record->srctype;
        if (dictionary_deleteentry(type, dstname) != QERR_NONE)
            cpost("parameter_map: error deleting MEMORY %s -> %s (%s)\n", srcname->name,
                  dstname->name, srctype->name);
        dictionary *sources = dict_value(type, k.sources);
        dictionary *src = dict_value(sources, srcname);
        if (!src || dictionary_deleteentry(src, dstname) != QERR_NONE) {
            cpost("parameter_map: error deleting REF %s -> %s (%s)\n", srcname->name,
                  dstname->name, srctype->name);
        } else {
            if (prune_emptied)
                prune(x, srctype, srcname);
            // Asked after the removal, so it is false only when this was the parameter's last
            // mapping in any type.
            if (!mapped_anywhere(x, dstname))
                t_pending.push_back({x, dstname, false});
            err = 0;
        }
        // Compares the control's name alone, so another type's cached control of the same name is
        // dropped too; that costs one longer look-up.
        if (x->cache_srcname == srcname)
            x->cache_srcdict = nullptr, x->cache_srcname = x->cache_srctype = nullptr;
        reindex(x);
    }
    if (take_lock)
        write_unlock(x);
    return err;
}

void write_unlock(parameter_map *x) {
    systhread_rwlock_wrunlock(x->lock);
    facts_changed();
    std::vector<PendingAttach> pending;
    // Emptying the thread's queue before acting on it means an edit set off by an attachment
    // starts with a queue of its own and cannot repeat these entries.
    pending.swap(t_pending);
    for (const PendingAttach &p : pending) {
        object *param = param_record(p.table, p.dstname);
        // A parameter that no longer has a record leaves nothing to attach to or detach from.
        if (!param)
            continue;
        if (p.attach)
            object_attach_byptr_register(p.table, param, gensym("nobox"));
        else
            object_detach_byptr(p.table, param);
    }
}

// Queues a detach for each mapped name before the records go; write_unlock carries them out. A
// parameter mapped by two types is queued twice.
void clear_table(parameter_map *x) {
    for (qlong i = 0, n = dictionary_getentrycount(x->table); i < n; i++) {
        dictionary *td = dict_value(x->table, dictionary_getorderedkey(x->table, i));
        qlong count = 0;
        symbol **keys = nullptr;
        if (!td || dictionary_getkeys_ordered(td, &count, &keys) != QERR_NONE)
            continue;
        for (qlong j = 0; j < count; j++)
            if (keys[j] != syms().sources)
                t_pending.push_back({x, keys[j], false});
        dictionary_freekeys(td, count, keys);
    }
    dictionary_clear(x->table);
    dictionary_readonly(x->table, 1);
    x->cache_srcdict = nullptr;
    x->cache_srcname = x->cache_srctype = nullptr;
    reindex(x);
}


} // namespace qor::mapping

using namespace qor::mapping;

extern "C" {

void parameter_map_init(void) {
    syms();
    table_initclass();
    registry_init();
    mapobj_initclass();
    window_initclass();
}

// Tables belong to the top-level patcher, so a subpatcher at any depth finds the same one. Null
// means there is no top patcher, no table when create is 0, or a failure to make or store one.
parameter_map *parameter_map_frompatcher(object *patcher, qlong create) {
    object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    if (!top)
        return nullptr;
    void *found = nullptr;
    if (object_obex_lookup(top, syms().tables, &found) == QERR_NONE && found)
        return static_cast<parameter_map *>(found);
    if (!create)
        return nullptr;
    parameter_map *x = table_new(top);
    if (x && object_obex_store(top, syms().tables, x) != QERR_NONE) {
        // A table that could not be stored would never be found again, so it is freed at once.
        object_free(x);
        x = nullptr;
    }
    return x;
}

void parameter_map_initpatcher(object *patcher) { parameter_map_frompatcher(patcher, 1); }

qlong parameter_map_ismapped(object *patcher, symbol *srctype, symbol *name) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    if (!x || !srctype || !name)
        return 0;
    systhread_rwlock_rdlock(x->lock);
    const bool found = stored(x, srctype, name) != nullptr;
    systhread_rwlock_rdunlock(x->lock);
    return found ? 1 : 0;
}

// Counts the parameters mapped by the type, not its controls.
qlong parameter_map_mapcount_forsource(object *patcher, symbol *srctype) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    if (!x || !srctype)
        return 0;
    systhread_rwlock_rdlock(x->lock);
    dictionary *type = nullptr;
    object *o = nullptr;
    if (dictionary_getdictionary(x->table, srctype, &o) == QERR_NONE && o)
        type = reinterpret_cast<dictionary *>(o);
    // Three mappings make four entries, since "##sources##" is one of them; the step below brings
    // the count back to three.
    qlong n = type ? dictionary_getentrycount(type) : 0;
    if (type && dictionary_hasentry(type, syms().sources))
        n--;
    systhread_rwlock_rdunlock(x->lock);
    return n;
}

// The caller frees the list but not the records in it, which stay the table's and may be read only
// while its lock is held. Null stands for no mappings.
linklist *parameter_map_getmaps(parameter_map *x, symbol *srctype) {
    if (!x || !srctype)
        return nullptr;
    linklist *list = linklist_new();
    linklist_flags(list, 1);
    systhread_rwlock_rdlock(x->lock);
    for (qlong i = 0, n = dictionary_getentrycount(x->table); i < n; i++) {
        symbol *type = dictionary_getorderedkey(x->table, i);
        // The symbol "all" takes every type, in the table's order; any other takes just its own.
        if (srctype != syms().all && srctype != type)
            continue;
        // One walk of the entries in order: an ordered key by index walks
        // from the start each time.
        dictionary_funall(dict_value(x->table, type), append_record, list);
    }
    systhread_rwlock_rdunlock(x->lock);
    if (linklist_getsize(list) == 0) {
        object_free(list);
        return nullptr;
    }
    return list;
}

} // extern "C"
