/*
** qor/table.h
** Reading the named tables of a patch. A table's values live in an object
** of class "tabledata" bound to the table's name; the table classes
** themselves come from outside the program. Values are 64-bit words
** (qlong), as table documents store them, reached through a handle: a
** pointer to the pointer to the first value, which stays valid while the
** table keeps its size.
*/
#ifndef QOR_TABLE_H
#define QOR_TABLE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The values and the count of values of the table of that name: 0, with
   both out-arguments filled, when a "tabledata" object is bound to the
   name; -1, with both untouched, when nothing or another kind of object
   is. */
QOR_API qlong table_get(symbol *name, qlong ***values, qlong *size);
/* Tells the clients of the table of that name that its values changed
   (the notice "modified"): 0, or -1 as for table_get. */
QOR_API qlong table_dirty(symbol *name);
/* Old loaders ask for a table made from a handle of values: no table is
   made this way, and the answer is always null. The caller keeps and
   frees the handle. */
QOR_API void *tabfromhandle(handle values, qlong count);

QOR_END_DECLS

#endif
