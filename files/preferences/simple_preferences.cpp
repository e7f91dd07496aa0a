/*
** files/preferences/simple_preferences.cpp
** The simple preferences: one shared dictionary of small remembered
** values that interface modules read and store as they like, kept in
** "qorsimplepreferences.json" and written once after a burst of stores.
*/
#include "files/preferences/preferences_internal.h"

#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/json/json_file.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace qor {
namespace {

// Keeps one dictionary in memory and mirrors it to disk when a new entry is stored. The init call
// loads the dictionary, then attaches a watcher object to its hash table; a store reaches the
// watcher's notify method, which sets a qelem, and the qelem later writes the whole dictionary.
// Everything works on the one record returned by simple(), so the dictionary is null before init
// and again after the free call.
constexpr const char *kSimpleFile = "qorsimplepreferences.json";

struct SimplePrefsWatcher {
    object ob;
    qelem *save;
};

struct SimplePrefs {
    dictionary *values = nullptr;
    SimplePrefsWatcher *watcher = nullptr;
};

SimplePrefs &simple() {
    static SimplePrefs s;
    return s;
}

qorclass *watcher_class = nullptr;

void watcher_save(void *) { simpleprefs_watcher_qfn(nullptr); }

// Stores tell "hashtab_entry_new"; a deleted key tells nothing that
// should cost a write.
void *watcher_notify(SimplePrefsWatcher *x, symbol *, symbol *msg, void *, void *) {
    // A name has one symbol, so comparing pointers is enough. Setting a qelem that is already
    // pending adds no second call, which is how many stores end in one write.
    if (msg == gensym("hashtab_entry_new"))
        qelem_set(x->save);
    return nullptr;
}

void watcher_free(SimplePrefsWatcher *x) {
    if (x->save)
        qelem_free(x->save);
}

void register_watcher_class() {
    // The class pointer doubles as the guard, so a repeated init does not register the class
    // twice.
    if (watcher_class)
        return;
    watcher_class = class_new("simpleprefs_watcher", nullptr, as_method(watcher_free),
                              sizeof(SimplePrefsWatcher), nullptr, 0);
    class_addmethod(watcher_class, as_method(watcher_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), watcher_class);
}

// The file's dictionary; a new empty one when it is missing or unreadable.
dictionary *read_values() {
    int16_t path = 0;
    handle text = nullptr;
    if (preferences_path(nullptr, 1, &path) != QERR_NONE ||
        json_readtext_file(kSimpleFile, path, &text) != QERR_NONE)
        return dictionary_new();
    // An empty handle counts as unreadable text. The handle is ours and is released whether or not
    // parsing worked.
    dictionary *d = *text ? dictionary_fromjson(*text) : nullptr;
    sysmem_freehandle(text);
    if (!d) {
        error("simpleprefs: %s does not hold one JSON object; it is replaced at the next change",
              kSimpleFile);
        d = dictionary_new();
    }
    return d;
}

} // namespace

void simpleprefs_free() {
    SimplePrefs &s = simple();
    // Detaching uses both objects, so it comes before either is freed. The pointers are cleared at
    // the end, which makes a second call harmless and lets init load afresh.
    if (s.watcher) {
        if (s.values)
            object_detach_byptr(s.watcher, s.values->d_table);
        object_free(s.watcher);
    }
    if (s.values)
        object_free(s.values);
    s.watcher = nullptr;
    s.values = nullptr;
}

} // namespace qor

using namespace qor;

void simpleprefs_init() {
    register_watcher_class();
    SimplePrefs &s = simple();
    // A repeated call keeps the live dictionary, so pointers already handed out stay valid.
    if (s.values)
        return;
    s.values = read_values();
    if (!s.values)
        return;
    auto *x = static_cast<SimplePrefsWatcher *>(object_alloc(watcher_class));
    if (!x)
        return;
    x->save = qelem_new(x, watcher_save);
    s.watcher = x;
    // The hash table inside the dictionary is the sender being watched, and the free call must
    // detach from that same table. The qelem is made before this, because notify uses it as soon
    // as the watcher is attached.
    object_attach_byptr_register(x, s.values->d_table, gensym("nobox"));
}

void simpleprefs_watcher_qfn(void *) {
    dictionary *d = simple().values;
    int16_t path = 0;
    if (!d || preferences_path(nullptr, 1, &path) != QERR_NONE)
        return;
    const qerr err = json_writedictionary_file(d, kSimpleFile, path);
    if (err != QERR_NONE)
        error("simpleprefs: error %d writing %s", int(err), kSimpleFile);
}

extern "C" dictionary *simpleprefs_dictionary() { return simple().values; }
