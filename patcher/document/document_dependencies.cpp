/*
** patcher/document/document_dependencies.cpp
** The files a document depends on: its own dependency list ("name" and
** "type" pairs) read and written as "dependencies", and the cache a
** top-level document carries of the external objects its boxes use.
** Also the toolbar additions and exclusions a patcher keeps.
*/
#include "patcher/document/patcher_document.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <string>
#include <vector>

using namespace qor;

namespace {

// Moves a patcher's lists into a dictionary and back. Writing goes through append_objects, which
// packs fresh dictionaries into an array that owns them, or through write_symbols for plain names;
// reading goes through dictionaries_of and read_symbols. The dependency cache is gathered anew
// from the boxes at each call, while the dependency list lives in p_dependencies, is cloned on the
// way out and rebuilt on the way in. Ownership differs by list: those of classes and symbols are
// flagged as references, the dependency list is not.
symbol *sym(const char *text) { return gensym(text); }

// Takes over the dictionaries held in atoms: whichever way it ends, the caller must not free them.
void append_objects(dictionary *d, const char *key, std::vector<atom> &atoms) {
    atomarray *array = atomarray_new(qlong(atoms.size()), atoms.data());
    // With no array to own them the objects would leak, so they are freed here and the key is not
    // written.
    if (!array) {
        for (atom &a : atoms)
            if (a.a_type == ATOM_OBJ)
                object_free(a.a_w.w_obj);
        return;
    }
    // From here on, freeing the array frees the entries too.
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(d, sym(key), &array->a_ob);
}

// The dictionary elements of an array entry, in order.
std::vector<dictionary *> dictionaries_of(dictionary *d, const char *key) {
    // The result borrows its pointers: nothing is cloned, so callers must neither free them nor
    // use them after d is gone. Elements of another type are skipped, and a missing key gives an
    // empty vector.
    std::vector<dictionary *> out;
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, sym(key), &n, &v) != QERR_NONE)
        return out;
    for (qlong i = 0; i < n; i++)
        if (v[i].a_type == ATOM_OBJ && v[i].a_w.w_obj &&
            object_classname(v[i].a_w.w_obj) == sym("dictionary"))
            out.push_back(reinterpret_cast<dictionary *>(v[i].a_w.w_obj));
    return out;
}

// Callback for jpatcher_traverse_flags, which is handed the list along with it. Walks the boxes
// from tail to head, so where two classes in a patcher share a name, the one nearer the tail is
// kept.
void *collect_externals(object *patcher, void *list) {
    jpatcher *x = patcher_record(patcher);
    PatchersHooks &h = patchers_hooks();
    for (linklist_element *e = x && x->p_boxes ? x->p_boxes->l_tail : nullptr; e; e = e->prev) {
        auto *box = static_cast<object *>(e->item);
        // Without the hook, the box itself stands for its object.
        object *o = box && h.box_object ? h.box_object(box) : box;
        if (o)
            jpatcher_unique3rdpartyexternslist(static_cast<linklist *>(list), o);
    }
    return nullptr;
}

// The list is passed by reference because it may have to be made here, straight into the patcher's
// field. Symbols already in it stay and new ones follow them.
void read_symbols(dictionary *d, const char *key, linklist *&list) {
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, sym(key), &n, &v) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        if (v[i].a_type != ATOM_SYM)
            continue;
        // Made only when the first symbol turns up, so a key that is missing or holds no symbols
        // leaves a null field null. Symbols belong to the symbol table, hence the reference flag:
        // freeing the list must not free them.
        if (!list && (list = linklist_new()) != nullptr)
            linklist_flags(list, LINKLIST_REFERENCE);
        if (list)
            linklist_append(list, v[i].a_w.w_sym);
    }
}

void write_symbols(dictionary *d, const char *key, linklist *list) {
    // An empty list writes no key at all, which read_symbols takes as nothing to add.
    if (!list || linklist_getsize(list) == 0)
        return;
    std::vector<atom> atoms;
    for (linklist_element *e = list->l_head; e; e = e->next)
        if (e->item) {
            atoms.emplace_back();
            atom_setsym(&atoms.back(), static_cast<symbol *>(e->item));
        }
    dictionary_appendatoms(d, sym(key), qlong(atoms.size()), atoms.data());
}

} // namespace

extern "C" {

// The list keeps classes by reference; the first class of a name stays.
void jpatcher_unique3rdpartyexternslist(linklist *list, object *o) {
    // Classes are compared by c_sym, not by pointer, and one whose path is 0 is not listed.
    qorclass *c = o ? object_class(o) : nullptr;
    if (!list || !c || class_getpath(c) == 0)
        return;
    for (linklist_element *e = list->l_head; e; e = e->next)
        if (e->item && static_cast<qorclass *>(e->item)->c_sym == c->c_sym)
            return;
    linklist_append(list, c);
}

qerr jpatcher_doappenddependencycachetodictionary(object *p, dictionary *d, qlong) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return QERR_GENERIC;
    std::vector<atom> entries;
    linklist *externals = linklist_new();
    if (externals) {
        linklist_flags(externals, LINKLIST_REFERENCE);
        // Patchers of another class namespace skip the walk, so their cache gets no entries.
        if (x->classnamespace == sym("box"))
            jpatcher_traverse_flags(p, collect_externals, externals, nullptr, 0);
        for (linklist_element *e = externals->l_head; e; e = e->next) {
            auto *c = static_cast<qorclass *>(e->item);
            dictionary *entry = c ? dictionary_new() : nullptr;
            if (!entry)
                continue;
            // The file name wins over the class name: a c_filename of "foo" gives "foo.wqo", and
            // with c_filename null a class "bar" gives "bar.wqo".
            symbol *file = c->c_filename ? c->c_filename : c->c_sym;
            dictionary_appendsym(entry, sym("name"), sym((std::string(file->name) + ".wqo").c_str()));
            dictionary_appendsym(entry, sym("type"), sym("iLaX"));
            entries.emplace_back();
            atom_setobj(&entries.back(), entry);
        }
        // Frees the list alone; its items were flagged as references, so the classes stay alive.
        object_free(externals);
    }
    append_objects(d, "dependency_cache", entries);
    return QERR_NONE;
}

// Returns QERR_NONE also when there is nothing to save, as for a project.
qerr jpatcher_savedependencies(object *p, dictionary *d) {
    jpatcher *x = patcher_record(p);
    if (!x || !d || x->project || !x->p_dependencies || linklist_getsize(x->p_dependencies) == 0)
        return QERR_NONE;
    std::vector<atom> entries;
    // Cloned because append_objects hands its entries to an array that owns them; without the
    // copy, the patcher's list and d would both own the same dictionaries.
    for (linklist_element *e = x->p_dependencies->l_head; e; e = e->next)
        if (e->item)
            if (dictionary *copy = dictionary_clone(static_cast<dictionary *>(e->item))) {
                entries.emplace_back();
                atom_setobj(&entries.back(), copy);
            }
    append_objects(d, "dependencies", entries);
    return QERR_NONE;
}

// Each {"name", "type"} pair joins the dependency list; a document
// without the key leaves the patcher with none.
qerr jpatcher_restoredependencies(object *p, dictionary *d) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return QERR_NONE;
    // The old list goes first, even when the document turns out to have no dependencies, so
    // nothing from an earlier load survives.
    if (x->p_dependencies)
        object_free(x->p_dependencies);
    x->p_dependencies = nullptr;
    if (!dictionary_hasentry(d, sym("dependencies")))
        return QERR_NONE;
    for (dictionary *entry : dictionaries_of(d, "dependencies")) {
        symbol *name = nullptr, *type = nullptr;
        // Both keys are needed; an entry lacking either is dropped.
        if (dictionary_getsym(entry, sym("name"), &name) != QERR_NONE ||
            dictionary_getsym(entry, sym("type"), &type) != QERR_NONE)
            continue;
        // A new dictionary rather than the entry itself, which belongs to the document. Only name
        // and type are carried over.
        dictionary *pair = dictionary_new();
        if (!pair)
            continue;
        dictionary_appendsym(pair, sym("name"), name);
        dictionary_appendsym(pair, sym("type"), type);
        // Not flagged as references, unlike the toolbar lists: this list owns its pairs. It is
        // made for the first good entry and stays null if there is none.
        if (!x->p_dependencies)
            x->p_dependencies = linklist_new();
        if (x->p_dependencies)
            linklist_append(x->p_dependencies, pair);
        else
            object_free(pair);
    }
    return QERR_NONE;
}

void jpatcher_toolbarmods_appendtodictionary(object *p, dictionary *d) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return;
    write_symbols(d, "toolbaradditions", x->p_toolbaradditions);
    write_symbols(d, "toolbarexclusions", x->p_toolbarexclusions);
}

void jpatcher_toolbarmods_fromdictionary(object *p, dictionary *d) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return;
    read_symbols(d, "toolbaradditions", x->p_toolbaradditions);
    read_symbols(d, "toolbarexclusions", x->p_toolbarexclusions);
}

} // extern "C"

namespace qor {

// Lends the file-local helper to the paste, which reads "boxes" and "lines" through it. The
// pointers are borrowed here too.
std::vector<dictionary *> document_dictionaries(dictionary *d, const char *key) {
    return dictionaries_of(d, key);
}

} // namespace qor
