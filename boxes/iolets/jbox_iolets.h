/*
** boxes/iolets/jbox_iolets.h
** A box's inlets and outlets: its copies of the held object's chains,
** counting and finding them, where each sits on the box, which may be
** joined, the order an outlet delivers in, and changes while the patch
** runs. Boxes are passed as objects whose record begins with jbox, as the
** patcher's queries pass them; counts and indexes are qlong.
*/
#pragma once

#include "boxes/base/box_record.h"

#include "qor/geometry.h"
#include "qor/types.h"

extern "C" {

/* Chains */

/* jbox_io (box_record.h) copies the held object's chains into the box's
   header words (a null held object is the box itself), then the inlets'
   positions. */
/* Holds the object as the object box's own: the chains follow it unless
   it answers "imbed" and arranges the box itself. */
void jbox_setinlet(object *box, object *held);
/* The "iosetup" method. */
void jbox_iosetup(object *box, object *held);
/* jbox_getinlet and jbox_getoutlet: qor/jbox.h. */
/* 1-based place in the chain; 0 when absent or the box holds nothing. */
qlong jbox_getinletindex(object *box, void *inlet);
qlong jbox_getoutletindex(object *box, struct outlet *outlet);

/* Placement */

/* Stores where each inlet of the chain starts on the box, truncated. */
void jbox_updateinletxpos(object *box);
/* The narrowest width that fits the inlets and outlets; 0 outside a
   patcher. */
double jbox_iowidth(object *box);

/* Joining and delivery order */

/* Whether a patch line of the patcher ends at that inlet (outlet 0) or
   starts at that outlet (outlet 1). */
qlong jbox_io_isconnected(object *box, qlong index, qlong outlet);
/* Where a connection's destination sits, compared: the x difference
   when their whole units differ, else the y difference, truncated. */
qlong jbox_compare_inlets(void *ctx, object *a, object *b);
/* The rightmost destination first; at equal x the lower first. */
void jbox_sort_outlet(object *box, struct outlet *outlet);

/* Changes while the patch runs */

/* Inside the global critical region from begin to end. */
void jbox_dynlet_begin(object *box);
void jbox_dynlet_end(object *box);
/* Chains refreshed, the patcher's lines renumbered, the views told. */
void jbox_dynlet_update(object *box);

/* A box holding a subpatcher: its inlet and outlet boxes' elements
   follow them from left to right. */
void jbox_inrelink(object *box, void *inlet);
void jbox_outrelink(object *box, struct outlet *outlet);
void jbox_moveinlet(object *box, void *inlet);
void jbox_moveoutlet(object *box, struct outlet *outlet);
void jbox_inlet(object *box, void *inlet);
void jbox_outlet(object *box, struct outlet *outlet);
/* The inlet or outlet an inlet or outlet box stands for: 0, or -1 when
   its attribute does not hold exactly one. */
qerr jinlet_get_inlet(object *box, void **inlet);
qerr joutlet_get_outlet(object *box, struct outlet **outlet);
/* Asks the patcher to put the replacement in the box's place. */
void jbox_swapme(object *box, object *replacement);

} // extern "C"
