/*
** core/obex_pending_entries.cpp
** Least forms of the object-system entries that the boot and the free path
** call but whose own code comes later: class set-ups that register nothing
** yet, and the registration calls that freeing an object makes. Each goes
** away when its real form is written.
*/
#include "core/obex_services.h"
#include "core/object_internal.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/obex.h"
#include "qor/object.h"

extern "C" {

/* Class set-ups, in the order obex_init calls them. */
void atomarray_initclass(void) {}
void attr_init(void) {}
void reg_object_init(void) {}
void outlet_cache_init(void) {}
void object_reference_init(void) {}
void string_initclass(void) {}
void dictionary_initclass(void) {}
void obex_tester_initclass(void) {}
void symobject_initclass(void) {}

/* Attributes are found in the object's own table, then in its class's;
   classes cannot supply attributes or targets of their own yet. */
object *object_attr_get(void *x, symbol *attrname) {
    qorclass *c = object_class(x);
    if (!c)
        return nullptr;
    void *attr = nullptr;
    hashtab *own = nullptr;
    object_obex_lookup(x, qor::obex_keys().attributes, reinterpret_cast<void **>(&own));
    if (own && hashtab_lookup(own, attrname, &attr) == QERR_NONE && attr)
        return static_cast<object *>(attr);
    return static_cast<object *>(class_attr_get(c, attrname));
}

void *object_attr_gettarget(void *x, symbol *attrname) { return x; }

/* Nothing can be registered yet: every object is unregistered, so it may
   always be freed, and no registered object can be found to detach from. */
qerr object_unregister(void *x) { return QERR_NONE; }
qerr object_detach_byptr(void *client, void *registered) { return QERR_GENERIC; }
qerr object_decrement_registered(void *x) { return QERR_NONE; }

} // extern "C"
