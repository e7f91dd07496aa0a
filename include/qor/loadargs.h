/*
** qor/loadargs.h
** The arguments a document gets as it loads: into a box, or as a window
** of its own.
*/
#ifndef QOR_LOADARGS_H
#define QOR_LOADARGS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The number of arguments argpad hands out. */
#define ARGPAD_COUNT 10

/* Fills out[0..9]: a long from a process-wide counter that starts at 1,000
   and counts every call, then the first nine given atoms, then longs 0;
   *count becomes 10. */
QOR_API void argpad(qlong argc, const atom *argv, qlong *count, atom *out);
/* Fills out[0..9] with the symbols "#0" to "#9", the arguments of a
   document opened as a top-level patcher, which so keeps its "#n" text
   as written. A null array is ignored. */
QOR_API void crosshatch(atom *out);

QOR_END_DECLS

#endif
