/*
** qor/object.h
** Objects: allocation with the validity magic, creation by class name with
** word or typed arguments, validity and class tests, the value protocol
** ("getvalueof", "setvalueof"), retain counting and freeing.
*/
#ifndef QOR_OBJECT_H
#define QOR_OBJECT_H

#include "qor/class.h"

QOR_BEGIN_DECLS

/* Bytes of the two object headers; a class body starts right behind. */
#define OBJECT_HEADER_FULL_BYTES (4 * 8)
#define OBJECT_HEADER_SHORT_BYTES (2 * 8)

/* object_new_typed_flags: every creation argument goes to "stdargs". */
#define OBJECT_NEW_ALL_ARGS_TO_STDARGS 0x2

/* Allocation and creation */

/* A new instance of the class, header filled, body zero-filled unless the
   class says otherwise; null for a null class or when memory runs out. */
QOR_API void *object_alloc(qorclass *c);
/* Finds the class and calls its constructor with up to eight word-size
   arguments; the constructor's result, or null when there is no class or
   no constructor. */
QOR_API void *object_new_imp(symbol *name_space, symbol *classname, void *p1, void *p2, void *p3,
                             void *p4, void *p5, void *p6, void *p7, void *p8);
/* The exported function reads eight words whatever the caller passed, so
   code built against this header calls it through the macro below, which
   fills the words the caller leaves out with nulls. */
QOR_API void *object_new(symbol *name_space, symbol *classname, ...);
#define object_new(...) QOR_OBJECT_NEW_WORDS(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, 0)
#define QOR_OBJECT_NEW_WORDS(ns, name, a, b, c, d, e, f, g, h, ...)                                \
    object_new_imp((ns), (name), (void *)(intptr_t)(a), (void *)(intptr_t)(b),                     \
                   (void *)(intptr_t)(c), (void *)(intptr_t)(d), (void *)(intptr_t)(e),            \
                   (void *)(intptr_t)(f), (void *)(intptr_t)(g), (void *)(intptr_t)(h))
/* Creation with atoms converted to the constructor's declared types. */
QOR_API void *object_new_typed(symbol *name_space, symbol *classname, qlong argc, atom *argv);
QOR_API void *object_new_typed_flags(symbol *name_space, symbol *classname, qlong argc, atom *argv,
                                     qlong flags);
/* The dictionary held by the first atom, or null. */
QOR_API void *object_dictionaryarg(qlong argc, atom *argv);
/* The creation dictionary of a dictionary-built class; *owned is set when
   the caller must free it. Null when none can be made. */
QOR_API void *object_dictionary_fromnewargs(void *patcher, qorclass *c, qlong argc, atom *argv,
                                            qlong flags, qlong *owned);
/* Kept in the interface; does nothing. */
QOR_API void object_zero(void);

/* The subclass whose constructor runs on this thread while it calls its
   superclass's constructor; null when none. */
QOR_API qorclass *class_inheritance_stack_get(void);
QOR_API void class_inheritance_stack_set(qorclass *c);

/* Validity and class */

/* 1 for null or for an object without the validity magic, else 0. */
QOR_API qlong object_isnogood(void *x);
QOR_API qorclass *object_class(void *x);
/* The class name; the empty symbol for null or an object without class. */
QOR_API symbol *object_classname(void *x);
QOR_API qlong object_classname_compare(void *x, symbol *name);
/* Sends "object_clone"; the copy, or null when the class cannot clone. */
QOR_API void *object_clone(void *x);
/* Reads an attribute through its getter on the attribute's target; the
   getter's result, -1 when the attribute is missing. */
QOR_API qerr object_attr_getvalueof(void *x, symbol *attrname, qlong *argc, atom **argv);

/* Value protocol. Counts and atom arrays follow the result-array rule: a
   getter fills the caller's array when count and array are both given,
   else allocates one that the caller frees with sysmem_freeptr. */

QOR_API qerr object_getvalueof(void *x, qlong *argc, atom **argv);
QOR_API qerr object_setvalueof(void *x, qlong argc, atom *argv);
QOR_API qerr object_getvalueof_ext(void *x, qlong *argc, atom **argv, void *extra);
QOR_API qerr object_setvalueof_ext(void *x, qlong argc, atom *argv, void *extra);
/* The answer of objects without "getvalueof": the symbol "object (name)". */
QOR_API qerr object_getvalueof_default(void *x, qlong *argc, atom **argv);

/* Lifetime */

/* Frees the object through freeobject; -2 for null or an object whose
   first word is 0, else 0. */
QOR_API qerr object_free(void *x);
/* The one way to free an object: destructors from the class up through its
   superclasses, then the extension and the memory. An object still
   retained is only released once. */
QOR_API void freeobject(void *x);
/* Nonzero while some freeobject call is between its start and the end of
   the destructors. */
QOR_API qlong within_freeobject(void);
/* Adds one to the retain count (making the extension when needed); -1
   when the object cannot have one. */
QOR_API qerr object_retain(void *x);
/* Gives one retain back; frees the object when none is left. 0. */
QOR_API qerr object_release(void *x);
/* Takes one retain: 0 when the object must stay, 1 when it may be freed
   (also for an object without extension). */
QOR_API qlong object_release_canfree(void *x);

QOR_END_DECLS

#endif
