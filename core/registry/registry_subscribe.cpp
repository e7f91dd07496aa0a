/*
** core/registry/registry_subscribe.cpp
** Subscriptions: a client waits for a name in a namespace and is attached
** to whatever registers there (of the class it asked for), and told so
** with "subscribe_attach".
*/
#include "core/registry/registry_internal.h"

#include "qor/object.h"

#include <atomic>

namespace qor {
namespace {

// Keeps clients that wait for a name in nested tables: a namespace leads to its names, a name to
// an entry, and the entry's e_subscribers maps a client to its record. object_subscribe stores the
// record first and then attaches the client to whatever holds the name now;
// registry_attach_waiting later walks the same records for an object x and attaches those whose
// filter fits. object_unsubscribe undoes both and drops the entry with its last subscriber. The
// tables are changed under GlobalRegion, which nested calls enter again, so it has to be
// re-entrant.
constexpr qlong kSubscriberSlots = 13;

// Namespace -> (name -> subscription entry); made on first need.
std::atomic<hashtab *> g_subscriptions{nullptr};

hashtab *subscriptions(bool make) {
    hashtab *table = g_subscriptions.load(std::memory_order_acquire);
    if (table || !make)
        return table;
    GlobalRegion region;
    // Look again inside the region: another thread may have made the table since the first load,
    // and a second table would replace it and lose its entries. If hashtab_new gives null, null is
    // stored and the next call with make set tries again.
    if (!(table = g_subscriptions.load(std::memory_order_acquire))) {
        table = hashtab_new(0);
        g_subscriptions.store(table, std::memory_order_release);
    }
    return table;
}

// A caller that passes make as true must already hold GlobalRegion, as
// object_regob_subscription_entry_get does: looking up and storing a new name table are two steps,
// and another thread could store its own between them.
hashtab *names_of(symbol *name_space, bool make) {
    hashtab *table = subscriptions(make);
    void *names = nullptr;
    if (!table || !name_space)
        return nullptr;
    if (hashtab_lookup(table, name_space, &names) == QERR_NONE || !make)
        return static_cast<hashtab *>(names);
    names = hashtab_new(0);
    if (names && hashtab_store(table, name_space, names) != QERR_NONE) {
        object_free(names);
        names = nullptr;
    }
    return static_cast<hashtab *>(names);
}

// Records are keyed by the client pointer alone, so a client has at most one per name, whatever
// class it asks for.
reg_object_subscriber *subscriber_of(reg_object_subscription_entry *e, void *client) {
    void *found = nullptr;
    if (!e->e_subscribers || hashtab_lookup(e->e_subscribers, client, &found) != QERR_NONE)
        return nullptr;
    return static_cast<reg_object_subscriber *>(found);
}

// A subscriber with a class filter attaches only to objects of that class.
qlong attach_subscriber(void *entry, void *x) {
    auto *s = static_cast<reg_object_subscriber *>(static_cast<hashtab_entry *>(entry)->e_value);
    symbol *filter = s->s_classname;
    // Null and the empty symbol both mean any class.
    if (filter && filter != registry_symbols().empty && filter != object_classname(x))
        return 0;
    object_attach(s->s_namespace, s->s_name, s->s_client);
    return 0;
}

} // namespace

// True means that somebody is subscribed, not that anybody was attached: if the one subscriber
// filters for a class other than x's, the result is still true.
bool registry_attach_waiting(symbol *name_space, symbol *name, void *x) {
    reg_object_subscription_entry *e = object_regob_subscription_entry_lookup(name_space, name);
    if (!e || !e->e_subscribers || hashtab_getsize(e->e_subscribers) == 0)
        return false;
    hashtab_funall(e->e_subscribers, attach_subscriber, x);
    return true;
}

} // namespace qor

using namespace qor;

extern "C" {

reg_object_subscription_entry *object_regob_subscription_entry_lookup(symbol *name_space,
                                                                      symbol *s) {
    hashtab *names = names_of(name_space, false);
    void *e = nullptr;
    if (!names || !s || hashtab_lookup(names, s, &e) != QERR_NONE)
        return nullptr;
    return static_cast<reg_object_subscription_entry *>(e);
}

reg_object_subscription_entry *object_regob_subscription_entry_get(symbol *name_space, symbol *s) {
    if (!name_space || !s)
        return nullptr;
    GlobalRegion region;
    if (reg_object_subscription_entry *e = object_regob_subscription_entry_lookup(name_space, s))
        return e;
    hashtab *names = names_of(name_space, true);
    if (!names)
        return nullptr;
    auto *e = static_cast<reg_object_subscription_entry *>(
        object_alloc(reg_object_subscription_entry_class()));
    if (!e)
        return nullptr;
    // Names and subscriber table are set before hashtab_store makes the entry visible, because
    // object_regob_subscription_entry_lookup enters no region itself.
    e->e_namespace = name_space;
    e->e_name = s;
    e->e_subscribers = hashtab_new(kSubscriberSlots);
    if (!e->e_subscribers || hashtab_store(names, s, e) != QERR_NONE) {
        freeobject(e);
        return nullptr;
    }
    return e;
}

qerr object_regob_subscription_entry_delete(symbol *name_space, symbol *s) {
    hashtab *names = names_of(name_space, false);
    if (!names || !s)
        return QERR_GENERIC;
    GlobalRegion region;
    return hashtab_delete(names, s) == QERR_NONE ? QERR_NONE : QERR_GENERIC;
}

// Null is returned on failure, for a client already subscribed, and also when nothing holds the
// name yet; in that last case the subscription stands.
void *object_subscribe(symbol *name_space, symbol *s, symbol *classname, void *client) {
    if (!client)
        return nullptr;
    {
        GlobalRegion region;
        reg_object_subscription_entry *e = object_regob_subscription_entry_get(name_space, s);
        if (!e || subscriber_of(e, client))
            return nullptr;
        auto *subscriber =
            static_cast<reg_object_subscriber *>(object_alloc(reg_object_subscriber_class()));
        if (!subscriber)
            return nullptr;
        subscriber->s_namespace = name_space;
        subscriber->s_name = s;
        subscriber->s_classname = classname;
        subscriber->s_client = client;
        // Stored before the object_attach below, so an object registered between the two steps
        // still finds the client waiting.
        if (hashtab_store(e->e_subscribers, client, subscriber) != QERR_NONE) {
            freeobject(subscriber);
            return nullptr;
        }
    }
    // Whatever holds the name already is attached whatever its class.
    void *x = object_attach(name_space, s, client);
    if (x)
        object_notify_specific(x, registry_symbols().subscribe_attach, x, client);
    return x;
}

qerr object_unsubscribe(symbol *name_space, symbol *s, symbol *classname, void *client) {
    (void)classname;
    if (!client)
        return QERR_GENERIC;
    GlobalRegion region;
    reg_object_subscription_entry *e = object_regob_subscription_entry_lookup(name_space, s);
    if (!e || !subscriber_of(e, client))
        return QERR_GENERIC;
    hashtab_delete(e->e_subscribers, client);
    object_detach(name_space, s, client);
    if (hashtab_getsize(e->e_subscribers) == 0)
        object_regob_subscription_entry_delete(name_space, s);
    return QERR_NONE;
}

} // extern "C"
