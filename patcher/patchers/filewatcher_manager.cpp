/*
** patcher/patchers/filewatcher_manager.cpp
** The manager of one watched file: its watcher, the clients (one per
** patcher of the file) and the global table of managers by "%ld-%s" key.
** A notification runs over the clients present when it began; clients
** made during it, as a patcher reloads itself, wait on a pending list and
** join afterwards, so the manager survives its own notification.
*/
#include "patcher/patchers/filewatcher_client.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/filewatcher_record.h"

#include "qor/class.h"
#include "qor/filewatcher.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// Finds, makes and frees managers and spreads a file change to their clients. The change enters at
// manager_filechanged and goes on through filewatchermanager_notify, which the client code also
// calls directly after a patcher's own write. Lookup and creation both turn path and name into one
// symbol with key_of. Creation does not check for an existing manager, so callers must try
// filewatchermanager_find first.
constexpr size_t KEY_MAX = 767;

qorclass *g_class = nullptr;
std::once_flag g_once;
hashtab *g_managers = nullptr;
qlong g_count = 0;

// Path -3 and "a.pat" give "-3-a.pat"; a null name counts as empty. Keys are cut at KEY_MAX
// characters.
symbol *key_of(int16_t path, const char *name) {
    char key[KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%ld-%s", static_cast<long>(path), name ? name : "");
    return gensym(key);
}

void *manager_filechanged(filewatchermanager *x, const char *, qlong) {
    filewatchermanager_notify(&x->m_ob);
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("filewatchermanager", nullptr, qor::as_method(filewatchermanager_free),
                            sizeof(filewatchermanager), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(manager_filechanged), "filechanged", ATOM_CANT, 0);
    g_managers = hashtab_new(0);
    hashtab_flags(g_managers, HASHTAB_REFERENCE);
    // Set last, so as_manager accepts nothing before the table exists.
    g_class = c;
}

} // namespace

namespace qor {

filewatchermanager *as_manager(object *x) {
    return g_class && x && object_class(x) == g_class ? reinterpret_cast<filewatchermanager *>(x)
                                                      : nullptr;
}

qlong filewatchermanager_count() { return g_count; }

bool filewatchermanager_started(object *manager) {
    filewatchermanager *x = as_manager(manager);
    return x && x->m_started;
}

} // namespace qor

extern "C" {

void filewatchermanager_initclass(void) { std::call_once(g_once, make_class); }

object *filewatchermanager_find(int16_t path, const char *name) {
    void *found = nullptr;
    if (!g_managers || hashtab_lookup(g_managers, key_of(path, name), &found) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(found);
}

object *filewatchermanager_new(int16_t path, const char *name) {
    filewatchermanager_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<filewatchermanager *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Counted before the parts are checked, because the object_free on failure runs
    // filewatchermanager_free, which counts down.
    g_count++;
    x->m_key = key_of(path, name);
    x->m_clients = linklist_new();
    x->m_watcher = filewatcher_new(&x->m_ob, path, name);
    if (!x->m_clients || !x->m_watcher) {
        object_free(x);
        return nullptr;
    }
    linklist_flags(x->m_clients, LINKLIST_REFERENCE);
    hashtab_storeflags(g_managers, x->m_key, x, HASHTAB_REFERENCE);
    return &x->m_ob;
}

void filewatchermanager_free(object *manager) {
    filewatchermanager *x = qor::as_manager(manager);
    if (!x)
        return;
    if (x->m_clients)
        object_free(x->m_clients);
    if (x->m_watcher) {
        if (x->m_started)
            filewatcher_stop(x->m_watcher);
        object_free(x->m_watcher);
    }
    void *found = nullptr;
    // The entry goes only if it names this manager: one that failed during creation was never
    // entered, and its key may belong to another.
    if (g_managers && x->m_key && hashtab_lookup(g_managers, x->m_key, &found) == QERR_NONE &&
        found == x)
        hashtab_chuckkey(g_managers, x->m_key);
    g_count--;
}

void filewatchermanager_notify(object *manager) {
    filewatchermanager *x = qor::as_manager(manager);
    // m_pending doubles as the mark of a running notification, so a second one that arrives
    // meanwhile is dropped.
    if (!x || x->m_pending)
        return;
    x->m_pending = linklist_new();
    if (!x->m_pending)
        return;
    linklist_flags(x->m_pending, LINKLIST_REFERENCE);
    // A copy is walked, because a reloading patcher can free its client and so change m_clients in
    // mid-loop.
    std::vector<object *> clients;
    for (linklist_element *e = x->m_clients->l_head; e; e = e->next)
        if (e->item)
            clients.push_back(static_cast<object *>(e->item));
    // A client freed by an earlier one's reload has left the list.
    for (object *client : clients)
        if (linklist_objptr2index(x->m_clients, client) >= 0)
            object_method(client, gensym("filechanged"));
    for (linklist_element *e = x->m_pending->l_head; e; e = e->next)
        if (e->item)
            filewatcherclient_appendclient(static_cast<object *>(e->item));
    object_free(x->m_pending);
    x->m_pending = nullptr;
    // With one patcher that reloads, its old client leaves (1 to 0), the new one waits on
    // m_pending and then joins (0 to 1), so the manager stays. If none is left it frees itself
    // here, so callers must not use the manager afterwards without looking it up again.
    if (linklist_getsize(x->m_clients) == 0)
        object_free(x);
}

} // extern "C"
