/*
** core/messaging/named_connection.cpp — the legacy named connection: a rendezvous
** by name between one server and the clients threaded through their own
** next fields, who are told when the server comes ("newserver") and goes
** ("freeserver").
*/
#include "core/classes/class_record.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/through.h"

#include <cstdio>
#include <mutex>

namespace {

// Lets a server and its clients find each other by name, whichever comes first. The record hangs
// on the name symbol's thing and is made by the first side to arrive. Clients are not copied into
// a list: each holds its own next field, which the c_next callback reads and locates, so every
// walk depends on that callback. Clients hear of a server's arrival and departure through
// messages, and a record with clients outlives its server.
struct connection {
    object c_ob;
    symbol *c_name;
    object *c_server;
    void *c_first;
    connection_nextfn c_next;
};

qorclass *s_class;
symbol *s_newserver, *s_freeserver;

void connection_free(connection *x) {
    // The name is released only if it still points at this record, so a later binding is left
    // alone.
    if (x->c_name && x->c_name->thing == &x->c_ob)
        x->c_name->thing = nullptr;
}

void make_class() {
    s_newserver = gensym("newserver");
    s_freeserver = gensym("freeserver");
    s_class = class_new("connection", nullptr, qor::as_method(connection_free), sizeof(connection),
                        nullptr, 0);
}

qorclass *connection_class() {
    static std::once_flag once;
    std::call_once(once, make_class);
    return s_class;
}

symbol *name_symbol(const char *name) {
    char buf[256];
    // 246 characters, the 8 of the suffix and the final zero make 255, which fits the buffer.
    // Longer names are cut, so two that agree in their first 246 characters meet at the same
    // record. A null name counts as an empty one.
    snprintf(buf, sizeof buf, "%.246s.connect", name ? name : "");
    return gensym(buf);
}

// Null both for an unbound name and for one bound to another class of object. Callers look at
// s->thing to tell these apart before making a record.
connection *bound(symbol *s) {
    object *thing = s->thing;
    return thing && object_class(thing) == connection_class()
               ? reinterpret_cast<connection *>(thing)
               : nullptr;
}

connection *make(symbol *s, object *server, void *first) {
    qorclass *c = connection_class();
    auto *x = c ? static_cast<connection *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->c_name = s;
    x->c_server = server;
    x->c_first = first;
    x->c_next = nullptr;
    s->thing = &x->c_ob;
    return x;
}

using client_method = void (*)(void *client, object *server, void *arg);

void connection_message(connection *x, symbol *selector, void *arg) {
    // c_next is null until the first client arrives, so there is nobody to tell.
    if (!x->c_next)
        return;
    for (void *c = x->c_first; c;) {
        void **slot = nullptr;
        // Fetched before the client is called, because the client may unlink itself in its method
        // and clear its next field.
        void *next = x->c_next(c, &slot);
        if (method m = getfn(static_cast<object *>(c), selector))
            reinterpret_cast<client_method>(reinterpret_cast<void (*)()>(m))(c, x->c_server, arg);
        c = next;
    }
}

void unlink_client(connection *x, void *client) {
    if (!x->c_next)
        return;
    // Holding the address of the link treats the head and later clients alike. For A, B, C and
    // client B, link is A's next field and receives C.
    void **link = &x->c_first;
    while (*link) {
        void **slot = nullptr;
        void *next = x->c_next(*link, &slot);
        if (*link == client) {
            *link = next;
            if (slot)
                *slot = nullptr;
            return;
        }
        if (!slot)
            return;
        link = slot;
    }
}

} // namespace

extern "C" {

void connection_server(object *server, const char *name) {
    symbol *s = name_symbol(name);
    connection *x = bound(s);
    if (!x) {
        // A name already used by another kind of object is left alone, and the server is not
        // connected.
        if (!s->thing)
            make(s, server, nullptr);
        return;
    }
    // connection_message passes c_server along, so the old server must still be in place for
    // "freeserver" and the new one for "newserver".
    if (x->c_server)
        connection_message(x, s_freeserver, nullptr);
    x->c_server = server;
    connection_message(x, s_newserver, nullptr);
}

// Returns the server, null when none has come yet, or -1 when the client is refused.
void *connection_client(object *client, const char *name, symbol *servername,
                        connection_nextfn next) {
    symbol *s = name_symbol(name);
    connection *x = bound(s);
    if (!x) {
        if (s->thing || !next)
            return reinterpret_cast<void *>(-1);
        void **slot = nullptr;
        // Called for the slot alone: clearing it makes the client the end of the list, whatever
        // its next field held before.
        next(client, &slot);
        if (slot)
            *slot = nullptr;
        x = make(s, nullptr, client);
        if (!x)
            return reinterpret_cast<void *>(-1);
        x->c_next = next;
        return nullptr;
    }
    // The class is checked only when a server is present; a client that comes first is accepted
    // with any servername.
    if (x->c_server && object_classname(x->c_server) != servername)
        return reinterpret_cast<void *>(-1);
    if (!next)
        return reinterpret_cast<void *>(-1);
    x->c_next = next;
    void **slot = nullptr;
    next(client, &slot);
    if (slot)
        *slot = nullptr;
    // Appends at the tail, so clients are told in order of arrival.
    void **link = &x->c_first;
    while (*link) {
        void **nextslot = nullptr;
        next(*link, &nextslot);
        if (!nextslot)
            return reinterpret_cast<void *>(-1);
        link = nextslot;
    }
    *link = client;
    return x->c_server;
}

void connection_send(object *server, const char *name, symbol *selector, void *arg) {
    connection *x = bound(name_symbol(name));
    // Only the current server may send. The null test keeps a null caller from matching a record
    // without a server.
    if (x && x->c_server == server && server)
        connection_message(x, selector, arg);
}

void connection_delete(object *obj, const char *name) {
    connection *x = bound(name_symbol(name));
    if (!x || !obj)
        return;
    if (x->c_server == obj) {
        // With no clients left the record goes too, and its free method releases the name.
        if (!x->c_first) {
            freeobject(x);
            return;
        }
        // Sent while c_server is still set, so that clients receive the departing server. The
        // record then stays, and the next server finds the same clients.
        connection_message(x, s_freeserver, nullptr);
        x->c_server = nullptr;
        return;
    }
    unlink_client(x, obj);
}

} // extern "C"
