/*
** qor/defaults.h
** Default atom lists kept per patcher under a name: a subpatcher finds
** its parent's, and the entry set for the patcher (object *)-1 answers
** for every patcher. Main thread only.
*/
#ifndef QOR_DEFAULTS_H
#define QOR_DEFAULTS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Stores a copy of the atoms for the patcher (replacing its earlier
   list): 0, or -1 for a null name or no memory. */
QOR_API qerr patcher_setdefault(object *patcher, symbol *name, qlong argc, const atom *argv);
/* The list of the patcher, else of the nearest enclosing patcher
   ("parentpatcher") that has one, else of (object *)-1. *argc is in and
   out: the capacity of argv in, the stored count out; at most the
   capacity is copied. 0, or -1 when none is found. */
QOR_API qerr patcher_getdefault(object *patcher, symbol *name, qlong *argc, atom *argv);
/* 0 when the patcher's entry was removed, -1 when it had none. */
QOR_API qerr patcher_removedefault(object *patcher, symbol *name);

QOR_END_DECLS

#endif /* QOR_DEFAULTS_H */
