/*
** qor/subclass.h
** Classes derived from other classes: inheriting methods, attributes and
** layout, constructing through the superclass, calling the superclass's
** or the running class's version of a method; the generic clone of an
** object with its own attributes; the typed-method attribute setter; and
** object references, which forward every message to another object.
*/
#ifndef QOR_SUBCLASS_H
#define QOR_SUBCLASS_H

#include "qor/class.h"

QOR_BEGIN_DECLS

struct _hashtab_entry;

/* Subclasses */

/* Makes sub inherit super's methods, attributes, flags and extension
   offset. Call it between class_new and class_register of sub, before sub
   adds methods of its own. 0; -2 for a null class. */
QOR_API qerr class_subclass(qorclass *superclass, qorclass *subclass);

/* From inside c's constructor: runs the constructor of c's superclass with
   eight word-size arguments, the instance it allocates being one of the
   most derived class under construction. The constructor's result; null
   when c has no superclass or it is not registered under its name. */
QOR_API void *class_super_construct_imp(qorclass *c, void *p1, void *p2, void *p3, void *p4,
                                        void *p5, void *p6, void *p7, void *p8);
/* Calls the superclass's version of the method on x, with x's class stack
   set to the superclass while it runs. The method's result; null with an
   error posted when there is no superclass or method. */
QOR_API void *object_super_method_imp(void *x, symbol *s, void *p1, void *p2, void *p3, void *p4,
                                      void *p5, void *p6, void *p7, void *p8);
/* Calls the version of the method of the class running on x (x's own
   class when none is); null with an error posted when it has none. */
QOR_API void *object_this_method_imp(void *x, symbol *s, void *p1, void *p2, void *p3, void *p4,
                                     void *p5, void *p6, void *p7, void *p8);

/* The exported variadic forms read eight words whatever the caller passed,
   so code built against this header reaches them through the macros below,
   which fill the words left out with nulls. */
QOR_API void *class_super_construct(qorclass *c, ...);
QOR_API void *object_super_method(void *x, symbol *s, ...);
QOR_API void *object_this_method(void *x, symbol *s, ...);
#define QOR_SUBCLASS_EIGHT(a, b, c, d, e, f, g, h)                                                 \
    (void *)(intptr_t)(a), (void *)(intptr_t)(b), (void *)(intptr_t)(c), (void *)(intptr_t)(d),    \
        (void *)(intptr_t)(e), (void *)(intptr_t)(f), (void *)(intptr_t)(g), (void *)(intptr_t)(h)
#define QOR_SUBCLASS_CONSTRUCT(cls, a, b, c, d, e, f, g, h, ...)                                   \
    class_super_construct_imp((cls), QOR_SUBCLASS_EIGHT(a, b, c, d, e, f, g, h))
#define QOR_SUBCLASS_CALL(fn, x, s, a, b, c, d, e, f, g, h, ...)                                   \
    fn((x), (s), QOR_SUBCLASS_EIGHT(a, b, c, d, e, f, g, h))
#define class_super_construct(...) QOR_SUBCLASS_CONSTRUCT(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, 0)
#define object_super_method(...)                                                                   \
    QOR_SUBCLASS_CALL(object_super_method_imp, __VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, 0)
#define object_this_method(...)                                                                    \
    QOR_SUBCLASS_CALL(object_this_method_imp, __VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, 0)

/* Sets the class whose method version runs on x for the calling thread
   (null: none), adding x's "class_stack" attribute on first use. 0; -1
   when x cannot keep it. */
QOR_API qerr object_class_stack_set(void *x, qorclass *c);

/* Cloning */

/* 1 when the class answers "object_clone" with a method of its own, else
   0 (also for null). */
QOR_API qlong class_clonable(qorclass *c);
QOR_API qlong object_clonable(void *x);
/* A new instance of x's class holding a copy of x's bytes, with an
   extension of its own, no inlets or outlets, and clones of x's own
   attributes. Null for null, an object without class, or no memory. */
QOR_API void *object_clone_generic(void *x);
/* Adds to copy a clone of the attribute a table entry holds; -1 without
   entry or value, else object_addattr's result. */
QOR_API qerr object_clone_attr_fun(struct _hashtab_entry *entry, void *copy);

/* The setter of attributes whose value goes to a typed method: the
   method object in the attribute's own attribute "typedfun" is called with
   the atoms. -2 for a null attribute, else 0. */
QOR_API qerr attr_typedfun_set(void *x, object *attr, qlong argc, atom *argv);

/* Object references */

/* Makes the class "object_reference" (once); the boot calls it. */
QOR_API void object_reference_init(void);
/* A reference to the object; it does not own it. */
QOR_API object *object_reference_new(object *referenced);
QOR_API void object_reference_free(object *x);
/* The referenced object: dispatch sends it every message the reference's
   own class does not answer. */
QOR_API void *object_reference_decorator(object *x, symbol *s);

QOR_END_DECLS

#endif
