/*
** qor/console.h
** Bringing an object before the user, as the console does for the poster
** of a row: the patcher view that shows it, a brief highlight of objects
** there, and the inspector for their boxes. Main thread only.
*/
#ifndef QOR_CONSOLE_H
#define QOR_CONSOLE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The patcher view that shows the object (its box's object for a box), or
   null; with open set, a closed patcher is opened and a view held inside
   a bpatcher box is passed over for a window of its own. */
QOR_API object *object_reveal(object *ob, long open);
/* Reveals the first object with opening and highlights all of them there;
   data is a text atom shown with the boxes, or null. */
QOR_API void object_show(long count, object **objects, atom *data);
/* Reveals the first object with opening and shows the inspector for the
   boxes of all of them (objects without a box are passed over). */
QOR_API void object_inspect(long count, object **objects);

QOR_END_DECLS

#endif
