/*
** qor/loadbang.h
** Holding back load bangs. Patchers made while the hold lasts (the
** abstractions and subpatchers an object loads as it is made) wait in the
** load-bang queue; when the outermost hold ends outside a document load,
** each waiting patcher gets "loadbang", subpatchers first.
*/
#ifndef QOR_LOADBANG_H
#define QOR_LOADBANG_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Raises the hold count and answers it; the first hold empties the queue
   so that only patchers made under it wait. Main thread only. */
QOR_API qlong loadbang_suspend(void);
/* Lowers the hold count; back at 0 and outside a document load, every
   waiting patcher gets its load bang. */
QOR_API void loadbang_resume(void);

QOR_END_DECLS

#endif
