/*
** parameters/mapping/parameter_map.cpp
** The mapping table of a top-level patcher, kept in its extension under
** "##parameter_maps##" as a dictionary from source type to a dictionary
** from parameter name to the mapping without names: the form documents
** store, so the table writes and reads itself by copying.
*/
#include "parameters/mapping/parameter_map.h"
#include "parameters/hub/parameter_hub.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Keeps the mapping table as nested dictionaries attached to the top-level patcher, so a call made
// on a subpatcher reaches the same table. The direct operations read the names from a mapping
// dictionary, then store or remove its shortened form through put and take. Saving clones the
// whole table, and loading refills it entry by entry through the same put. The mapping mode sits
// beside the table under its own key and is announced to the views when it is set. Deleting by
// name rebuilds the full mapping and goes through the controller when there is one.
symbol *table_key() { return gensym("##parameter_maps##"); }

// Without make, a null result means no top-level patcher or no table yet. The table belongs to the
// patcher's extension, so callers must not free it.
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
    // If the store fails nothing else holds the new dictionary, so it is freed here and the caller
    // sees null.
    if (d && object_obex_store(top, table_key(), d) != QERR_NONE) {
        object_free(d);
        d = nullptr;
    }
    return d;
}

struct MappingNames {
    symbol *srctype = nullptr, *srcname = nullptr, *dstname = nullptr;
};

// All three names must be present. The type and the parameter must also be non-empty because they
// become keys of the table; the source name is plain content and may be empty text.
bool names_of(dictionary *m, MappingNames &n) {
    return m && dictionary_getsym(m, gensym("srctype"), &n.srctype) == QERR_NONE && n.srctype &&
           n.srctype->name[0] && dictionary_getsym(m, gensym("srcname"), &n.srcname) == QERR_NONE &&
           n.srcname && dictionary_getsym(m, gensym("dstname"), &n.dstname) == QERR_NONE &&
           n.dstname && n.dstname->name[0];
}

// The result is owned by the table. With make, an empty dictionary is added for a type seen for
// the first time.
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
    // For example, srctype "midi", srcname "a", dstname "Cutoff" and min 0 end up under "midi",
    // then "Cutoff", as srcname and min alone. The caller's dictionary keeps its names because the
    // clone is what gets trimmed.
    dictionary *type = type_of(table, n.srctype, true);
    dictionary *entry = dictionary_clone(m);
    if (!type || !entry) {
        if (entry)
            object_free(entry);
        return QERR_OUTOFMEM;
    }
    dictionary_deleteentry(entry, gensym("srctype"));
    dictionary_deleteentry(entry, gensym("dstname"));
    // Removing the entry first makes this a replacement: a parameter has at most one mapping of a
    // type.
    dictionary_deleteentry(type, n.dstname);
    return dictionary_appenddictionary(type, n.dstname, &entry->d_ob);
}

qerr take(dictionary *table, const MappingNames &n) {
    dictionary *type = table ? type_of(table, n.srctype, false) : nullptr;
    if (!type || !dictionary_hasentry(type, n.dstname))
        return QERR_GENERIC;
    dictionary_deleteentry(type, n.dstname);
    // A type goes with its last mapping, so an emptied table counts zero entries and
    // appendtodictionary writes nothing for it.
    if (dictionary_getentrycount(type) == 0)
        dictionary_deleteentry(table, n.srctype);
    return QERR_NONE;
}

symbol *mode_key() { return gensym("##parameter_mapping_mode##"); }

// The types a mapping can come from, with the colour the views show
// their mapping mode in; until the sources register themselves.
struct SourceType {
    const char *name;
    jrgb colour;
};
constexpr SourceType k_types[] = {
    {"midi", {0.0, 0.53, 0.86}},
    {"key", {0.93, 0.6, 0.0}},
};
constexpr jrgb k_off_colour = {1.0, 0.0, 0.0};

// Symbols are interned, so comparing pointers compares names. Null and the empty symbol match no
// type, which is how mode off is recognised.
const SourceType *source_type(symbol *srctype) {
    for (const SourceType &t : k_types)
        if (srctype && srctype == gensym(t.name))
            return &t;
    return nullptr;
}

struct ModeNotice {
    qlong on;
    symbol *srctype;
    jrgb colour;
};

// The colour is passed by address inside the notice, which lives on the stack of
// parameter_map_mappingenabled, so a view has to copy it during the call.
void *tell_views(object *patcher, void *arg) {
    auto *notice = static_cast<ModeNotice *>(arg);
    for (object *view = jpatcher_get_firstview(patcher); view;
         view = patcherview_get_nextview(view))
        object_method(view, gensym("mappingenabled"), reinterpret_cast<void *>(notice->on),
                      notice->srctype, &notice->colour);
    return nullptr;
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
    // Everything is checked before the table is touched, so a bad new mapping leaves the old one
    // in place. Taking the old one separately matters when the new one names another parameter or
    // type, since put replaces under the new names alone.
    if (!names_of(oldmapping, o) || !names_of(newmapping, n) || !table ||
        !parameter_map_ismapped(patcher, o.srctype, o.dstname))
        return QERR_GENERIC;
    take(table, o);
    return put(table, n, newmapping);
}

qerr parameter_map_appendtodictionary(object *patcher, dictionary *d) {
    if (!d)
        return QERR_BADARG;
    // A subpatcher gets no table here, although table_of would find its top-level patcher's;
    // otherwise the same mappings would be written once for each nested patcher. Having nothing to
    // write counts as success.
    dictionary *table =
        jpatcher_get_toppatcher(patcher) == patcher ? table_of(patcher, false) : nullptr;
    if (!table || dictionary_getentrycount(table) == 0)
        return QERR_NONE;
    // The receiving dictionary takes over what is appended to it, so it gets a clone and the live
    // table stays with the patcher.
    dictionary *copy = dictionary_clone(table);
    return copy ? dictionary_appenddictionary(d, gensym("parameter_map"), &copy->d_ob)
                : qerr(QERR_OUTOFMEM);
}

qerr parameter_map_fromdictionary_direct(object *patcher, dictionary *d, qlong only_existing) {
    object *state = nullptr;
    // A dictionary without the key is not an error and leaves the present table as it is; one with
    // an empty table form clears it.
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
            // With midi holding "A" and "B" and no box for "B", just "A" is stored. If neither has
            // a box, "midi" does not appear in the table at all, since put makes the type on
            // demand.
            if (only_existing && !object_parameter_get_param_object(patcher, names[k]))
                continue;
            // The type and parameter come from the keys. The source name stays null because put
            // does not read it; it travels inside the cloned entry.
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

qlong parameter_map_ismapping(object *patcher, symbol **srctype, jrgb *colour) {
    object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    symbol *kind = nullptr;
    if (top)
        object_obex_lookupsym(top, mode_key(), &kind);
    // A missing key leaves kind null, so a patcher that never had the mode set reads as off, with
    // the empty symbol and red.
    const SourceType *type = source_type(kind);
    if (srctype)
        *srctype = type ? kind : gensym("");
    if (colour)
        *colour = type ? type->colour : k_off_colour;
    return type ? 1 : 0;
}

qerr parameter_map_mappingenabled(object *patcher, symbol *srctype, qlong on) {
    object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    const SourceType *type = source_type(srctype);
    // Turning on needs a known type and makes the table if there is none. Turning off accepts any
    // type, null included, and makes no table.
    if (!top || (on && !type) || (on && !table_of(top, true)))
        return -1;
    // Off is stored as the empty symbol, which parameter_map_ismapping finds in no source type.
    // The mode is stored before the views are told, so a view that asks during the notice gets the
    // new state.
    object_obex_storesym(top, mode_key(), on ? srctype : gensym(""));
    ModeNotice notice{on ? 1 : 0, srctype ? srctype : gensym(""),
                      on && type ? type->colour : k_off_colour};
    jpatcher_traverse_flags(top, tell_views, &notice, nullptr, 0);
    return QERR_NONE;
}

qerr parameter_map_deletemap_forsource(object *patcher, symbol *srctype, symbol *name) {
    dictionary *table = table_of(patcher, false);
    if (!table)
        return -1;
    dictionary *type = srctype ? type_of(table, srctype, false) : nullptr;
    object *stored = nullptr;
    if (!type || !name || dictionary_getdictionary(type, name, &stored) != QERR_NONE || !stored)
        return QERR_GENERIC;
    // The controller records the whole mapping, names included, so that
    // its undo makes it again.
    dictionary *mapping = dictionary_clone(reinterpret_cast<dictionary *>(stored));
    if (!mapping)
        return QERR_OUTOFMEM;
    // These are the two names put removed; names_of would refuse the mapping without them, both
    // here and when the deletion is replayed.
    dictionary_appendsym(mapping, gensym("srctype"), srctype);
    dictionary_appendsym(mapping, gensym("dstname"), name);
    object *controller = jpatcher_get_controller(jpatcher_get_toppatcher(patcher));
    // Without a controller the mapping is deleted directly and leaves no undo step.
    const qerr err = controller ? jpatchercontroller_mapping_delete(controller, mapping, 1)
                                : parameter_map_dodelete_direct(patcher, mapping);
    object_free(mapping);
    return err;
}

} // extern "C"
