/*
** qor/window.h
** The application's document windows seen from outside: their order (the
** last is the top) and the names of untitled documents.
*/
#ifndef QOR_WINDOW_H
#define QOR_WINDOW_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The windows from the bottom (0) to the top; null outside the range. */
QOR_API qlong jwind_getcount(void);
QOR_API object *jwind_getat(qlong index);
QOR_API object *jwind_gettopwindow(void);
/* "Untitled" and the next number. */
QOR_API symbol *jwind_nextuntitled(void);

QOR_END_DECLS

#endif
