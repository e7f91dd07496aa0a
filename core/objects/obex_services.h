/*
** core/objects/obex_services.h
** The entry points of this folder that the object system's boot and
** shut-down, object allocation and the free path call: classes that
** register themselves, attribute access and registration by name. What
** they ask of higher folders goes through core/objects/obex_hooks.h.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Classes of this subsystem, in boot order. */
QOR_API void atomarray_initclass(void);
QOR_API void attr_init(void);
QOR_API void reg_object_init(void);
QOR_API void outlet_cache_init(void);
QOR_API void object_reference_init(void);
QOR_API void string_initclass(void);
QOR_API void dictionary_initclass(void);
QOR_API void obex_tester_initclass(void);
QOR_API void symobject_initclass(void);

/* Attribute access: the attribute an object answers to by name (its own,
   then its class's), and the object that holds its storage. */
QOR_API object *object_attr_get(void *x, symbol *attrname);
QOR_API void *object_attr_gettarget(void *x, symbol *attrname);
/* object_attr_getvalueof and object_attr_setvalueof for a caller that
   already holds the attribute object_attr_get answers for the name on x,
   so that a value path does not look the name up on every call. */
qerr object_attr_getvalueof_found(void *x, object *attr, symbol *attrname, qlong *argc,
                                  atom **argv);
qerr object_attr_setvalueof_found(void *x, object *attr, symbol *attrname, qlong argc,
                                  atom *argv);
/* What setting an attribute of x gives after its setter ran on x itself:
   the modified mark and the "attr_modified" notice. For a caller that
   calls a setter it knows to be the attribute's, on the object that holds
   its storage. */
void object_attr_setvalueof_done(void *x, object *attr);
/* The same, told to everyone but `skip`: the client that set the
   attribute and has nothing to do with hearing of it. */
void object_attr_setvalueof_done_skipping(void *x, object *attr, void *skip);
/* object_notify passing over one receiver (x's clients, x itself and its
   box alike): for a caller whose own notice would come back to it. */
qerr object_notify_skipping(void *x, symbol *message, void *data, void *skip);
/* Whether a notice of x would reach anyone but `skip` (x itself, another
   client, the box holding x): a caller with two notices to send after a
   change it made asks once. Yes where it cannot tell without walking the
   clients (before the first notice since they changed). */
bool object_notify_reaches_others(void *x, void *skip);
/* object_setvalueof_ext without the "setvalueof" notice: for a caller
   that sends the notice itself, to whom it concerns. */
qerr object_setvalueof_ext_quiet(void *x, qlong argc, atom *argv, void *extra);
/* The functions object_getvalueof_ext and object_setvalueof_ext call on
   x, found now: each is called as fn(x, argc, argv, extra) (the getter
   with pointers to the count and the atoms), the extra argument null for
   the plain selectors; null where they go through object_method. What
   they find changes only as the attribute epoch moves
   (core/objects/obex_record.h), so a caller that calls x's value
   functions at a high rate may keep them while it stands. */
typedef void *(*object_value_fn)(void *x, void *a, void *b, void *c);
struct ObjectValueFunctions {
    object_value_fn get;
    object_value_fn set;
};
ObjectValueFunctions object_value_functions(void *x);

/* An attribute that several objects hold alike as their own (one made
   once for all the objects of a class that show it the same way): held by
   reference, never freed with an object, and replaced by the object's own
   clone (object_attr_enforcelocal) before any of its properties changes
   through the object. Dropped again with object_chuckattr. */
qerr object_addattr_shared(void *x, object *attr);
/* Whether the object's own attribute of that name is a shared one. */
bool object_attr_isshared(void *x, symbol *attrname);

/* Registration by name: what freeing an object needs of it. */
QOR_API qerr object_unregister(void *x);
QOR_API qerr object_detach_byptr(void *client, void *registered);
QOR_API qerr object_decrement_registered(void *x);

} // extern "C"
