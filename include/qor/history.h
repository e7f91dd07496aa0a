/*
** qor/history.h
** What the user made, as external objects may add to it: the named lists
** of box texts kept per kind of patcher and box class, newest first, of
** which "recent" holds the last 20 and "favorite" any number.
*/
#ifndef QOR_HISTORY_H
#define QOR_HISTORY_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Puts text first in the list `list` of the collection of the class name
   space and box class (for an object box in an ordinary patcher "box" and
   "newobj"), moving it when present; a change is saved with the
   preferences. Null arguments, the empty text and a name space and class
   longer than 254 characters together are ignored. */
QOR_API void objectcollection_addtext(symbol *name_space, symbol *boxclass, symbol *list,
                                      const char *text);
/* objectcollection_addtext with the box class "newobj" and the class name
   of the box as the text; a null box is ignored. */
QOR_API void objectcollection_addobject(symbol *name_space, symbol *list, object *box);

QOR_END_DECLS

#endif
