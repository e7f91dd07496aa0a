/*
** core/registry/registry_attach.cpp
** Attaching clients to registered objects and detaching them: the
** registration's table of clients on one side, the client's own count and
** list of servers on the other, so that a client being freed can leave
** every object it listens to.
*/
#include "core/objects/obex_record.h"
#include "core/containers/linklist_internal.h"
#include "core/registry/registry_internal.h"

#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/post.h"

namespace qor {
namespace {

constexpr qlong kClientSlots = 13;

void set_flag(void *x, int64_t bit, bool on) {
    if (!object_obex_enforce(x))
        return;
    if (mobex *record = mobex_of(x))
        mobex_setflags(record, bit, on);
}

// A client's servers are the objects it is attached to: a client of few
// servers answers whether it listens to x sooner than x's table of
// clients, which grows with every client.
constexpr int64_t kFewServers = 8;

bool serves(void *client, void *x, reg_object *r) {
    if (const mobex *record = mobex_of(client); record && record->servercount <= kFewServers) {
        if (record->servercount <= 1)
            return record->servercount == 1 && record->servers == x;
        return linklist_objptr2index(static_cast<linklist *>(record->servers), x) >= 0;
    }
    void *there = nullptr;
    return hashtab_lookup(r->r_clients, client, &there) == QERR_NONE;
}

symbol *classname_or_empty(void *x) {
    symbol *name = x ? object_classname(x) : nullptr;
    return name ? name : registry_symbols().empty;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void *object_attach(symbol *name_space, symbol *s, void *client) {
    if (!client)
        return nullptr;
    GlobalRegion region;
    reg_object *r = object_findregistered_regob(name_space, s);
    void *x = r ? r->r_object : nullptr;
    if (!x)
        return nullptr;
    if (x == client) {
        set_flag(x, OBEX_FLAG_SELFNOTIFY, true);
        return x;
    }
    set_flag(x, OBEX_FLAG_HASCLIENTS, true);
    // The client's extension is made before the client enters the table:
    // a notification making its list reads it without the global region.
    object_obex_enforce(client);
    // Made outside the table's lock, which covers no object's making;
    // only this region stores the table, so nobody makes one meanwhile.
    hashtab *made = r->r_clients ? nullptr : hashtab_new(kClientSlots);
    if (!r->r_clients && !made)
        return nullptr;
    bool already = false, stored = false;
    {
        ClientTableLock table(r);
        if (made)
            r->r_clients = made;
        already = serves(client, x, r);
        // Known to be absent: the new entry goes last in its bucket, as any
        // store of a new key would put it, without the bucket searched again.
        stored = !already && hashtab_storeflags(r->r_clients, client, client,
                                                HASHTAB_REFERENCE | HASHTAB_DUPLICATE) == QERR_NONE;
        if (stored)
            reg_clients_attached(r, client);
    }
    if (already && g_qor_debug)
        post("object_attach: object %p is already attached to object %p", client, x);
    if (stored)
        object_attach_addserver(client, x);
    return x;
}

qerr object_detach(symbol *name_space, symbol *s, void *client) {
    if (!client)
        return QERR_GENERIC;
    GlobalRegion region;
    reg_object *r = object_findregistered_regob(name_space, s);
    void *x = r ? r->r_object : nullptr;
    if (!x)
        return QERR_GENERIC;
    if (x == client) {
        set_flag(x, OBEX_FLAG_SELFNOTIFY, false);
        return QERR_NONE;
    }
    if (!r->r_clients) {
        set_flag(x, OBEX_FLAG_HASCLIENTS, false);
        return QERR_GENERIC;
    }
    bool was_attached = false;
    {
        ClientTableLock table(r);
        was_attached = hashtab_chuckkey(r->r_clients, client) == QERR_NONE;
        if (was_attached)
            reg_clients_detached(r, client);
    }
    if (hashtab_getsize(r->r_clients) == 0)
        set_flag(x, OBEX_FLAG_HASCLIENTS, false);
    if (was_attached)
        object_detach_removeserver(client, x);
    else if (g_qor_debug)
        post("object_detach: object %p wasn't attached to object %p", client, x);
    return QERR_NONE;
}

qerr object_attach_byptr(void *client, void *registered) {
    symbol *name_space = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&name_space, &name, registered) != QERR_NONE) {
        error("object_attach_byptr: %s is not registered. trying to attach %s",
              classname_or_empty(registered)->name, classname_or_empty(client)->name);
        return QERR_GENERIC;
    }
    object_attach(name_space, name, client);
    return QERR_NONE;
}

qerr object_attach_byptr_register(void *client, void *x, symbol *name_space) {
    symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, x) != QERR_NONE) {
        // A fresh unique name is free, so x itself is the holder.
        if (!object_register(name_space, symbol_unique(), x))
            return QERR_GENERIC;
    }
    return object_attach_byptr(client, x);
}

qerr object_detach_byptr(void *client, void *registered) {
    symbol *name_space = nullptr, *name = nullptr;
    const qerr found = object_findregisteredbyptr(&name_space, &name, registered);
    if (found == QERR_NONE)
        object_detach(name_space, name, client);
    return found;
}

qerr object_attach_addserver(void *client, void *server) {
    if (!object_obex_enforce(client))
        return QERR_GENERIC;
    mobex *record = mobex_of(client);
    if (!record)
        return QERR_GENERIC;
    GlobalRegion region;
    if (record->servercount == 0) {
        record->servers = server;
    } else if (record->servercount == 1) {
        linklist *list = linklist_new();
        if (!list)
            return QERR_OUTOFMEM;
        linklist_flags(list, LINKLIST_REFERENCE);
        linklist_append(list, record->servers);
        linklist_append(list, server);
        record->servers = list;
    } else {
        linklist_append(static_cast<linklist *>(record->servers), server);
    }
    record->servercount++;
    return QERR_NONE;
}

qerr object_detach_removeserver(void *client, void *server) {
    mobex *record = mobex_of(client);
    if (!record)
        return QERR_GENERIC;
    GlobalRegion region;
    if (record->servercount == 1) {
        if (record->servers == server) {
            record->servers = nullptr;
            record->servercount = 0;
        }
        return QERR_NONE;
    }
    if (record->servercount < 2)
        return QERR_NONE;
    // A client of many servers leaves the newest or the oldest first as a
    // rule: neither walks the list.
    auto *list = static_cast<linklist *>(record->servers);
    if (ll_chuck_from_ends(list, server) != QERR_NONE)
        return QERR_NONE;
    if (--record->servercount == 1) {
        record->servers = linklist_getindex(list, 0);
        linklist_chuck(list);
    }
    return QERR_NONE;
}

} // extern "C"
