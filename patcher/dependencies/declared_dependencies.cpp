/*
** patcher/dependencies/declared_dependencies.cpp
** The dependency list a patcher declares: entries of a file or folder
** name and a four-character type, kept as {"name", "type"} dictionaries
** so the document writer saves them as they are; and the cached list of
** every file the patcher uses, which the projects layer computes.
*/
#include "patcher/dependencies/patcher_dependencies.h"

#include "patcher/dependencies/dependencies_hooks.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Null when the entry has no name. Symbols of equal text are the same pointer, so callers compare
// names with == and not by text.
symbol *entry_name(dictionary *d) {
    symbol *name = nullptr;
    dictionary_getsym(d, sym("name"), &name);
    return name;
}

// A type of 0 (a name whose suffix names no known type) is kept as "".
uint32_t entry_type(dictionary *d) {
    symbol *type = nullptr;
    uint32_t code = 0;
    // A missing type, an empty one and one that cannot be converted all leave the code at 0.
    if (dictionary_getsym(d, sym("type"), &type) == QERR_NONE && type && type->name[0])
        fileformat_symtofiletype(type, &code);
    return code;
}

// The caller owns the new dictionary until a list takes it.
dictionary *entry_new(symbol *name, uint32_t type) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    symbol *code = nullptr;
    if (type)
        fileformat_filetypetosym(type, &code);
    dictionary_appendsym(d, sym("name"), name);
    // A type that fileformat_filetypetosym gives no symbol for is also stored as "", so entry_type
    // later reads it back as 0.
    dictionary_appendsym(d, sym("type"), code ? code : sym(""));
    return d;
}

// Takes a null patcher, a missing list and a negative index, so the functions below can pass
// patcher_record's answer in untested.
dictionary *entry_at(jpatcher *x, qlong index) {
    if (!x || !x->p_dependencies || index < 0)
        return nullptr;
    return static_cast<dictionary *>(linklist_getindex(x->p_dependencies, index));
}

} // namespace

extern "C" {

qlong jpatcher_finddependency(dictionary *entry, dictionary *key) {
    if (!entry || !key || entry_name(entry) != entry_name(key))
        return 0;
    uint32_t type = entry_type(key);
    // The match is one-sided: only the key's type of 0 stands for any type. With "a" declared as
    // "fold", adding "a" with type 0 is refused; with "a" declared with type 0, adding it as
    // "fold" makes a second entry.
    return type == 0 || type == entry_type(entry);
}

qerr jpatcher_adddependency(object *p, symbol *name, uint32_t type) {
    jpatcher *x = patcher_record(p);
    if (!x || !name || !name->name[0])
        return QERR_GENERIC;
    // Built before the search because it serves as the search key, and therefore has to be freed
    // on each path that does not append it.
    dictionary *entry = entry_new(name, type);
    if (!entry)
        return QERR_OUTOFMEM;
    for (qlong i = 0; x->p_dependencies && i < linklist_getsize(x->p_dependencies); i++)
        if (jpatcher_finddependency(entry_at(x, i), entry)) {
            object_free(entry);
            return QERR_GENERIC;
        }
    // The list is made on the first successful search for a free place; until then null stands for
    // an empty list everywhere in this code.
    if (!x->p_dependencies)
        x->p_dependencies = linklist_new();
    // A negative index means the list did not take the entry, so it is still ours to free. After a
    // good append the list owns it.
    if (!x->p_dependencies || linklist_append(x->p_dependencies, entry) < 0) {
        object_free(entry);
        return QERR_OUTOFMEM;
    }
    jpatcher_updatedependencies(p);
    return QERR_NONE;
}

qlong jpatcher_getnumdependencies(object *p) {
    jpatcher *x = patcher_record(p);
    return x && x->p_dependencies ? linklist_getsize(x->p_dependencies) : 0;
}

// Either out pointer may be null when the caller wants only the other value.
qerr jpatcher_getdependencyat(object *p, qlong index, symbol **name, uint32_t *type) {
    if (name)
        *name = nullptr;
    if (type)
        *type = 0;
    dictionary *entry = entry_at(patcher_record(p), index);
    if (!entry)
        return QERR_GENERIC;
    if (name)
        *name = entry_name(entry);
    if (type)
        *type = entry_type(entry);
    return QERR_NONE;
}

// A name may be declared several times with different types; the lowest index wins. For a null
// patcher the count is 0, so the loop never touches x.
qlong jpatcher_dependencyindex(object *p, symbol *name) {
    jpatcher *x = patcher_record(p);
    for (qlong i = 0; i < jpatcher_getnumdependencies(p); i++)
        if (entry_name(entry_at(x, i)) == name)
            return i;
    return -1;
}

qerr jpatcher_removedependencyat(object *p, qlong index) {
    jpatcher *x = patcher_record(p);
    // Once entry_at finds an entry, both x and its list are known to exist, which the lines below
    // depend on.
    if (!entry_at(x, index))
        return QERR_GENERIC;
    // The list owns its entries: deleting the index frees the dictionary.
    linklist_deleteindex(x->p_dependencies, index);
    jpatcher_updatedependencies(p);
    return QERR_NONE;
}

qerr jpatcher_cleardependencies(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return QERR_GENERIC;
    // The list is emptied but kept for later additions. The editor is told even when there was
    // nothing to clear.
    if (x->p_dependencies)
        linklist_clear(x->p_dependencies);
    jpatcher_updatedependencies(p);
    return QERR_NONE;
}

// The editor is looked up in the patcher's obex on each call, so no pointer to it is kept here.
// Without one the call does nothing.
void jpatcher_updatedependencies(object *p) {
    void *editor = nullptr;
    if (patcher_record(p) && object_obex_lookup(p, sym("dependencies_editor"), &editor) == QERR_NONE &&
        editor)
        object_method(editor, sym("updatedependencies"));
}

// The patcher keeps the list, so callers must not free it. While the patcher is clean the cached
// list is answered unchanged; while it is dirty each request rebuilds it. A null answer from
// list_new is not remembered, and the next request tries again.
object *jpatcher_getdependencylist(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return nullptr;
    DependenciesHooks &h = dependencies_hooks();
    if (x->p_dependencycompanion) {
        if (jpatcher_get_dirty(p) && h.list_refresh)
            h.list_refresh(x->p_dependencycompanion);
    } else if (h.list_new) {
        x->p_dependencycompanion = h.list_new(p);
    }
    return x->p_dependencycompanion;
}

void jpatcher_cleardependencylist(object *p) {
    jpatcher *x = patcher_record(p);
    if (x && x->p_dependencycompanion) {
        // Pointers obtained earlier from jpatcher_getdependencylist are dead after this. The next
        // request makes a new list, even for a clean patcher.
        object_free(x->p_dependencycompanion);
        x->p_dependencycompanion = nullptr;
    }
}

} // extern "C"
