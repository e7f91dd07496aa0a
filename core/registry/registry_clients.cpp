/*
** core/registry/registry_clients.cpp
** The clients of a registration as notification reads them: a flat list
** of (client, notify function) in the client table's order, made by the
** first notification after the table changes and read with no lock, no
** allocation and no look-up in the clients' extensions. A list that a
** change replaces while notifications still walk it waits, marked stale,
** until no notification of that registration is in progress. Making,
** replacing and checking lists happens under the table's own lock, never
** the global region: a notification may come from a thread that holds
** the global region (a scheduler's pass) or a lock that such a thread
** takes after it (a parameter's region), and must not order the two.
*/
#include "core/containers/hashtab_internal.h"
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "core/registry/registry_internal.h"

#include "qor/message.h"
#include "qor/object.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace qor {
namespace {

struct client_slot {
    void *client;
    notify_method notify;
    qlong place; // the client's slot in the table, which orders the list
};

// The slots follow the head in the same block.
struct client_list {
    std::atomic<bool> stale{false}; // the table changed since the list was made
    client_list *retired_next = nullptr;
    qlong count = 0;
    client_slot *slots() { return reinterpret_cast<client_slot *>(this + 1); }
};

// Kept after the public record, in the same block: the record's layout is
// the C API's and stays as it is.
struct reg_delivery {
    std::atomic<client_list *> current{nullptr}; // null: to be made
    std::atomic<void *> lone{nullptr}; // the one client of `current`, if it holds one
    std::atomic<int32_t> readers{0};             // notifications walking a list
    std::atomic<bool> any_retired{false};
    client_list *retired = nullptr; // changed only under `table`
    std::mutex table; // the client table's lock: see reg_clients_lock
};

struct reg_record {
    reg_object r;
    reg_delivery d;
};

reg_delivery &delivery_of(reg_object *r) { return reinterpret_cast<reg_record *>(r)->d; }

client_list *list_new(qlong capacity) {
    void *block = std::malloc(sizeof(client_list) + size_t(capacity) * sizeof(client_slot));
    return block ? new (block) client_list : nullptr;
}

void list_free(client_list *list) {
    list->~client_list();
    std::free(list);
}

struct Filling {
    client_list *list;
    qlong capacity;
    hashtab *table;
};

// Clients without a notify method would only be stepped over: they are
// left out.
qlong fill_slot(void *entry, void *filling) {
    auto *f = static_cast<Filling *>(filling);
    void *client = static_cast<hashtab_entry *>(entry)->e_key;
    method fn = client ? object_obex_notify_get(client) : nullptr;
    if (fn && f->list->count < f->capacity)
        f->list->slots()[f->list->count++] = {client, function_cast<notify_method>(fn),
                                              ht_slot(f->table, client)};
    return 0;
}

// What `lone` says of a list about to be in use.
void *lone_client(const client_list *list) {
    return list && list->count == 1 ? const_cast<client_list *>(list)->slots()[0].client : nullptr;
}

// Under the table's lock, so that no attach or detach comes between the
// walk of the table and the list taking its place.
client_list *list_make(reg_object *r) {
    reg_delivery &d = delivery_of(r);
    std::lock_guard<std::mutex> held(d.table);
    if (client_list *there = d.current.load())
        return there;
    const qlong capacity = r->r_clients ? hashtab_getsize(r->r_clients) : 0;
    client_list *list = list_new(capacity);
    if (!list)
        return nullptr;
    Filling filling{list, capacity, r->r_clients};
    if (r->r_clients)
        hashtab_funall(r->r_clients, fill_slot, &filling);
    d.lone.store(lone_client(list));
    d.current.store(list);
    return list;
}

// Under the table's lock. A notification that began before a list was
// retired counts among the readers until it ends; one that begins after
// cannot reach a retired list. So with no readers, none is in use.
void reclaim_if_idle(reg_delivery &d) {
    if (!d.retired || d.readers.load() != 0)
        return;
    while (client_list *list = d.retired) {
        d.retired = list->retired_next;
        list_free(list);
    }
    d.any_retired.store(false, std::memory_order_relaxed);
}

bool still_attached(reg_object *r, void *client) {
    std::lock_guard<std::mutex> held(delivery_of(r).table);
    void *there = nullptr;
    return r->r_clients && hashtab_lookup(r->r_clients, client, &there) == QERR_NONE;
}

// Once the table has changed, a client is told only while it is still
// attached: an earlier client may have detached it on the way.
template <bool Skipping>
void deliver(reg_object *r, client_list *list, const notify_record &n, void *skip = nullptr) {
    client_slot *slots = list->slots();
    for (qlong i = 0; i < list->count; i++) {
        const client_slot &s = slots[i];
        if constexpr (Skipping)
            if (s.client == skip)
                continue;
        if (list->stale.load(std::memory_order_acquire) && !still_attached(r, s.client))
            continue;
        s.notify(s.client, n.n_name, n.n_message, n.n_sender, n.n_data);
    }
}

} // namespace

size_t reg_object_size() { return sizeof(reg_record); }

void reg_clients_init(reg_object *r) { new (&delivery_of(r)) reg_delivery; }

void reg_clients_free(reg_object *r) {
    reg_delivery &d = delivery_of(r);
    {
        std::lock_guard<std::mutex> held(d.table);
        d.lone.store(nullptr);
        if (client_list *list = d.current.exchange(nullptr))
            list_free(list);
        while (client_list *list = d.retired) {
            d.retired = list->retired_next;
            list_free(list);
        }
    }
    d.~reg_delivery();
}

void reg_clients_lock(reg_object *r) { delivery_of(r).table.lock(); }

void reg_clients_unlock(reg_object *r) { delivery_of(r).table.unlock(); }

namespace {

// The list after one client came or went, made from the list in use
// without walking the table or asking any client but that one for its
// notify function: the list a walk of the changed table would make. Null
// when there is no list in use or no memory (a notification then makes it).
client_list *list_changed_by(reg_object *r, void *client, bool came) {
    client_list *old = delivery_of(r).current.load();
    if (!old || !r->r_clients)
        return nullptr;
    const client_slot *from = old->slots();
    if (!came) {
        client_list *list = list_new(old->count);
        if (!list)
            return nullptr;
        for (qlong i = 0; i < old->count; i++)
            if (from[i].client != client)
                list->slots()[list->count++] = from[i];
        return list;
    }
    method fn = object_obex_notify_get(client);
    client_list *list = list_new(old->count + 1);
    if (!list)
        return nullptr;
    // A client stored in the table goes last in its slot's bucket.
    const qlong place = ht_slot(r->r_clients, client);
    qlong i = 0;
    client_slot *to = list->slots();
    for (; i < old->count && from[i].place <= place; i++)
        to[list->count++] = from[i];
    if (fn)
        to[list->count++] = {client, function_cast<notify_method>(fn), place};
    for (; i < old->count; i++)
        to[list->count++] = from[i];
    return list;
}

void retire_and_replace(reg_object *r, client_list *made);

} // namespace

void reg_clients_changed(reg_object *r) { retire_and_replace(r, nullptr); }

void reg_clients_attached(reg_object *r, void *client) {
    retire_and_replace(r, list_changed_by(r, client, true));
}

void reg_clients_detached(reg_object *r, void *client) {
    retire_and_replace(r, list_changed_by(r, client, false));
}

namespace {

void retire_and_replace(reg_object *r, client_list *made) {
    reg_delivery &d = delivery_of(r);
    d.lone.store(lone_client(made));
    if (client_list *old = d.current.exchange(made)) {
        old->stale.store(true, std::memory_order_release);
        old->retired_next = d.retired;
        d.retired = old;
        d.any_retired.store(true, std::memory_order_relaxed);
    }
    reclaim_if_idle(d);
}

} // namespace

namespace {

template <bool Skipping> bool notify_clients(reg_object *r, const notify_record &n, void *skip) {
    reg_delivery &d = delivery_of(r);
    // Counted before the list is read, and the list read in the same
    // total order a change retires it in: see reclaim_if_idle.
    d.readers.fetch_add(1);
    client_list *list = d.current.load();
    if (!list)
        list = list_make(r);
    if (list)
        deliver<Skipping>(r, list, n, skip);
    if (d.readers.fetch_sub(1) == 1 && d.any_retired.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> held(d.table);
        reclaim_if_idle(d);
    }
    return list != nullptr;
}

} // namespace

bool reg_clients_notify(reg_object *r, const notify_record &n) {
    return notify_clients<false>(r, n, nullptr);
}

bool reg_clients_notify_skipping(reg_object *r, const notify_record &n, void *skip) {
    return notify_clients<true>(r, n, skip);
}

bool reg_clients_only(reg_object *r, void *client) {
    return client && delivery_of(r).lone.load(std::memory_order_acquire) == client;
}

} // namespace qor
