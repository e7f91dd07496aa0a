/*
** files/preferences/preferences_lifecycle.cpp
** The preference file's life: restored into the application object at
** start-up, written again after a burst of changes to saved preferences
** (once, when the main queue runs) and at shut-down, the clients told
** after each; the dictionary read at start-up kept for look-ups by key.
*/
#include "files/preferences/preferences_internal.h"

#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/translation/translation.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <vector>

namespace qor {
namespace {

struct PreferencesWatcher {
    object ob;
    qelem *save;
    object *watched;
};

struct Store {
    dictionary *read = nullptr;      // the whole file read at start-up
    dictionary *values = nullptr;    // its "preferences", owned by `read`
    PreferencesWatcher *watcher = nullptr;
    std::vector<preferences_client> clients;
};

Store &store() {
    static Store s;
    return s;
}

qorclass *watcher_class = nullptr;

void watcher_save(void *) { preferences_savenow(); }

void *watcher_notify(PreferencesWatcher *x, symbol *, symbol *msg, void *, void *data) {
    if (msg == gensym("attr_modified") && data &&
        object_attr_getlong(data, gensym("save")) != 0)
        qelem_set(x->save);
    return nullptr;
}

void *watcher_new(object *watched) {
    auto *x = static_cast<PreferencesWatcher *>(object_alloc(watcher_class));
    if (!x)
        return nullptr;
    x->save = qelem_new(x, watcher_save);
    x->watched = watched;
    object_attach_byptr(x, watched);
    return x;
}

void watcher_free(PreferencesWatcher *x) {
    if (x->watched)
        object_detach_byptr(x, x->watched);
    if (x->save)
        qelem_free(x->save);
}

void make_watcher(object *watched) {
    if (!watcher_class) {
        watcher_class = class_new("preferences_watcher", nullptr, as_method(watcher_free),
                                  sizeof(PreferencesWatcher), nullptr, 0);
        class_addmethod(watcher_class, as_method(watcher_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), watcher_class);
    }
    store().watcher = static_cast<PreferencesWatcher *>(watcher_new(watched));
}

void tell_clients(qlong code, int16_t path) {
    // A copy: a client may add another while being told.
    const std::vector<preferences_client> clients = store().clients;
    for (preferences_client client : clients)
        client(code, path);
}

} // namespace

void preferences_savenow() {
    object *x = preferences_object();
    int16_t path = 0;
    if (!x || preferences_path(nullptr, 1, &path) != QERR_NONE)
        return;
    preferences_savefile(x, kPreferencesKey, kPreferencesFile, path, 0);
    tell_clients(2, path);
}

} // namespace qor

using namespace qor;

// The interface language's preference; nothing stored is applied this
// early.
void preferences_preload() { translation_initpreferences(); }

void preferences_startup() {
    object *x = preferences_object();
    int16_t path = 0;
    if (!x || preferences_path(nullptr, 1, &path) != QERR_NONE)
        return;
    Store &s = store();
    if (!s.read &&
        preferences_restore(x, kPreferencesFile, kPreferencesKey, path, &s.read, &s.values) !=
            QERR_NONE)
        preferences_defaults();
    tell_clients(1, path);
    if (!s.watcher)
        make_watcher(x);
}

void preferences_shutdown() {
    Store &s = store();
    if (s.watcher) {
        object_free(s.watcher);
        s.watcher = nullptr;
    }
    preferences_savenow();
    if (s.read)
        object_free(s.read);
    s.read = nullptr;
    s.values = nullptr;
}

extern "C" {

qerr preferences_getatomforkey(const char *key, atom *value) {
    dictionary *values = store().values;
    if (!values || !key || !value)
        return QERR_GENERIC;
    return dictionary_getatom(values, gensym(key), value) == QERR_NONE ? qerr(QERR_NONE)
                                                                        : qerr(QERR_GENERIC);
}

void preferences_addclient(preferences_client client) {
    if (client)
        store().clients.push_back(client);
}

} // extern "C"
