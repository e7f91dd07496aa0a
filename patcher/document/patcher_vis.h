/*
** patcher/document/patcher_vis.h
** Showing a patcher: its first view made when none owns a window, the
** messages that waited for it to be shown, and the view queries.
*/
#pragma once

#include "qor/types.h"

struct qorclass;

extern "C" {

/* jpatcher_vis_imp(p, 1). */
object *jpatcher_vis(object *p);
/* The first view takes the owner, or a view is made with it; then shown. */
object *jpatcher_ownervis(object *p, object *owner);
/* Shows the patcher and answers its first view (null without a view
   layer). With move, each view hears "moveifoffdisplay". */
object *jpatcher_vis_imp(object *p, qlong move);
/* The first view that is visible (flag 1) and has a frame (flag 2); with
   flag 4, else the parent patcher's. */
object *jpatcher_getview(object *p, qlong flags);
qlong jpatcher_canbevisible(object *p);
/* A message to the patcher run when it is next shown. */
void jpatcher_appendvismessage(object *p, symbol *s, qlong argc, atom *argv);

/* Before the first view: every box made from legacy text applies and
   drops the text information it kept (the box layer's service; nothing
   while that layer keeps none). */
void jpatcher_update_boxes_before_vis(object *p);
void jpatcher_update_box_before_vis(object *box);

/* Adds "vis" and "ownervis" to the patcher class. */
void jpatcher_vis_initclass(struct qorclass *c);

} // extern "C"
