/*
** core/messaging/notify_deliver.cpp
** Delivering notifications: an object tells itself (when it asked to),
** then every client attached to its registration, then, for an object
** held in a box, the box and the box's clients. Delivery is synchronous on
** the calling thread; each receiver's notify function is looked up once
** and cached in its extension, and the clients are read from the
** registration's flat list (core/registry/registry_clients.cpp).
*/
#include "core/objects/obex_record.h"
#include "core/objects/obex_services.h"
#include "core/objects/object_internal.h"
#include "core/registry/registry_internal.h"

#include "qor/message.h"
#include "qor/object.h"

namespace qor {
namespace {

using NotifyFn = void *(*)(void *, symbol *, symbol *, void *, void *);

void call_notify(void *receiver, const notify_record &n) {
    if (method fn = object_obex_notify_get(receiver))
        function_cast<NotifyFn>(fn)(receiver, n.n_name, n.n_message, n.n_sender, n.n_data);
}

qlong notify_client_entry(void *entry, void *record) {
    return object_obex_notify_fn(static_cast<hashtab_entry *>(entry)->e_key, record);
}

struct Skipping {
    notify_record n;
    void *skip;
};

qlong notify_client_entry_skipping(void *entry, void *data) {
    auto *s = static_cast<Skipping *>(data);
    void *client = static_cast<hashtab_entry *>(entry)->e_key;
    return client == s->skip ? 0 : object_obex_notify_fn(client, &s->n);
}

// Box objects that draw themselves are their own box; the others pass
// their notifications on to the box that holds them.
bool passes_to_box(object *x, const mobex *record) {
    qorclass *c = object_class_of(x);
    return record->box && record->box != x && class_is_box(c) && !class_is_ui(c);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr object_notify(void *x, symbol *message, void *data) {
    if (object_isnogood(x))
        return QERR_GENERIC;
    mobex *record = mobex_of(x);
    if (!record)
        return QERR_NONE;
    notify_record n{record->name, message, x, data};
    const int64_t flags = mobex_flags(record);
    if (flags & OBEX_FLAG_SELFNOTIFY)
        call_notify(x, n);
    auto *r = reinterpret_cast<reg_object *>(record->registration);
    if ((flags & OBEX_FLAG_HASCLIENTS) && r) {
        n.n_name = r->r_name;
        if (!reg_clients_notify(r, n) && r->r_clients)
            hashtab_funall(r->r_clients, notify_client_entry, &n);
    }
    if (passes_to_box(static_cast<object *>(x), record))
        object_notify(record->box, message, data);
    return QERR_NONE;
}

qerr object_notify_skipping(void *x, symbol *message, void *data, void *skip) {
    if (object_isnogood(x))
        return QERR_GENERIC;
    mobex *record = mobex_of(x);
    if (!record)
        return QERR_NONE;
    Skipping s{{record->name, message, x, data}, skip};
    const int64_t flags = mobex_flags(record);
    if ((flags & OBEX_FLAG_SELFNOTIFY) && x != skip)
        call_notify(x, s.n);
    auto *r = reinterpret_cast<reg_object *>(record->registration);
    // The one who caused it as the only client: nobody else to tell, and
    // nothing to count.
    if ((flags & OBEX_FLAG_HASCLIENTS) && r && !reg_clients_only(r, skip)) {
        s.n.n_name = r->r_name;
        if (!reg_clients_notify_skipping(r, s.n, skip) && r->r_clients)
            hashtab_funall(r->r_clients, notify_client_entry_skipping, &s);
    }
    if (passes_to_box(static_cast<object *>(x), record) && record->box != skip)
        object_notify(record->box, message, data);
    return QERR_NONE;
}

bool object_notify_reaches_others(void *x, void *skip) {
    if (object_isnogood(x))
        return false;
    mobex *record = mobex_of(x);
    if (!record)
        return false;
    const int64_t flags = mobex_flags(record);
    if ((flags & OBEX_FLAG_SELFNOTIFY) && x != skip)
        return true;
    auto *r = reinterpret_cast<reg_object *>(record->registration);
    if ((flags & OBEX_FLAG_HASCLIENTS) && r && !reg_clients_only(r, skip))
        return true;
    return passes_to_box(static_cast<object *>(x), record) && record->box != skip;
}

qerr object_notify_specific(void *x, symbol *message, void *data, void *client) {
    if (object_isnogood(x))
        return QERR_GENERIC;
    if (!client)
        return QERR_NONE;
    mobex *record = mobex_of(x);
    call_notify(client, {record ? record->name : nullptr, message, x, data});
    return QERR_NONE;
}

qlong object_obex_notify_fn(void *client, void *record) {
    if (client && record)
        call_notify(client, *static_cast<notify_record *>(record));
    return 0;
}

} // extern "C"
