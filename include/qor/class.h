/*
** qor/class.h
** Classes: building a class from its methods, attributes and extras,
** registering it by name in a namespace ("box", "nobox", ...), finding it
** again (loading an external object on demand), and method objects.
*/
#ifndef QOR_CLASS_H
#define QOR_CLASS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The class record; its fields are private to the object system. */
typedef struct qorclass qorclass;
/* An object holding one message-list entry (selector, function, types). */
typedef struct method_object method_object;

struct _hashtab;

/* Building */

/* A new class with its three-entry message list. The constructor's
   argument types follow, ended by 0 (at most six are read). Null when the
   record or its list cannot be allocated. */
QOR_API qorclass *class_new(const char *name, method mnew, method mfree, qlong size, method mmenu,
                            int type, ...);
/* Adds a method under the selector; argument types follow, ended by 0
   (at most seven are kept). 0; -2 for a null class. */
QOR_API qerr class_addmethod(qorclass *c, method m, const char *name, ...);
/* Stores the attribute under the name it answers to "getname". */
QOR_API qerr class_addattr(qorclass *c, object *attr);
QOR_API qerr class_addadornment(qorclass *c, object *adornment);
QOR_API void *class_adornment_get(qorclass *c, symbol *classname);
QOR_API qerr class_addtypedwrapper(qorclass *c, method m, const char *name, ...);
QOR_API messlist *class_typedwrapper_get(qorclass *c, symbol *s);
QOR_API messlist *object_typedwrapper_get(object *x, symbol *s);
QOR_API qerr class_sticky(qorclass *c, symbol *stickyname, symbol *key, object *value);
QOR_API qerr class_sticky_clear(qorclass *c, symbol *stickyname, symbol *key);
QOR_API qerr class_extra_store(qorclass *c, symbol *key, object *value);
QOR_API qerr class_extra_storeflags(qorclass *c, symbol *key, object *value, qlong flags);
QOR_API void *class_extra_lookup(qorclass *c, symbol *key);
QOR_API void class_obexoffset_set(qorclass *c, qlong offset);
QOR_API qlong class_obexoffset_get(qorclass *c);
QOR_API void class_set_ui(qorclass *c);
QOR_API qlong class_is_ui(qorclass *c);
QOR_API void class_set_multitouch(qorclass *c);
QOR_API qlong class_is_multitouch(qorclass *c);
QOR_API qlong class_is_box(qorclass *c);
/* Marks a class whose instances are made from a creation dictionary
   (class flag 0x4): a box of the class is made with one argument, its box
   dictionary, holding its patcher under "#P" for the time of the call
   (see jbox_new). A user-interface box class of an external calls it
   before jbox_initclass, as the built-in ones do; 1 when marked, 0 when
   not or for a null class. */
QOR_API void class_set_dictionary_constructor(qorclass *c);
QOR_API qlong class_is_dictionary_constructor(qorclass *c);
/* Lets the attribute follow the host default colour of that name through
   the styles; nothing happens where no host colours are known. */
QOR_API void class_parameter_register_default_color_flags(qorclass *c, symbol *attrname,
                                                          symbol *colorname, qlong flags);
/* The same with flags 0: the default follows in the object defaults
   (flag bit 0 would have it follow in a style overriding them). */
QOR_API void class_parameter_register_default_color(qorclass *c, symbol *attrname,
                                                    symbol *colorname);
/* The path id of the folder the class was loaded from (0: built in). */
QOR_API qerr class_setpath(qorclass *c, int16_t vol);
QOR_API int16_t class_getpath(qorclass *c);
QOR_API qerr class_dumpout_wrap(qorclass *c);
QOR_API qerr object_attr_dumpout(object *x, symbol *s);
/* For classes never registered: the list, the tables and the record. */
QOR_API qerr class_free(qorclass *c);
/* Methods answering 1 and 0 (null); method_false is also the "no method"
   answer of class_method. */
QOR_API void *method_true(void *x, ...);
QOR_API void *method_false(void *x, ...);

/* Registration and lookup. A null namespace means "nobox". */

QOR_API qerr class_register(symbol *name_space, qorclass *c);
/* Stores the class under its name as it stands: -3 when taken. */
QOR_API qerr class_doregister(symbol *name_space, qorclass *c);
QOR_API qerr class_alias(qorclass *c, symbol *aliasname);
QOR_API qerr class_copy(symbol *src_ns, symbol *src_name, symbol *dst_ns, symbol *dst_name);
/* Finds a class, loading its external object when it is not loaded yet. */
QOR_API qorclass *class_findbyname(symbol *name_space, symbol *classname);
QOR_API qorclass *class_findbyname_casefree(symbol *name_space, symbol *classname);
/* Finds a loaded class; never loads. */
QOR_API qorclass *class_getifloaded(symbol *name_space, symbol *classname);
QOR_API qorclass *class_getifloaded_casefree(symbol *name_space, symbol *classname);
/* 1 when the two names are equal without regard to case, else 0. */
QOR_API qlong class_symcompare_casefree(symbol *a, symbol *b);
/* Loads the external object that defines the class; -1 when none. */
QOR_API qerr class_load(symbol *classname);
/* The namespace's class table, made empty on first use. */
QOR_API struct _hashtab *class_namespace_fromsym(symbol *name_space);
/* The class names of a namespace in a new block the caller frees. */
QOR_API qerr class_namespace_getclassnames(symbol *name_space, qlong *count, symbol ***names);
QOR_API qlong classname_isexternal(symbol *classname);
QOR_API symbol *class_nameget(qorclass *c);
QOR_API void *class_attr_get(qorclass *c, symbol *attrname);
/* The function for a selector; method_false when there is none. */
QOR_API method class_method(qorclass *c, symbol *s);
QOR_API method_object *class_getmethod_object(qorclass *c, symbol *s);
QOR_API qerr class_buildprototype(qorclass *c);
QOR_API object *class_cloneprototype(qorclass *c);
/* Applies a table of attribute objects to a target as attributes of its own. */
QOR_API qerr object_attrhash_apply(object *x, struct _hashtab *attrs);
/* The "sendbox" method of box classes: the first atom is the selector. */
QOR_API qerr object_sendbox(object *x, symbol *s, qlong argc, atom *argv);

/* Method objects */

QOR_API qerr method_object_initclass(void);
/* A copy of the entry; a zero-filled one for a null entry. */
QOR_API method_object *method_object_new_messlist(messlist *m);
/* Argument types follow the name, ended by 0 (at most seven). */
QOR_API method_object *method_object_new(method m, const char *name, ...);
QOR_API void method_object_free(method_object *x);
QOR_API symbol *method_object_getname(method_object *x);
QOR_API void method_object_setname(method_object *x, symbol *s);
QOR_API method method_object_getmethod(method_object *x);
QOR_API void method_object_setmethod(method_object *x, method m);
QOR_API messlist *method_object_getmesslist(method_object *x);
QOR_API void method_object_setmesslist(method_object *x, messlist *m);

QOR_END_DECLS

#endif
