/*
** patcherview/dragdrop/jdrag.h
** The drag descriptor in its least form: a "jdrag" (nobox) holding the
** dragged items (role, text, object), the drop actions a receiver offers
** for them, and a drop that runs the only action, or offers them all as
** a menu whose chosen item runs once per item. The menu is data the view
** shows; toolkit drags that fill the descriptor come with the canvas.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

extern "C" {

void jdrag_initclass(void);
/* A new empty descriptor; free it with object_free. */
object *jdrag_new(void);
/* Adds a dragged item: its role ("patcher", "audiofile", "object", ...),
   its text (a name or a full path) and its object, any of which may be
   null. */
void jdrag_additem(object *drag, symbol *role, symbol *text, object *o);
/* Asks for the menu of actions even when one would run directly; and the
   action the menu's user picks (0 the first). */
void jdrag_setwantsmenu(object *drag, qlong wants);
void jdrag_setchoice(object *drag, qlong index);
/* The action's message and label, or null past the end. */
symbol *jdrag_getactionmessage(object *drag, qlong index);
const char *jdrag_getactionlabel(object *drag, qlong index);
/* Forgets the collected actions. */
void jdrag_clearactions(object *drag);

qlong jdrag_itemcount(object *drag);
qlong jdrag_actioncount(object *drag);
/* True (and the first such item's index) when some item has the role. */
qlong jdrag_matchdragrole(object *drag, symbol *role, qlong *item);
symbol *jdrag_getitemsymbol(object *drag, qlong index);
object *jdrag_getobject(object *drag, qlong index);
void jdrag_getlocation(object *drag, qlong index, double *x, double *y);
void jdrag_add_iterated(object *drag, object *receiver, symbol *message, const char *label,
                        symbol *argument);
/* Boxes at the drop location of the view's patcher (the receiver's when
   there is no view), 25 further right and down per item index. */
object *jdrag_createobject(object *drag, object *view, struct _dictionary *box, qlong index);
object *jdrag_createnewobj(object *drag, object *view, const char *classtext, const char *args,
                           qlong index);
object *jdrag_createmessage(object *drag, object *view, symbol *selector, qlong argc,
                            atom *argv, qlong index);
/* Drops at (x, y): the only action runs once per item with (drag, index,
   view, argument). With several actions, a drag that asks for the menu,
   or the Option key held, the action chosen ahead runs, or else the menu
   of the actions opens: its items are the actions (their labels), and
   choosing one runs it as above. */
void jdrag_process_drop(object *drag, object *receiver, object *view, double x, double y);
/* 1 while a drop's menu waits for a choice. */
qlong jdrag_menuisopen(object *drag);
/* Runs the action of that menu item and closes the menu; -1 when no menu
   is open or there is no such item. */
qerr jdrag_choosemenuitem(object *drag, qlong index);
/* Closes the menu; nothing runs. */
void jdrag_dismissmenu(object *drag);

} // extern "C"
