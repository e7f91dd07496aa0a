/*
** patcher/patchers/class_factory.h
** Class factories: the object an object box sends its typed text to so
** that the object is made in its patcher's class namespace.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Makes an object of the named class in a namespace; null when it can't. */
typedef object *(*jpatcher_classfactory_fn)(symbol *name_space, symbol *classname, qlong argc,
                                            atom *argv);

void jpatcher_classfactory_initclass(void);
/* A factory for the namespace; fn null: objects are made by name there. */
object *jpatcher_classfactory_new(symbol *name_space, jpatcher_classfactory_fn fn);
/* The new object of class s, or null. */
void *jpatcher_classfactory_anything(object *factory, symbol *s, qlong argc, atom *argv);
/* The factory of the patcher's namespace: for none or "box" the thing of
   "#N"; otherwise the one registered under the namespace, made on first
   use and kept for the rest of the run. */
object *jpatcher_getclassfactory(object *p);

} // extern "C"
