/*
** boxes/editing/jbox_editing.h
** What every box offers the user beyond its own drawing: the context
** menu of a locked view (parameter items, then the object's own), what
** happens to things dragged onto it in a view (accepted by role, each
** drop one undoable edit of the patcher's editing controller), and the
** quick-reference box made above one of its inlets.
**
** The object's own menu items come through its "locked_contextmenu"
** method, (object, qlong *count, char **items, char **shortcuts,
** char *checked) -> qlong: called with *count 0 it writes at most
** `kBoxContextMenuMax` items into the arrays (the texts stay the
** object's) and answers their number in *count; called with *count n >= 1
** the user chose its n-th item (its own numbering, from 1), with the
** arrays holding its items as it gave them.
** Drops reach a box as the messages the drag descriptor sends: (box,
** drag, item index, view, argument word).
*/
#pragma once

#include "qor/types.h"

struct _jdrag;
struct qorclass;

namespace qor {

/* The most items a box's context menu holds, parameter items included. */
constexpr qlong kBoxContextMenuMax = 256;

/* Adds the menu, drag and quick-reference messages to a box class. */
void box_editing_methods(qorclass *c);

} // namespace qor

extern "C" {

/* Shows the locked context menu near the box and runs the chosen item;
   the number of items offered (0: nothing was shown). */
qlong jbox_boxcontextmenu(object *box, object *view);

/* 1 when the box takes the drag, with its drop actions added to it. */
qlong jbox_acceptsdrag(object *box, struct _jdrag *drag, object *view);
void jbox_dragenter(object *box, struct _jdrag *drag, object *view);
void jbox_dragexit(object *box, struct _jdrag *drag, object *view);
void jbox_dragmove(object *box, struct _jdrag *drag, object *view);
/* Runs the drop's chosen action with the view as the box's drop view;
   x, y: the drop location in canvas units. */
void jbox_dragdrop(object *box, struct _jdrag *drag, object *view, void *source, double x,
                   double y);

void *jbox_drag_attr_connectmessage(object *box, struct _jdrag *drag, qlong index, object *view,
                                    void *argument);
void *jbox_drag_connectmessage(object *box, struct _jdrag *drag, qlong index, object *view,
                               void *argument);
/* argument: the selector (symbol *) of the message box the drag makes. */
void *jbox_drag_generic_connectmessage(object *box, struct _jdrag *drag, qlong index,
                                       object *view, void *argument);
void *jbox_drag_jbox_connect(object *box, struct _jdrag *drag, qlong index, object *view,
                             void *argument);
/* argument: the selector (symbol *) each item is sent with. */
void *jbox_drag_jbox_message(object *box, struct _jdrag *drag, qlong index, object *view,
                             void *argument);
void *jbox_drag_applyprototype(object *box, struct _jdrag *drag, qlong index, object *view,
                               void *argument);
/* argument: the attribute name (symbol *) the dragged colour is set as. */
void *jbox_drag_applycolor(object *box, struct _jdrag *drag, qlong index, object *view,
                           void *argument);

/* A control box for the selector 30 units above the box, joined from its
   outlet 0 to the inlet, as one "insertobject" edit; the new box or null. */
object *jbox_quickref_makeobject(object *box, object *view, qlong inlet, symbol *selector);

} // extern "C"
