/*
** parameters/parameter_map.cpp
** The mapping table of a top-level patcher, kept in its extension under
** "##parameter_maps##" as a dictionary from source type to a dictionary
** from parameter name to the mapping without names: the form documents
** store, so the table writes and reads itself by copying.
*/
#include "parameters/parameter_map.h"
#include "parameters/parameter_hub.h"

#include "qor/patcher.h"

#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Adds, removes, replaces, saves and reloads parameter mappings in nested dictionaries. A change
// first reads the mapping's names with names_of, finds the table with table_of, then goes through
// put or take. Source type and parameter name together form the key, so a parameter has at most
// one mapping for each source type, and a second one replaces the first. The table holds clones,
// so a caller's dictionary is not altered or kept.
symbol *table_key() { return gensym("##parameter_maps##"); }

// Goes up to the top patcher first, so a subpatcher and its parent share one table. Without make,
// a patcher that has no table gives null and is left as it was.
dictionary *table_of(object *patcher, bool make) {
    object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    if (!top)
        return nullptr;
    void *found = nullptr;
    if (object_obex_lookup(top, table_key(), &found) == QERR_NONE && found)
        return static_cast<dictionary *>(found);
    if (!make)
        return nullptr;
    dictionary *d = dictionary_new();
    // A dictionary that could not be stored has no owner, so it is freed here and the caller gets
    // null.
    if (d && object_obex_store(top, table_key(), d) != QERR_NONE) {
        object_free(d);
        d = nullptr;
    }
    return d;
}

struct MappingNames {
    symbol *srctype = nullptr, *srcname = nullptr, *dstname = nullptr;
};

// The source type and parameter name must not be empty, since they become keys; the source name
// need only be present. On false, n may be partly filled and must not be used.
bool names_of(dictionary *m, MappingNames &n) {
    return m && dictionary_getsym(m, gensym("srctype"), &n.srctype) == QERR_NONE && n.srctype &&
           n.srctype->name[0] && dictionary_getsym(m, gensym("srcname"), &n.srcname) == QERR_NONE &&
           n.srcname && dictionary_getsym(m, gensym("dstname"), &n.dstname) == QERR_NONE &&
           n.dstname && n.dstname->name[0];
}

dictionary *type_of(dictionary *table, symbol *srctype, bool make) {
    object *t = nullptr;
    if (dictionary_getdictionary(table, srctype, &t) == QERR_NONE && t)
        return reinterpret_cast<dictionary *>(t);
    if (!make)
        return nullptr;
    dictionary *d = dictionary_new();
    if (d)
        dictionary_appenddictionary(table, srctype, &d->d_ob);
    return d;
}

// The mapping without the names that its place in the table gives.
qerr put(dictionary *table, const MappingNames &n, dictionary *m) {
    // Both the type dictionary and the clone are obtained before the old entry is deleted, so
    // running out of memory leaves the earlier mapping in place.
    dictionary *type = type_of(table, n.srctype, true);
    dictionary *entry = dictionary_clone(m);
    if (!type || !entry) {
        if (entry)
            object_free(entry);
        return QERR_OUTOFMEM;
    }
    // The source name stays, because no key carries it: srctype "key", srcname "a", dstname "gain"
    // ends up as key, then gain, holding only srcname "a" and whatever else the mapping had.
    dictionary_deleteentry(entry, gensym("srctype"));
    dictionary_deleteentry(entry, gensym("dstname"));
    dictionary_deleteentry(type, n.dstname);
    return dictionary_appenddictionary(type, n.dstname, &entry->d_ob);
}

qerr take(dictionary *table, const MappingNames &n) {
    dictionary *type = table ? type_of(table, n.srctype, false) : nullptr;
    if (!type || !dictionary_hasentry(type, n.dstname))
        return QERR_GENERIC;
    dictionary_deleteentry(type, n.dstname);
    // Dropping an emptied type keeps the table's entry count at zero when its last mapping goes,
    // which parameter_map_appendtodictionary relies on to write nothing.
    if (dictionary_getentrycount(type) == 0)
        dictionary_deleteentry(table, n.srctype);
    return QERR_NONE;
}

} // namespace

extern "C" {

qerr parameter_map_docreate_direct(object *patcher, dictionary *mapping) {
    MappingNames n;
    if (!names_of(mapping, n))
        return QERR_GENERIC;
    dictionary *table = table_of(patcher, true);
    return table ? put(table, n, mapping) : qerr(QERR_GENERIC);
}

qerr parameter_map_dodelete_direct(object *patcher, dictionary *mapping) {
    MappingNames n;
    if (!names_of(mapping, n))
        return QERR_GENERIC;
    return take(table_of(patcher, false), n);
}

qerr parameter_map_doupdate_direct(object *patcher, dictionary *oldmapping,
                                   dictionary *newmapping) {
    MappingNames o, n;
    dictionary *table = table_of(patcher, false);
    // The names are checked before parameter_map_ismapped uses them. An old mapping that is not in
    // the table makes the update fail with nothing changed.
    if (!names_of(oldmapping, o) || !names_of(newmapping, n) || !table ||
        !parameter_map_ismapped(patcher, o.srctype, o.dstname))
        return QERR_GENERIC;
    // The old entry goes first because the new one may sit under another type or name. If that
    // empties the type dictionary, put makes it afresh.
    take(table, o);
    return put(table, n, newmapping);
}

qerr parameter_map_appendtodictionary(object *patcher, dictionary *d) {
    if (!d)
        return QERR_BADARG;
    // Only the top patcher writes the table; a subpatcher adds nothing and still reports success.
    dictionary *table = jpatcher_get_toppatcher(patcher) == patcher ? table_of(patcher, false)
                                                                    : nullptr;
    if (!table || dictionary_getentrycount(table) == 0)
        return QERR_NONE;
    dictionary *copy = dictionary_clone(table);
    return copy ? dictionary_appenddictionary(d, gensym("parameter_map"), &copy->d_ob)
                : qerr(QERR_OUTOFMEM);
}

// Loads saved mappings in place of the current ones. A document without "parameter_map" leaves the
// table untouched and counts as success.
qerr parameter_map_fromdictionary_direct(object *patcher, dictionary *d, qlong only_existing) {
    object *state = nullptr;
    if (!d || dictionary_getdictionary(d, gensym("parameter_map"), &state) != QERR_NONE || !state)
        return QERR_NONE;
    dictionary *table = table_of(patcher, true);
    if (!table)
        return QERR_GENERIC;
    auto *incoming = reinterpret_cast<dictionary *>(state);
    dictionary_clear(table);
    qlong ntypes = 0;
    symbol **types = nullptr;
    if (dictionary_getkeys_ordered(incoming, &ntypes, &types) != QERR_NONE)
        return QERR_NONE;
    for (qlong t = 0; t < ntypes; t++) {
        object *typed = nullptr;
        qlong nnames = 0;
        symbol **names = nullptr;
        if (dictionary_getdictionary(incoming, types[t], &typed) != QERR_NONE || !typed ||
            dictionary_getkeys_ordered(reinterpret_cast<dictionary *>(typed), &nnames, &names) !=
                QERR_NONE)
            continue;
        auto *td = reinterpret_cast<dictionary *>(typed);
        for (qlong k = 0; k < nnames; k++) {
            object *m = nullptr;
            if (dictionary_getdictionary(td, names[k], &m) != QERR_NONE || !m)
                continue;
            // With only_existing set, mappings whose parameter is not found in this patcher are
            // left out.
            if (only_existing && !object_parameter_get_param_object(patcher, names[k]))
                continue;
            // Type and name come from the keys, as the saved form does not repeat them. The source
            // name can be null, since put addresses by the other two and the clone keeps its own.
            MappingNames n{types[t], nullptr, names[k]};
            put(table, n, reinterpret_cast<dictionary *>(m));
        }
        dictionary_freekeys(td, nnames, names);
    }
    dictionary_freekeys(incoming, ntypes, types);
    return QERR_NONE;
}

qlong parameter_map_ismapped(object *patcher, symbol *srctype, symbol *name) {
    dictionary *table = table_of(patcher, false);
    dictionary *type = table && srctype ? type_of(table, srctype, false) : nullptr;
    return type && name && dictionary_hasentry(type, name) ? 1 : 0;
}

} // extern "C"
