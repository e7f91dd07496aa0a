/*
** patcher/notify/patcher_viewnotices.h
** Notices to a patcher's views outside the document notifications: a
** transaction began or ended, a preview value, box listeners that hear
** the pointer enter and leave boxes, and bulk updates that relay the
** patch lines once after many boxes moved.
*/
#pragma once

#include "qor/patcher.h"
#include "qor/types.h"

extern "C" {

/* "begintransaction" / "endtransaction" to the clients of the view, or
   of every view of p when view is null. */
void jpatcher_notifybegintransaction(object *p, object *view);
void jpatcher_notifyendtransaction(object *p, object *view);
/* The object's "notifypreview" with the value, when it has one. */
void jpatcher_notifypreview_fun(object *value, object *x);

/* jpatcher_addboxlistener and jpatcher_removeboxlistener: qor/patcher.h. */
/* The listeners in order (not owned); count in *count. */
object **jpatcher_boxlisteners(object *p, qlong *count);

/* Between the two a box whose "patching_rect" changes is only marked;
   the finish relays every line touching a marked box once. */
void jpatcher_beginbulkupdate(object *p);
void jpatcher_finishbulkupdate(object *p);

/* A patcher a box view shows inside another patcher draws its background
   with *color as this leaves it: the box's "bgcolor" for the view's
   background mode ("bgmode") 2, as it was for 1, transparent otherwise.
   Any other patcher leaves *color alone. */
void jpatcher_bgcolor_override(object *p, jrgba *color);

} // extern "C"
