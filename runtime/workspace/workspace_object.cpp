/*
** runtime/workspace/workspace_object.cpp
** The workspace object "qorworkspace": its class, the one global
** instance kept in the application object's extension, and the store of
** per-patcher data keyed by patcher name.
*/
#include "runtime/workspace/workspace.h"
#include "runtime/workspace/workspace_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <string>

namespace {

// Keeps the records of all patchers in one dictionary inside an object, along with the client
// list, the kept copy and the deferred write that the other workspace code works with. Each store
// or removal arms a queue element, and its callback writes the global workspace out. The global
// instance is made on first request and held both here and in the application object's extension;
// freeing it clears both places. The quit task installed with the class frees it at the end.
qorclass *s_workspace_class = nullptr;
qorworkspace *s_global_qorworkspace = nullptr;

symbol *extension_key() { return gensym("workspace"); }

// A change is written out when the main queue next runs, so that a burst
// of changes makes one write.
void changetask_run(void *owner) {
    // A workspace that is not the global one arms its element as well, but the write takes the
    // global data, so such a change gives no reason for it.
    if (owner == s_global_qorworkspace)
        qorworkspace_writetodisk();
}

void *workspace_alloc() {
    auto *ws = static_cast<qorworkspace *>(object_alloc(s_workspace_class));
    if (!ws)
        return nullptr;
    ws->data = dictionary_new();
    ws->clients = linklist_new();
    ws->spare = linklist_new();
    ws->changetask = qelem_new(ws, changetask_run);
    ws->restoredepth = 0;
    ws->restoreflag = 0;
    ws->quitting = 0;
    ws->keptcopy = nullptr;
    // Every member has a value by now, so object_free can run workspace_destroy on a half-made
    // object, where null members are skipped.
    if (!ws->data || !ws->clients || !ws->spare || !ws->changetask) {
        object_free(ws);
        return nullptr;
    }
    return ws;
}

void workspace_destroy(qorworkspace *ws) {
    // The element goes before the data that its callback would write.
    if (ws->changetask)
        qelem_free(ws->changetask);
    if (ws->data)
        object_free(ws->data);
    if (ws->keptcopy)
        object_free(ws->keptcopy);
    if (ws->clients)
        linklist_chuck(ws->clients);
    if (ws->spare)
        linklist_chuck(ws->spare);
    ws->changetask = nullptr;
    ws->data = ws->keptcopy = nullptr;
    ws->clients = ws->spare = nullptr;
    // Once the pointer is cleared, qorworkspace_getglobal makes a new instance and cannot return
    // the freed one.
    if (s_global_qorworkspace == ws) {
        s_global_qorworkspace = nullptr;
        if (object *app = gensym("qor")->thing)
            object_obex_chuck(app, extension_key());
    }
}

void quit_task(void *) { qorworkspace_shutdown(); }

void touch(qorworkspace *ws) {
    if (ws->changetask)
        qelem_set(ws->changetask);
}

} // namespace

namespace qor {

symbol *qorworkspace_key(const char *name) {
    // The name "main" is kept under "qorworkspacedata-main", and a null name under the bare
    // prefix.
    std::string key = "qorworkspacedata-";
    key += name ? name : "";
    return gensym(key.c_str());
}

qorworkspace *qorworkspace_current() { return s_global_qorworkspace; }

bool qorworkspace_quitting(const qorworkspace *ws) { return ws && ws->quitting; }

dictionary *qorworkspace_data(const qorworkspace *ws) { return ws ? ws->data : nullptr; }

void qorworkspace_adopt(qorworkspace *ws, dictionary *d, bool unclean) {
    if (!ws)
        return;
    // Null keeps the present data and changes only the flag. The old data is freed first, so `d`
    // must not be that same dictionary.
    if (d) {
        if (ws->data)
            object_free(ws->data);
        ws->data = d;
    }
    ws->restoreflag = unclean ? 1 : 0;
}

} // namespace qor

extern "C" {

void qorworkspace_initclass() {
    if (s_workspace_class)
        return;
    qorclass *c =
        class_new("qorworkspace", qor::as_method(workspace_alloc),
                  qor::as_method(workspace_destroy), sizeof(qorworkspace), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    // Set only on success, so a failed attempt can be repeated, while the quit task is installed a
    // single time.
    s_workspace_class = c;
    quittask_install(quit_task, nullptr);
}

qorworkspace *qorworkspace_new() {
    qorworkspace_initclass();
    return s_workspace_class ? static_cast<qorworkspace *>(workspace_alloc()) : nullptr;
}

void qorworkspace_free(qorworkspace *ws) {
    if (ws)
        object_free(ws);
}

qorworkspace *qorworkspace_getglobal() {
    if (s_global_qorworkspace)
        return s_global_qorworkspace;
    qorworkspace *ws = qorworkspace_new();
    if (!ws)
        return nullptr;
    s_global_qorworkspace = ws;
    // The extension gets a reference, which workspace_destroy takes out again.
    if (object *app = gensym("qor")->thing)
        object_obex_storeflags(app, extension_key(), ws, OBEX_STORE_REF);
    return ws;
}

void qorworkspace_shutdown() {
    // The destroy clears the global pointer, so a second call finds nothing to free.
    if (s_global_qorworkspace)
        object_free(s_global_qorworkspace);
}

qerr qorworkspace_adddata(qorworkspace *ws, const char *name, dictionary *d) {
    if (!ws || !ws->data || !d)
        return QERR_GENERIC;
    qerr err = dictionary_appenddictionary(ws->data, qor::qorworkspace_key(name),
                                           reinterpret_cast<object *>(d));
    touch(ws);
    return err;
}

qerr qorworkspace_getdata(qorworkspace *ws, const char *name, dictionary **d) {
    if (!d)
        return QERR_GENERIC;
    *d = nullptr;
    // The result is already null here, so every failure hands back null.
    if (!ws || !ws->data)
        return QERR_GENERIC;
    object *found = nullptr;
    qerr err = dictionary_getdictionary(ws->data, qor::qorworkspace_key(name), &found);
    if (err == QERR_NONE)
        *d = reinterpret_cast<dictionary *>(found);
    return err;
}

qerr qorworkspace_removedata(qorworkspace *ws, const char *name) {
    if (!ws || !ws->data)
        return QERR_GENERIC;
    qerr err = dictionary_deleteentry(ws->data, qor::qorworkspace_key(name));
    touch(ws);
    return err;
}

} // extern "C"
