/*
** patcher/editing/patcher_editing.h
** Making and removing boxes: "newobject" with a box dictionary, typed
** creation with legacy arguments, the placeholder that keeps what could
** not be made, the new-object log, "remove" and freeing one box.
*/
#pragma once

#include "qor/patcher.h"
#include "qor/types.h"

struct _dictionary;

extern "C" {

/* 0, or -1 for no class name or a message that made no box; the box in
   *result when given. */
qerr jpatcher_newobject(object *p, symbol *s, qlong argc, atom *argv, atom *result);
object *jpatcher_newinstance(object *p, symbol *classname, qlong argc, atom *argv);
/* The arguments typed creation makes the object with, as a new array the
   caller frees; 0 or -1. */
qerr jpatcher_newinstance_prepareargs(object *p, symbol **classname, qlong argc, atom *argv,
                                      qlong *outc, atom **outv);
object *jpatcher_makejuibogus(object *p, symbol *classname, struct _dictionary *box);
void jpatcher_appendnewobject(object *p, object *box);

qerr jpatcher_remove(object *p, symbol *s, qlong argc, atom *argv);
/* jpatcher_deleteobj: qor/patcher.h. */

/* Adds the box messages to the patcher class. */
void jpatcher_editing_initclass(struct qorclass *c);

} // extern "C"
