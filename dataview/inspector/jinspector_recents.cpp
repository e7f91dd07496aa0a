/*
** dataview/inspector/jinspector_recents.cpp
** What every inspector shares: the recently edited attributes (box
** attributes, and each class's own), the tab each class or object was
** last shown with, and the inspector preferences. The recent names live
** across runs in "inspector_recent.qorpref" of the preferences folder, a
** JSON object:
**   {"jboxattr": [names, newest first], "<class name>": [names, newest first], ...}
** "jboxattr" is left out while no box attribute was edited. A reader
** takes only arrays (or single names) of symbols; anything else is
** skipped, and a file that is no JSON object leaves the recents empty.
*/
#include "dataview/inspector/fifo.h"
#include "dataview/inspector/jinspector_views.h"

#include "core/classes/class_record.h"
#include "files/json/json_file.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/json.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr const char *kRecentFile = "inspector_recent.qorpref";

symbol *sym(const char *text) { return gensym(text); }

// Class lists are kept by name rather than by pointer, so jinspector_saverecent appends them in
// the same order on each run, wherever the symbols happen to lie in memory.
struct ByteOrder {
    bool operator()(symbol *a, symbol *b) const { return std::strcmp(a->name, b->name) < 0; }
};

// One instance holds all state that inspectors share. The lists in classes are raw pointers, so
// whoever removes or replaces an entry must free the list first. The tabs map owns nothing and is
// only looked up, so pointer order is enough for it.
struct Shared {
    // Made at first use by boxattrs(). Clearing the recents empties this list but keeps it, unlike
    // the class lists, which are freed.
    fifo *boxattrs = nullptr;
    std::map<symbol *, fifo *, ByteOrder> classes; // owning
    std::map<symbol *, symbol *> tabs;             // class name -> view name
    jinspector_shared values{-1, 0, 0, {0, 0, 0, 0}};
    bool prefsdefined = false;
    bool clientadded = false;
};

// The static is built on the first call, so these functions do not depend on the order in which
// globals of different files are set up.
Shared &shared() {
    static Shared s;
    return s;
}

// If fifo_new fails the pointer stays null, so the next call tries again.
fifo *boxattrs() {
    Shared &s = shared();
    if (!s.boxattrs)
        s.boxattrs = fifo_new(JINSPECTOR_RECENT_BOXATTRS);
    return s.boxattrs;
}

// Finds the list of a class. With make false a miss leaves the map as it was, so merely asking
// about a class adds no empty list. With make true a failed allocation is not stored either, and a
// later edit tries again. The map keeps ownership of the returned list.
fifo *class_list(symbol *cls, bool make) {
    Shared &s = shared();
    auto it = s.classes.find(cls);
    if (it != s.classes.end())
        return it->second;
    if (!make)
        return nullptr;
    fifo *f = fifo_new(JINSPECTOR_RECENT_PERCLASS);
    if (f)
        s.classes[cls] = f;
    return f;
}

// The class is registered on the first call and reused after that. symobj_new allocates from it,
// so the call in jinspector_recents_init only makes this happen early.
qorclass *symobj_class() {
    static qorclass *c = class_new("symobj", nullptr, nullptr, sizeof(symobj), nullptr, 0);
    return c;
}

// ---- the preferences ----

qerr answer(qlong *argc, atom **argv, const atom *values, qlong count) {
    char allocated = 0;
    // A null argc or argv gets the same error as a failed allocation. The caller's count is
    // written last, once all the atoms are in place.
    if (!argc || !argv || atom_alloc_array(count, argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < count; ++i)
        (*argv)[i] = values[i];
    *argc = count;
    return QERR_NONE;
}

qerr get_rect(void *, object *, qlong *argc, atom **argv) {
    atom a[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(a + i, shared().values.windowrect[i]);
    return answer(argc, argv, a, 4);
}

// Fewer than four atoms are refused before anything is written, so the rectangle is never half
// changed. Atoms after the fourth are ignored.
qerr set_rect(void *, object *, qlong argc, atom *argv) {
    if (argc < 4 || !argv)
        return QERR_GENERIC;
    for (int i = 0; i < 4; ++i)
        shared().values.windowrect[i] = atom_getfloat(argv + i);
    return QERR_NONE;
}

// The field is a template argument, so each preference gets a plain function of its own. The
// getter signature leaves no other place to say which field is meant.
template <qlong jinspector_shared::*field> qerr get_long(void *, object *, qlong *argc, atom **argv) {
    atom a;
    atom_setlong(&a, shared().values.*field);
    return answer(argc, argv, &a, 1);
}

// Counterpart of get_long. Only the first atom is read, and an empty list leaves the field as it
// was.
template <qlong jinspector_shared::*field> qerr set_long(void *, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    shared().values.*field = atom_getlong(argv);
    return QERR_NONE;
}

} // namespace

// ---- recents ----

void jinspector_addrecent(object *o, symbol *name, qlong boxattr) {
    if (!o || !name || !object_attr_inspectable(o, name))
        return;
    // Box attributes go to one list for all classes, so one edited on a box of some class counts
    // as recent on boxes of other classes too. Other attributes are remembered per class, and the
    // first edit makes the list.
    fifo *f = boxattr ? boxattrs() : class_list(object_classname(o), true);
    if (f)
        fifo_add_unique(f, name);
}

qlong jinspector_isrecent(object *o, symbol *name, qlong boxattr) {
    if (!o || !name)
        return 0;
    if (boxattr)
        return fifo_contains(boxattrs(), name) ? 1 : 0;
    // Passing false keeps a mere question from creating a list.
    fifo *f = class_list(object_classname(o), false);
    return f && fifo_contains(f, name) ? 1 : 0;
}

fifo *jinspector_recentboxattrs(void) { return boxattrs(); }

// The caller borrows the list. It is gone after jinspector_clearrecent, or after
// jinspector_recentfromdictionary brings a new list for the same class, so it must not be held
// across those calls.
fifo *jinspector_recentclass(symbol *classname) {
    return classname ? class_list(classname, false) : nullptr;
}

void jinspector_clearrecent(void) {
    Shared &s = shared();
    // Only emptied, so a pointer handed out by jinspector_recentboxattrs stays valid.
    if (s.boxattrs)
        fifo_clear(s.boxattrs);
    // The map holds raw pointers, so the lists must be freed before the map is cleared or they
    // would leak. The tab choices kept per class go as well, while those stored on single objects
    // are not touched here.
    for (auto &[cls, f] : s.classes)
        object_free(f);
    s.classes.clear();
    s.tabs.clear();
}

namespace {

// An empty list adds no key and gives false. That is how "jboxattr" stays out of the file while
// nothing was edited. The atom array is made for this call and freed once it has been appended.
bool append_list(dictionary *d, symbol *key, fifo *f) {
    qlong n = 0;
    atom *atoms = nullptr;
    fifo_symbols_toatoms_newestfirst(f, &n, &atoms);
    if (!n || !atoms)
        return false;
    dictionary_appendatoms(d, key, n, atoms);
    sysmem_freeptr(atoms);
    return true;
}

} // namespace

qerr jinspector_saverecent(int16_t path) {
    dictionary *d = dictionary_new();
    if (!d)
        return QERR_OUTOFMEM;
    append_list(d, sym("jboxattr"), boxattrs());
    for (auto &[cls, f] : shared().classes)
        append_list(d, cls, f);
    // dictionary_write puts the whole file in place at once or leaves the old one.
    const qerr err = dictionary_write(d, kRecentFile, path);
    object_free(d);
    return err;
}

// Merges rather than replaces. A class that d does not name keeps its list, a class it does name
// gets a new one, and names under "jboxattr" are added to the existing box list without clearing
// it.
void jinspector_recentfromdictionary(dictionary *d) {
    if (!d)
        return;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &count, &keys) != QERR_NONE)
        return;
    // A bad entry is skipped with continue, never with return, because the key array has to be
    // freed after the loop.
    for (qlong i = 0; i < count; i++) {
        qlong n = 0;
        atom *atoms = nullptr;
        if (!keys[i] || dictionary_getatoms(d, keys[i], &n, &atoms) != QERR_NONE || !atoms ||
            n <= 0)
            continue;
        // fifo_symbols_fromatoms skips whatever is no symbol.
        if (keys[i] == sym("jboxattr")) {
            fifo_symbols_fromatoms(boxattrs(), n, atoms, FIFO_FROMATOMS_UNIQUE);
            continue;
        }
        fifo *f = fifo_new(JINSPECTOR_RECENT_PERCLASS);
        if (!f)
            continue;
        // Unique too: a name written twice by hand must not take two places.
        fifo_symbols_fromatoms(f, n, atoms, FIFO_FROMATOMS_UNIQUE);
        // Nothing usable was found under this key, so the new list is dropped and a list the class
        // already had stays in place.
        if (!fifo_getitemcount(f)) {
            object_free(f);
            continue;
        }
        Shared &s = shared();
        // The old list is freed before its pointer is overwritten, since the map holds the owning
        // pointer.
        if (auto it = s.classes.find(keys[i]); it != s.classes.end())
            object_free(it->second);
        s.classes[keys[i]] = f;
    }
    dictionary_freekeys(d, count, keys);
}

// Three outcomes: a file that cannot be read returns an error and leaves the lists alone, text
// that is no dictionary posts an error and clears them, and good text is merged into them.
qerr jinspector_loadrecent(int16_t path) {
    handle text = nullptr;
    // A missing or unreadable file only means nothing was edited yet.
    if (qor::json_readtext_file(kRecentFile, path, &text) != QERR_NONE || !text)
        return QERR_GENERIC;
    // The text is released right after parsing, so the good and the bad outcome share one release.
    dictionary *d = *text ? dictionary_fromjson(*text) : nullptr;
    sysmem_freehandle(text);
    if (!d) {
        error("inspector: %s cannot be read, recent attributes start empty", kRecentFile);
        jinspector_clearrecent();
        return QERR_GENERIC;
    }
    jinspector_recentfromdictionary(d);
    object_free(d);
    return QERR_NONE;
}

// Code 1 loads and code 2 saves; other codes are ignored. The results are dropped, so a failed
// save is not reported from here.
void jinspector_prefsclient(qlong code, int16_t path) {
    if (code == 2)
        jinspector_saverecent(path);
    else if (code == 1)
        jinspector_loadrecent(path);
}

// ---- tab choices ----

symobj *symobj_new(symbol *s) {
    auto *x = static_cast<symobj *>(object_alloc(symobj_class()));
    if (x)
        x->sym = s ? s : sym("");
    return x;
}

// Remembers the choice at two levels. The class entry is written for a selection of any size that
// has a class name, the object entry only for a single object. With three boxes of one class, the
// class remembers the tab and none of the boxes does.
void objectlist_savetabpreference(objectlist *list, symbol *viewname) {
    if (!list || !viewname || objectlist_count(list) < 1)
        return;
    if (symbol *cls = objectlist_classname(list))
        shared().tabs[cls] = viewname;
    if (objectlist_count(list) == 1)
        if (symobj *s = symobj_new(viewname))
            object_obex_store(objectlist_getfirst(list), sym("inspector_tab"), s);
}

// Uses find rather than the index operator, which would insert an empty entry for each class asked
// about.
symbol *jinspector_classtab(symbol *classname) {
    auto &tabs = shared().tabs;
    auto it = tabs.find(classname);
    return it == tabs.end() ? nullptr : it->second;
}

// ---- shared state and preferences ----

jinspector_shared &jinspector_state(void) { return shared().values; }

// Can be called again: the class and the box list exist after the first call, and the flag keeps
// the client from being added twice.
void jinspector_recents_init(void) {
    symobj_class();
    boxattrs();
    Shared &s = shared();
    if (!s.clientadded) {
        preferences_addclient(jinspector_prefsclient);
        s.clientadded = true;
    }
}

void jinspector_defineprefs(void) {
    Shared &s = shared();
    // The flag is set only after this test, so a call made before the preferences class exists
    // does nothing and can be repeated later.
    if (s.prefsdefined || !preferences_class())
        return;
    s.prefsdefined = true;
    preferences_define("inspectorwindow_rect", "atom", "Inspector Location", "rect", "Inspector",
                       0, qor::as_method(get_rect), qor::as_method(set_rect), 0);
    preferences_define("inspector_tab", "long", "Inspector Tab", nullptr, "Inspector", 0,
                       qor::as_method(get_long<&jinspector_shared::lasttab>),
                       qor::as_method(set_long<&jinspector_shared::lasttab>), 0);
    preferences_define("inspector_showattrs", "long", "Inspector Show Attribute Names", nullptr,
                       "Inspector", 0, qor::as_method(get_long<&jinspector_shared::showattrs>),
                       qor::as_method(set_long<&jinspector_shared::showattrs>), 0);
    preferences_define("inspector_showcolumnheader", "long", "Inspector Show Column Header",
                       nullptr, "Inspector", 0,
                       qor::as_method(get_long<&jinspector_shared::showcolumnheader>),
                       qor::as_method(set_long<&jinspector_shared::showcolumnheader>), 0);
}
