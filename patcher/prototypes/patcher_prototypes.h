/*
** patcher/prototypes/patcher_prototypes.h
** Object prototypes: saved attribute values or saved boxes of one class,
** found in "object-prototypes" folders and indexed by class and name once
** per run.
*/
#pragma once

#include "qor/binbuf.h"
#include "qor/types.h"

struct _dictionary;

/* One prototype: its file, its name (the file name without the suffix of
   its type) and its folder. */
struct protorec {
    symbol *filename;
    symbol *name;
    int16_t path;
};

extern "C" {

/* Builds the table once per run, after the built-in classes exist. */
void prototype_init5(void);
/* The prototype of that name for the class, or null. */
struct protorec *prototype_getnamed(symbol *classname, symbol *name);
/* 0 and a new dictionary read from a ".qorproto" prototype (caller frees);
   a null class name takes the first class with a prototype of that name.
   -1 when there is none, when the file is not a ".qorproto" file (*d is
   then null) or no longer exists; else the reader's result. */
qerr prototype_getdictionary(symbol *classname, symbol *name, struct _dictionary **d);
/* The result of reading the prototype into a new message buffer, which is
   handed back even when reading fails; -1 and no buffer when there is no
   such prototype. */
qerr prototype_getbinbuf(symbol *classname, symbol *name, binbuf **b);

} // extern "C"

namespace qor {
/* Forgets the table, so that the next prototype_init5 builds it again. */
void prototype_forget();
} // namespace qor
