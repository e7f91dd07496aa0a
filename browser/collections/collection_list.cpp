/*
** browser/collections/collection_list.cpp
** Collection lists and their file: {"collections": [<collection>...]},
** the form of "factory_content.json". Full names are made walking the
** list depth first: a member's name is its container's full name, "/"
** and its own; containers pass their name on and are never named.
*/
#include "browser/collections/collection_internal.h"
#include "browser/collections/collections.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "core/classes/class_record.h"

#include <cstdint>

// Keeps an ordered list of collections, converts it to and from one dictionary or file, and finds
// entries by full name. Reading builds each entry with collection_fromdictionary and hands it to
// the list, which owns it from then on and frees it in list_free. Name gathering and name search
// walk the same tree in the same order and join names in the same way, so a name reported by
// collectionlist_getnames can be looked up again with collectionlist_findbyname. Lookups return
// pointers into the list, valid as long as the list lives.
struct _collectionlist {
    object ob;
    std::vector<collection *> *items; // owned
};

namespace qor::collections {
namespace {

qorclass *s_class = nullptr;

void *list_alloc() {
    if (!s_class)
        collection_initclass();
    auto *x = static_cast<collectionlist *>(object_alloc(s_class));
    if (x)
        x->items = new std::vector<collection *>;
    return x;
}

void list_free(collectionlist *x) {
    if (!x->items)
        return;
    // The list owns its collections, so a pointer obtained from getindex or getnamed must not be
    // used after this.
    for (collection *c : *x->items)
        object_free(c);
    delete x->items;
    x->items = nullptr;
}

// Builds names on the way down: a file list "Kicks" inside the container "Drums" is reached with
// the prefix "Drums" and recorded as "Drums/Kicks". At the top the prefix is empty and no slash is
// added. An empty container adds nothing, and equal names are all kept.
void gather_names(collection *c, const std::string &prefix, std::vector<symbol *> &out) {
    const std::string full = prefix.empty() ? std::string(collection_getname(c)->name)
                                            : prefix + "/" + collection_getname(c)->name;
    if (collection_getkind(c) != COLLECTION_KIND_CONTAINER) {
        out.push_back(gensym(full.c_str()));
        return;
    }
    for (collection *member : collection_members(c))
        gather_names(member, full, out);
}

symbol **names_block(const std::vector<symbol *> &names) {
    // One slot more than the names, for the closing null: three names take four pointers, and an
    // empty vector still gives a block holding just the null. The caller frees the block, not the
    // symbols.
    auto **block = static_cast<symbol **>(sysmem_newptr(qlong((names.size() + 1) * sizeof(symbol *))));
    if (!block)
        return nullptr;
    for (size_t i = 0; i < names.size(); i++)
        block[i] = names[i];
    block[names.size()] = nullptr;
    return block;
}

void *getsize_msg(collectionlist *x) {
    // Methods return a pointer-sized value, so integer results travel as a void pointer by way of
    // intptr_t and have to be cast back by the caller.
    return reinterpret_cast<void *>(intptr_t(collectionlist_getsize(x)));
}
void *getindex_msg(collectionlist *x, qlong index) { return collectionlist_getindex(x, index); }
void *getnamed_msg(collectionlist *x, symbol *name) { return collectionlist_getnamed(x, name); }
void *write_msg(collectionlist *x, const char *name, qlong path) {
    // The path arrives as a qlong and is narrowed to the 16-bit form used by the path calls.
    return reinterpret_cast<void *>(intptr_t(collectionlist_write(x, name, int16_t(path))));
}
void *todictionary_msg(collectionlist *x) { return collectionlist_todictionary(x); }
void *getnames_msg(collectionlist *x, qlong *count, symbol ***names) {
    return reinterpret_cast<void *>(intptr_t(collectionlist_getnames(x, count, names)));
}

} // namespace

symbol **names_for(const std::vector<symbol *> &names) { return names_block(names); }

void register_collectionlist_class() {
    qorclass *c = class_new("collectionlist", as_method(list_alloc), as_method(list_free),
                            sizeof(collectionlist), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(getsize_msg), "getsize", 0);
    class_addmethod(c, as_method(getindex_msg), "getindex", ATOM_CANT, 0);
    class_addmethod(c, as_method(getnamed_msg), "getnamed", ATOM_CANT, 0);
    class_addmethod(c, as_method(write_msg), "write", ATOM_CANT, 0);
    class_addmethod(c, as_method(todictionary_msg), "todictionary", 0);
    class_addmethod(c, as_method(getnames_msg), "getnames", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

} // namespace qor::collections

using namespace qor::collections;

extern "C" {

collectionlist *collectionlist_new(void) { return static_cast<collectionlist *>(list_alloc()); }

qlong collectionlist_getsize(collectionlist *x) { return x ? qlong(x->items->size()) : 0; }

collection *collectionlist_getindex(collectionlist *x, qlong index) {
    if (!x || index < 0 || index >= qlong(x->items->size()))
        return nullptr;
    return (*x->items)[size_t(index)];
}

// Takes ownership, so the caller must not free the collection afterwards. Null is ignored, which
// lets collectionlist_fromdictionary pass on the result of a failed conversion unchecked.
void collectionlist_append(collectionlist *x, collection *c) {
    if (x && c)
        x->items->push_back(c);
}

// The result is still owned by the list; clone it if it has to outlive the list.
collection *collectionlist_getnamed(collectionlist *x, symbol *name) {
    collection *found = nullptr;
    return collectionlist_findbyname(x, &found, name) ? found : nullptr;
}

collectionlist *collectionlist_fromdictionary(dictionary *d) {
    qlong n = 0;
    atom *atoms = nullptr;
    // A missing or empty "collections" array gives null, not an empty list.
    if (!d || dictionary_getatoms(d, gensym("collections"), &n, &atoms) != QERR_NONE || n <= 0)
        return nullptr;
    collectionlist *list = collectionlist_new();
    if (!list)
        return nullptr;
    for (qlong i = 0; i < n; i++) {
        // Entries that are not dictionaries are skipped. If none can be used, the list comes back
        // valid but empty, so callers that need content must check its size.
        if (atom_gettype(atoms + i) != ATOM_OBJ || !atom_getobj(atoms + i) ||
            object_classname(atom_getobj(atoms + i)) != gensym("dictionary"))
            continue;
        collectionlist_append(list, collection_fromdictionary(
                                        reinterpret_cast<dictionary *>(atom_getobj(atoms + i))));
    }
    return list;
}

dictionary *collectionlist_todictionary(collectionlist *x) {
    // An empty list has no dictionary form. As a result collectionlist_write fails for it and
    // leaves an existing file as it was.
    if (!x || x->items->empty())
        return nullptr;
    std::vector<atom> atoms(x->items->size());
    for (size_t i = 0; i < atoms.size(); i++)
        atom_setobj(&atoms[i], collection_todictionary((*x->items)[i]));
    dictionary *d = dictionary_new();
    dictionary_appendatoms(d, gensym("collections"), qlong(atoms.size()), atoms.data());
    return d;
}

qerr collectionlist_read(const char *name, int16_t path, collectionlist **list) {
    if (!list)
        return QERR_GENERIC;
    *list = nullptr;
    if (!name || !name[0])
        return QERR_GENERIC;
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != QERR_NONE || !d)
        return QERR_GENERIC;
    *list = collectionlist_fromdictionary(d);
    // The list holds copies of everything it took, so the dictionary can go at once.
    object_free(d);
    return *list ? QERR_NONE : QERR_GENERIC;
}

qerr collectionlist_write(collectionlist *x, const char *name, int16_t path) {
    dictionary *d = collectionlist_todictionary(x);
    if (!d || !name || !name[0]) {
        if (d)
            object_free(d);
        return QERR_GENERIC;
    }
    const qerr err = dictionary_write(d, name, path);
    object_free(d);
    return err;
}

qerr collectionlist_getnames(collectionlist *x, qlong *count, symbol ***names) {
    if (!count || !names)
        return QERR_GENERIC;
    // A null list counts as an empty one: the count is 0 and the block holds only its closing
    // null.
    std::vector<symbol *> all;
    if (x)
        for (collection *c : *x->items)
            gather_names(c, {}, all);
    *count = qlong(all.size());
    *names = names_block(all);
    return QERR_NONE;
}

// Compares full names, and only at the leaves; a container passes its own name on as the prefix
// and never matches itself. Looking for "Drums/Kicks" enters "Drums", then tests each member with
// that prefix. The walk stops at the first match. found may be null for a plain test and is left
// untouched when nothing matches.
bool collection_findbyname(collection *container, collection **found, symbol *name,
                           const char *prefix) {
    if (!container || !name)
        return false;
    const std::string mine = prefix && prefix[0]
                                 ? std::string(prefix) + "/" + collection_getname(container)->name
                                 : std::string(collection_getname(container)->name);
    if (collection_getkind(container) != COLLECTION_KIND_CONTAINER) {
        if (mine != name->name)
            return false;
        if (found)
            *found = container;
        return true;
    }
    for (collection *member : collection_members(container))
        if (collection_findbyname(member, found, name, mine.c_str()))
            return true;
    return false;
}

bool collectionlist_findbyname(collectionlist *x, collection **found, symbol *name) {
    if (!x || !name)
        return false;
    // The null prefix marks the top level. When two entries share a full name, the earlier one
    // wins.
    for (collection *c : *x->items)
        if (collection_findbyname(c, found, name, nullptr))
            return true;
    return false;
}

qerr collectionlist_writeindividual(collectionlist *x, int16_t path) {
    if (!x)
        return QERR_GENERIC;
    // The folder is settled once for the whole list, and a folder that cannot be had is reported
    // before anything is written.
    if (!path)
        path = collection_userfolder(true);
    if (!path)
        return QERR_GENERIC;
    qerr result = QERR_NONE;
    // One failed write does not stop the rest; the error is remembered and returned at the end.
    // Containers yield no file here, nor do their members, since only the top level is visited.
    for (collection *c : *x->items)
        if (collection_write(c, path) != QERR_NONE)
            result = QERR_GENERIC;
    return result;
}

} // extern "C"
