/*
** qor/registry.h
** Registration by name: objects registered under a name in a namespace,
** found again by name or by pointer, attached to by clients that hear the
** object's notifications, and subscriptions that attach a client as soon
** as something is registered under a name. Sending a notification
** (object_notify) is declared with the message functions in qor/message.h.
*/
#ifndef QOR_REGISTRY_H
#define QOR_REGISTRY_H

#include "qor/hashtab.h"

QOR_BEGIN_DECLS

#if defined(__GNUC__)
#define QOR_MUST_USE __attribute__((warn_unused_result))
#else
#define QOR_MUST_USE
#endif

/* A registration: one name in one namespace held by one object. */
typedef struct _reg_object {
    object r_ob;
    symbol *r_name;
    void *r_object;
    qlong r_refcount;   /* registrations of this object under this name */
    hashtab *r_clients; /* client -> client; made on the first attach */
} reg_object;

/* Names a client subscribed to before (or after) anything was registered. */
typedef struct _reg_object_subscription_entry {
    object e_ob;
    symbol *e_namespace;
    symbol *e_name;
    hashtab *e_subscribers; /* client -> its reg_object_subscriber */
} reg_object_subscription_entry;

typedef struct _reg_object_subscriber {
    object s_ob;
    symbol *s_namespace;
    symbol *s_name;
    symbol *s_classname; /* only objects of this class attach it; null: any */
    void *s_client;
} reg_object_subscriber;

/* One notification on its way to the clients of a registered object. */
typedef struct _notify_record {
    symbol *n_name; /* the sender's registered name */
    symbol *n_message;
    void *n_sender;
    void *n_data;
} notify_record;

/* The signature of a "notify" method. */
typedef void *(*notify_method)(void *client, symbol *sender_name, symbol *message, void *sender,
                               void *data);

/* Registration */

/* Registers x and returns the object that now holds the name: x, the
   object that held it already, or null. When the name is held by another
   object, x itself is FREED (and null returned when the holder is of
   another class): always go on with the result, never with x. A null name
   registers under a generated unique name; a null namespace is "nobox";
   the empty symbol as name unregisters x. */
QOR_API void *object_register(symbol *name_space, symbol *s, void *x) QOR_MUST_USE;
/* Registers under s, or under "s[1]", "s[2]" ... (counted from s cut at its
   first '[') when s is taken. The name used, or null. */
QOR_API symbol *object_register_unique(symbol *name_space, symbol *s, void *x);
/* 0 when x was not registered or its registration ended (clients then
   heard "free"); -1 while another registration still holds it. */
QOR_API qerr object_unregister(void *x);
/* Lowers the refcount of x's registration by one while it is above 1. 0. */
QOR_API qerr object_decrement_registered(void *x);

/* Generated names: "u" then nine digits, reused from the freed ones once
   more than 10,000 wait. */
QOR_API symbol *symbol_unique(void);
QOR_API qlong symbol_is_unique(symbol *s);

/* Lookup. Names of the form "obj:namespace:name" are understood. */
QOR_API void *object_findregistered(symbol *name_space, symbol *s);
QOR_API reg_object *object_findregistered_regob(symbol *name_space, symbol *s);
/* The namespace (may be asked with null) and name of x; -1 when x is not
   registered (outputs then untouched). */
QOR_API qerr object_findregisteredbyptr(symbol **name_space, symbol **s, void *x);
/* The names of a namespace in a new block the caller frees. */
QOR_API qerr object_register_getnames(symbol *name_space, qlong *count, symbol ***names);
/* The registration table of a namespace; made when missing by the first. */
QOR_API hashtab *reg_object_namespace_fromsym(symbol *name_space);
QOR_API hashtab *reg_object_namespace_lookup(symbol *name_space);
/* "obj:namespace:name" for an existing registration, else null. */
QOR_API symbol *reg_object_singlesym(symbol *name_space, symbol *s);
/* Splits such a name; 0 when it names an existing registration, else -1
   with both outputs cleared. */
QOR_API qerr reg_object_singlesym_split(symbol *singlesym, symbol **name_space, symbol **s);

/* Attachment */

/* Attaches the client and returns the registered object, or null.
   Attaching an object to itself makes it hear its own notifications. */
QOR_API void *object_attach(symbol *name_space, symbol *s, void *client);
QOR_API qerr object_detach(symbol *name_space, symbol *s, void *client);
QOR_API qerr object_attach_byptr(void *client, void *registered);
/* Registers x under a unique name first when it is not registered. */
QOR_API qerr object_attach_byptr_register(void *client, void *x, symbol *name_space);
QOR_API qerr object_detach_byptr(void *client, void *registered);
/* The client's own list of the registered objects it listens to. */
QOR_API qerr object_attach_addserver(void *client, void *server);
QOR_API qerr object_detach_removeserver(void *client, void *server);

/* Subscriptions */

/* Subscribes the client to the name; when something is registered there
   already it is attached, told "subscribe_attach" and returned. Later
   registrations attach it when their class matches classname (null or
   the empty symbol: any class). Null when already subscribed. */
QOR_API void *object_subscribe(symbol *name_space, symbol *s, symbol *classname, void *client);
QOR_API qerr object_unsubscribe(symbol *name_space, symbol *s, symbol *classname, void *client);
QOR_API reg_object_subscription_entry *object_regob_subscription_entry_lookup(symbol *name_space,
                                                                              symbol *s);
QOR_API reg_object_subscription_entry *object_regob_subscription_entry_get(symbol *name_space,
                                                                           symbol *s);
QOR_API qerr object_regob_subscription_entry_delete(symbol *name_space, symbol *s);

/* Notification beyond object_notify */

/* Tells only this client; -1 for an invalid x. */
QOR_API qerr object_notify_specific(void *x, symbol *message, void *data, void *client);
/* The step that tells one client (a notify_record as data). */
QOR_API qlong object_obex_notify_fn(void *client, void *record);

QOR_END_DECLS

#endif
