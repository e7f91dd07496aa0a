/*
** qor/message.h
** Sending messages: with up to eight word-size C arguments (object_method)
** and with atoms converted to the types the method declared (typedmess,
** object_method_typed); finding the method for a selector.
*/
#ifndef QOR_MESSAGE_H
#define QOR_MESSAGE_H

#include "qor/class.h"

QOR_BEGIN_DECLS

/* Results of typedmess_checkandconverttypes. */
enum typed_conversion {
    TYPED_OK = 0,
    TYPED_BADARGS = -1,
    TYPED_EXTRAARGS = -2,
    TYPED_MISSINGARGS = -3
};

/* Converted typed arguments never need more atoms than this. */
#define TYPED_ARGS_MAX 10

/* Word-argument path: the method's result, or 0 (silently) when the
   receiver has no method for the selector. */
QOR_API void *object_method(void *x, symbol *s, ...);
QOR_API void *object_method_imp(void *x, symbol *s, void *p1, void *p2, void *p3, void *p4,
                                void *p5, void *p6, void *p7, void *p8);

/* Atom path. */
QOR_API void *typedmess(object *x, symbol *s, int16_t argc, atom *argv);
QOR_API messlist *typedmess_lookup(object *x, symbol *s, qlong nofallback);
QOR_API void *typedmess_fun(void *x, messlist *m, symbol *s, qlong argc, atom *argv);
/* Converts into outargv, which must hold TYPED_ARGS_MAX atoms. */
QOR_API qerr typedmess_checkandconverttypes(messlist *m, qlong argc, atom *argv, qlong *outargc,
                                            atom *outargv);
/* A null selector takes the first symbol atom as selector, else "list". */
QOR_API qerr object_method_typed(void *x, symbol *s, qlong argc, atom *argv, atom *rv);
QOR_API qerr object_method_typedfun(void *x, messlist *m, symbol *s, qlong argc, atom *argv,
                                    atom *rv);

/* Function lookup for callers that keep a method pointer. */
QOR_API method getfn(object *x, symbol *s);
QOR_API method egetfn(object *x, symbol *s);
QOR_API method zgetfn(object *x, symbol *s);
QOR_API void *nullfn(void *x, ...);
QOR_API messlist *getml(object *x, symbol *s);
QOR_API method object_getmethod(void *x, symbol *s);
QOR_API method my_object_getmethod(void *x, symbol *s);
QOR_API method_object *object_getmethod_object(object *x, symbol *s);
QOR_API method object_method_direct_getmethod(object *x, symbol *s);
QOR_API void *object_method_direct_getobject(object *x, symbol *s);

/* Entry lookup. */
QOR_API messlist *class_fastmess(qorclass *c, symbol *s);
QOR_API messlist *class_mess(qorclass *c, symbol *s);
QOR_API messlist *object_mess(object *x, symbol *s);
QOR_API method class_attr_method(qorclass *c, symbol *s, void **attr, qlong *isget);
QOR_API method object_attr_method(object *x, symbol *s, void **attr, qlong *isget);

/* Notifies the object's clients; -1 for an invalid object. */
QOR_API qerr object_notify(void *x, symbol *s, void *data);

/* Calls a C function with converted atoms as its arguments. */
QOR_API void *ob_funcall(method f, void *x, symbol *s, qlong argc, atom *argv);
QOR_API void *funcall(method f, symbol *s, qlong argc, atom *argv);

/* 1 once the video module's entry points are all found, else 0. */
QOR_API qlong obex_wug_init(void);

QOR_END_DECLS

#endif
