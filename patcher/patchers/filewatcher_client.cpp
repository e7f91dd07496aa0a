/*
** patcher/patchers/filewatcher_client.cpp
** A patcher's client of its file's watching manager, and the patcher side:
** which file a patcher watches once its file name and path are set.
*/
#include "patcher/patchers/filewatcher_client.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/filewatcher_record.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/class.h"
#include "qor/filewatcher.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>

namespace {

// Ties each patcher to the manager of its file. jpatcher_watchfile is the way in: it keeps,
// replaces or makes the patcher's client and then starts the shared watcher. A change comes back
// from the manager to the client's "filechanged" method, which passes it to the owning patcher.
// Clients and managers refer to each other, so a client must leave its manager's lists when it is
// freed.
qorclass *g_class = nullptr;
std::once_flag g_once;

filewatcherclient *as_client(object *x) {
    return g_class && x && object_class(x) == g_class ? reinterpret_cast<filewatcherclient *>(x)
                                                      : nullptr;
}

void *client_filechanged(filewatcherclient *x) {
    if (x->c_owner && !x->c_ownwrite)
        object_method(x->c_owner, gensym("filechanged"));
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("filewatcherclient", nullptr, qor::as_method(filewatcherclient_free),
                            sizeof(filewatcherclient), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(client_filechanged), "filechanged", ATOM_CANT, 0);
    g_class = c;
}

} // namespace

extern "C" {

void filewatcherclient_initclass(void) { std::call_once(g_once, make_class); }

object *filewatcherclient_new(object *patcher, int16_t path, const char *name) {
    filewatcherclient_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<filewatcherclient *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->c_owner = patcher;
    object *found = filewatchermanager_find(path, name);
    filewatchermanager *m = qor::as_manager(found ? found : filewatchermanager_new(path, name));
    // Stays null when no manager could be made; the client is still returned, and the next
    // jpatcher_watchfile frees it and can try again.
    x->c_manager = m;
    if (m)
        linklist_append(m->m_pending ? m->m_pending : m->m_clients, x);
    return &x->c_ob;
}

void filewatcherclient_free(object *client) {
    filewatcherclient *x = as_client(client);
    filewatchermanager *m = x ? x->c_manager : nullptr;
    if (!m)
        return;
    linklist_chuckobject(m->m_clients, x);
    if (m->m_pending) {
        linklist_chuckobject(m->m_pending, x);
        return; // the notification decides the manager's fate when it ends
    }
    if (linklist_getsize(m->m_clients) == 0)
        object_free(m);
}

// Called at the end of a notification, while m_pending still exists, so it adds to m_clients
// directly. The index test keeps a client from being listed twice.
void filewatcherclient_appendclient(object *client) {
    filewatcherclient *x = as_client(client);
    if (x && x->c_manager && linklist_objptr2index(x->c_manager->m_clients, x) < 0)
        linklist_append(x->c_manager->m_clients, x);
}

void filewatcherclient_start(object *client) {
    filewatcherclient *x = as_client(client);
    if (!x || !x->c_manager || x->c_manager->m_started)
        return;
    // The flag is set only on success, so a failed start is tried again at the next call, while
    // patchers sharing a running watcher do not start it twice.
    if (filewatcher_start(x->c_manager->m_watcher) == QERR_NONE)
        x->c_manager->m_started = 1;
}

object *filewatcherclient_manager(object *client) {
    filewatcherclient *x = as_client(client);
    return x && x->c_manager ? &x->c_manager->m_ob : nullptr;
}

void jpatcher_watchfile(object *p, int16_t path, const char *name) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    // A client is kept only if its manager is the one now found for (path, name). Setting the same
    // file again changes nothing; with another file the old client goes, and its manager too if
    // that was the last client and no notification is running.
    if (filewatcherclient *c = as_client(x->p_filewatcher)) {
        object *wanted = filewatchermanager_find(path, name);
        if (!c->c_manager || &c->c_manager->m_ob != wanted) {
            object_free(x->p_filewatcher);
            x->p_filewatcher = nullptr;
        }
    }
    // With a path of 0 or above no client is made, and one freed above leaves the patcher
    // unwatched.
    if (!x->p_filewatcher && path < 0)
        x->p_filewatcher = filewatcherclient_new(p, path, name);
    if (x->p_filewatcher)
        filewatcherclient_start(x->p_filewatcher);
}

// The writer's own watcher rested while it wrote, so nobody heard of the
// write: the others are told here. The writer's client outlives the
// notice, since only a patcher that reloads frees its own.
void jpatcher_watchfile_ownwrite(object *p) {
    jpatcher *x = qor::patcher_record(p);
    filewatcherclient *c = x ? as_client(x->p_filewatcher) : nullptr;
    if (!c || !c->c_manager)
        return;
    c->c_ownwrite = 1;
    // The call returns after the clients have been told, so the mark covers just this notice;
    // client_filechanged tests it.
    filewatchermanager_notify(&c->c_manager->m_ob);
    c->c_ownwrite = 0;
}

} // extern "C"
