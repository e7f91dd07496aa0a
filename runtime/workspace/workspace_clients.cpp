/*
** runtime/workspace/workspace_clients.cpp
** The patchers the workspace keeps state for. A client's record is asked
** for whenever the client says it changed (its undo log came or went, it
** was saved) and kept under a key of its own, so that the data on disk
** always names the logs a crash would leave behind.
*/
#include "runtime/workspace/workspace.h"
#include "runtime/workspace/workspace_record.h"

#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

// The key each client's record is kept under, fixed when it joins: by the
// time a client is freed its registration is gone.
std::map<object *, std::string> &client_keys() {
    static auto *keys = new std::map<object *, std::string>; // until exit
    return *keys;
}

// The client's registered name is unique while it lives; records of an
// earlier session are taken out of the data before any client joins, so
// a name that comes round again meets nothing of theirs.
std::string registered_name(object *patcher) {
    symbol *name_space = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&name_space, &name, patcher) == QERR_NONE && name)
        return name->name;
    char text[32];
    std::snprintf(text, sizeof text, "client-%p", static_cast<void *>(patcher));
    return text;
}

std::string client_name(object *patcher) {
    auto known = client_keys().find(patcher);
    return known != client_keys().end() ? known->second : registered_name(patcher);
}

} // namespace

extern "C" {

qlong qorworkspace_hasclient(qorworkspace *ws, object *patcher) {
    return ws && ws->clients && patcher && linklist_objptr2index(ws->clients, patcher) >= 0;
}

qlong qorworkspace_addclient(qorworkspace *ws, object *patcher) {
    if (!ws || !ws->clients || !patcher || qorworkspace_hasclient(ws, patcher))
        return 0;
    client_keys()[patcher] = registered_name(patcher);
    linklist_append(ws->clients, patcher);
    qorworkspace_notifychange(ws, patcher);
    return 0;
}

void qorworkspace_notifychange(qorworkspace *ws, object *patcher) {
    if (!qorworkspace_hasclient(ws, patcher))
        return;
    const std::string name = client_name(patcher);
    dictionary *record = dictionary_new();
    if (!record)
        return;
    object_method(patcher, gensym("getqorworkspacedata"), record);
    if (dictionary_getentrycount(record) > 0) {
        qorworkspace_adddata(ws, name.c_str(), record);
        return;
    }
    object_free(record);
    dictionary *kept = nullptr;
    if (qorworkspace_getdata(ws, name.c_str(), &kept) == QERR_NONE)
        qorworkspace_removedata(ws, name.c_str());
}

void qorworkspace_removeclient_sync(qorworkspace *ws, object *patcher) {
    if (!qorworkspace_hasclient(ws, patcher))
        return;
    linklist_chuckobject(ws->clients, patcher);
    const std::string name = client_name(patcher);
    client_keys().erase(patcher);
    dictionary *kept = nullptr;
    if (qorworkspace_getdata(ws, name.c_str(), &kept) == QERR_NONE)
        qorworkspace_removedata(ws, name.c_str());
}

// Nothing waits on a later pass here: leaving is done at once.
void qorworkspace_removeclient(qorworkspace *ws, object *patcher) {
    qorworkspace_removeclient_sync(ws, patcher);
}

} // extern "C"
