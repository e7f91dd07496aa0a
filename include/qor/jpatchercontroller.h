/*
** qor/jpatchercontroller.h
** The editing controller seen from outside: what an external object or
** another subsystem calls to make boxes and lines as undoable edits and
** to paste a file at a point. The controller is reached through the
** patcher (jpatcher_get_controller); every call opens its own named
** transaction, so one call is one undo step. The controller, boxes,
** views and patchers are passed as plain objects, the box description as
** a dictionary and file names as text, and the answers are the result
** codes (qerr), as the patcher accessors have them.
*/
#ifndef QOR_JPATCHERCONTROLLER_H
#define QOR_JPATCHERCONTROLLER_H

#include "qor/dictionary.h"

QOR_BEGIN_DECLS

/* The view whose user drives the edits (selection, scrolling, typing), or
   null for none; the controller does not own it. */
QOR_API void jpatchercontroller_setpatcherview(object *c, object *view);

/* A new box made from its dictionary (the caller keeps the dictionary)
   with the creation flags, as one undo step; null when no box was made. */
QOR_API object *jpatchercontroller_createobject(object *c, dictionary *box, qlong flags);

/* A line from an outlet of box1 to an inlet of box2 as one undo step
   named by key (null: "insertobject"); 0 also when the line exists. */
QOR_API qerr jpatchercontroller_connectobjects(object *c, object *box1, qlong outlet,
                                               object *box2, qlong inlet, symbol *key);

/* A patcher document, snippet or message-buffer file found along the
   search path, pasted with its boxes' top-left at x, y; the third
   argument is ignored. -1 when the file is found nowhere. */
QOR_API qerr jpatchercontroller_pastefileat(object *c, const char *name, void *ignored,
                                            double x, double y);

/* The file pasted, at 0, 0, into every subpatcher of the object (those it
   answers "subpatcher" with), each through that subpatcher's own
   controller; -1 when the object holds no subpatchers, else 0. */
QOR_API qerr jpatchercontroller_pastefileintoobject(object *c, object *o, const char *name);

QOR_END_DECLS

#endif
