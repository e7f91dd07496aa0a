/*
** core/registry/registry_internal.h
** What the registry's files share: the record classes, the pointer-map
** record, and the steps that registering, attaching and subscribing take
** from one another.
*/
#pragma once

#include "qor/class.h"
#include "qor/registry.h"

namespace qor {

/* The pointer map's record: where an object is registered. */
struct reg_object_pmap {
    object p_ob;
    void *p_object;
    symbol *p_name;
    symbol *p_namespace;
};

/* The record classes, registered in "nobox" by reg_object_init. */
qorclass *reg_object_class();
qorclass *reg_object_pmap_class();
qorclass *reg_object_subscription_entry_class();
qorclass *reg_object_subscriber_class();

/* A registration record for x under name (refcount 1, no clients), which
   x's fixed record then points to; null when x has no extension. */
reg_object *reg_object_new(void *x, symbol *name);
reg_object_pmap *reg_object_pmap_new(void *x, symbol *name, symbol *name_space);

/* Whether a live object is registered at that address; looked up in the
   pointer map without reading anything at the address, so any number may
   be asked (a pointer that arrived as an integer, from outside). */
bool registry_holds_object(const void *x);

/* The symbols every file of the registry reads. */
struct RegistrySymbols {
    symbol *empty, *nobox, *box, *plivet, *dictionary, *free, *subscribe_attach, *newcopy;
};
const RegistrySymbols &registry_symbols();

/* Attaches the subscribers waiting for name in name_space to x (those
   whose class filter x matches); true when there were any. */
bool registry_attach_waiting(symbol *name_space, symbol *name, void *x);

/* What delivery keeps for a registration, in the record's own block:
   reg_object_size() is the block's size, reg_clients_init readies it and
   reg_clients_free lets it go with the record. */
size_t reg_object_size();
void reg_clients_init(reg_object *r);
void reg_clients_free(reg_object *r);

/* The lock of r's client table: the table changes, and its delivery list
   is made, replaced or checked against it, only while this is held. A
   notification takes it on whatever thread and under whatever lock its
   caller holds (a value pushed under a parameter's own region, say), so
   it is a leaf: nothing taken inside it enters the global region or any
   other region, and a change takes it inside the global region. */
void reg_clients_lock(reg_object *r);
void reg_clients_unlock(reg_object *r);

class ClientTableLock {
public:
    explicit ClientTableLock(reg_object *r) : r_(r) { reg_clients_lock(r_); }
    ~ClientTableLock() { reg_clients_unlock(r_); }
    ClientTableLock(const ClientTableLock &) = delete;
    ClientTableLock &operator=(const ClientTableLock &) = delete;

private:
    reg_object *r_;
};

/* Under the client table's lock, after every change to r's client table:
   any change, or one client stored or removed (the list in use is then
   changed by that client alone rather than made again from the table). */
void reg_clients_changed(reg_object *r);
void reg_clients_attached(reg_object *r, void *client);
void reg_clients_detached(reg_object *r, void *client);

/* Tells r's clients n, in the table's order; false (nobody told) when the
   list could not be made, and then the caller walks the table itself. */
bool reg_clients_notify(reg_object *r, const notify_record &n);
/* The same, passing over `skip`: for a client that caused the
   notification and knows it has nothing to do with it. */
bool reg_clients_notify_skipping(reg_object *r, const notify_record &n, void *skip);
/* Whether r's clients, as its list in use holds them, are that one client
   alone (false while no list is made). Read without a lock: a client that
   attaches meanwhile may or may not be counted, as it may or may not be
   told of a notification under way. */
bool reg_clients_only(reg_object *r, void *client);

/* The freed unique names, oldest first. */
void unique_pool_add(symbol *name);
size_t unique_pool_size();

} // namespace qor

#include "core/threads/critical_region.h"

namespace qor {

/* Holds the global critical region for a scope. Registrations, clients
   and refcounts change only inside it; it is recursive for its owner. */
class GlobalRegion {
public:
    GlobalRegion() { critical_enter(critical_global()); }
    ~GlobalRegion() { critical_exit(critical_global()); }
    GlobalRegion(const GlobalRegion &) = delete;
    GlobalRegion &operator=(const GlobalRegion &) = delete;
};

} // namespace qor
