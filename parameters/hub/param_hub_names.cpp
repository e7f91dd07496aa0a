/*
** parameters/hub/param_hub_names.cpp
** The name table and the reverse table of a hub holder. The name table is
** found through the registry, so a record needs no pointer to it; the
** reverse table rides on the hub-name symbol, which every record keeps.
*/
#include "parameters/hub/param_hub_names.h"
#include "parameters/record/param_object.h"

#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The tables keep a fixed number of slots: enough that a device of a few
// thousand parameters still finds a name in a bucket or two, so that
// registration's probes cost the same however many names it holds.
constexpr qlong kSlots = 1031;

// The name table's count of names rides in its extra word, which the
// table leaves to its owner: every store and removal of a name goes
// through this file.
qlong names_held(hashtab *table) { return qlong(reinterpret_cast<intptr_t>(table->t_extra)); }
void names_held_add(hashtab *table, qlong n) {
    table->t_extra = reinterpret_cast<void *>(intptr_t(names_held(table) + n));
}

// Takes a name out of the table, counting it.
void chuck_name(hashtab *table, symbol *longname) {
    if (hashtab_chuckkey(table, longname) == QERR_NONE)
        names_held_add(table, -1);
}

symbol *hash_key() {
    static symbol *s = gensym("_parameter_hash");
    return s;
}

// A stale record has no owner left to free it: whoever drops its name
// frees it.
qlong collect_stale(void *entry, void *data) {
    auto *e = static_cast<hashtab_entry *>(entry);
    auto *record = static_cast<object *>(e->e_value);
    auto *stale = static_cast<std::vector<object *> *>(data);
    if (param_object_is(record) && !reinterpret_cast<param_object *>(record)->owner &&
        std::find(stale->begin(), stale->end(), record) == stale->end())
        stale->push_back(record);
    return 0;
}

} // namespace

extern "C" {

symbol *param_object_patcher_to_hashtab_name(object *patcher) {
    if (!patcher)
        return gensym("");
    char text[64];
    std::snprintf(text, sizeof text, "__parameter_%p", static_cast<void *>(patcher));
    return gensym(text);
}

symbol *param_names_namespace(void) {
    static symbol *s = gensym("\"parameter\"");
    return s;
}

hashtab *param_names_table(symbol *hubname) {
    if (!hubname || !hubname->name[0])
        return nullptr;
    return static_cast<hashtab *>(object_findregistered(param_names_namespace(), hubname));
}

hashtab *param_names_reverse(symbol *hubname) {
    if (!hubname || !hubname->name[0])
        return nullptr;
    return reinterpret_cast<hashtab *>(hubname->thing);
}

qerr param_names_create(object *holder) {
    symbol *name = param_object_patcher_to_hashtab_name(holder);
    if (!holder)
        return -1;
    hashtab *table = param_names_table(name);
    if (!table) {
        hashtab *made = hashtab_new(kSlots);
        if (!made)
            return -1;
        hashtab_flags(made, HASHTAB_REFERENCE);
        table = static_cast<hashtab *>(object_register(param_names_namespace(), name, made));
        if (!table)
            return -1;
    }
    object_obex_storeflags(holder, hash_key(), table, 2);
    if (!param_names_reverse(name)) {
        hashtab *reverse = hashtab_new(kSlots);
        if (!reverse)
            return -1;
        hashtab_flags(reverse, HASHTAB_DATA);
        name->thing = &reverse->t_ob;
    }
    return 0;
}

void param_names_drop(symbol *name) {
    if (!name || !name->name[0])
        return;
    std::vector<object *> stale;
    hashtab *table = param_names_table(name);
    if (table)
        hashtab_funall(table, collect_stale, &stale);
    if (hashtab *reverse = param_names_reverse(name)) {
        name->thing = nullptr;
        object_free(reverse);
    }
    if (table) {
        hashtab_clear(table);
        table->t_extra = nullptr;
        object_free(table);
    }
    // Freed once their names are gone, so that their free finds no table.
    for (object *record : stale) {
        reinterpret_cast<param_object *>(record)->hubname = gensym("");
        object_free(record);
    }
}

object *param_names_lookup(symbol *hubname, symbol *longname) {
    hashtab *table = param_names_table(hubname);
    void *value = nullptr;
    if (!table || !longname || hashtab_lookup(table, longname, &value) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(value);
}

symbol *param_names_nameof(symbol *hubname, object *record) {
    hashtab *reverse = param_names_reverse(hubname);
    symbol *value = nullptr;
    if (!reverse || !record || hashtab_lookupsym(reverse, record, &value) != QERR_NONE)
        return nullptr;
    return value;
}

qlong param_names_count(symbol *hubname) {
    hashtab *table = param_names_table(hubname);
    if (!table)
        return 0;
    assert(names_held(table) == hashtab_getsize(table));
    return names_held(table);
}

void param_names_bind(symbol *hubname, symbol *longname, object *record) {
    if (hashtab *table = param_names_table(hubname)) {
        void *there = nullptr;
        const bool fresh = hashtab_lookup(table, longname, &there) != QERR_NONE;
        if (hashtab_storeflags(table, longname, record, 2) == QERR_NONE && fresh)
            names_held_add(table, 1);
    }
    if (hashtab *reverse = param_names_reverse(hubname))
        hashtab_storeflags(reverse, record, longname, 2);
}

void param_names_remove(symbol *hubname, symbol *longname) {
    object *holder = param_names_lookup(hubname, longname);
    if (hashtab *table = param_names_table(hubname))
        chuck_name(table, longname);
    if (hashtab *reverse = param_names_reverse(hubname); reverse && holder)
        hashtab_chuckkey(reverse, holder);
}

void param_names_forget(symbol *hubname, object *record) {
    if (!record)
        return;
    symbol *name = param_names_nameof(hubname, record);
    if (name && param_names_lookup(hubname, name) == record)
        if (hashtab *table = param_names_table(hubname))
            chuck_name(table, name);
    if (hashtab *reverse = param_names_reverse(hubname))
        hashtab_chuckkey(reverse, record);
}

} // extern "C"
