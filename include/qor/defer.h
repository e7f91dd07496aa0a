/*
** qor/defer.h
** Deferred calls: a function with an owner, a selector and atoms, run once
** on the main thread.
*/
#ifndef QOR_DEFER_H
#define QOR_DEFER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* What a deferred call runs: the owner, the selector and the atoms. */
typedef void (*deferfn)(void *owner, symbol *selector, short argc, atom *argv);

/* Runs fn at once on the main thread and returns null; from another thread
   hands the call to the main thread. */
QOR_API void *defer(void *owner, deferfn fn, symbol *selector, short argc, atom *argv);
/* The same as defer. */
QOR_API void *defer_medium(void *owner, deferfn fn, symbol *selector, short argc, atom *argv);

QOR_END_DECLS

#endif
