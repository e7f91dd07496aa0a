/*
** boxes/base/box_record.h
** What the box base offers its own folder and the patcher beside the
** public record and life cycle of qor/jbox.h: naming, ids, the saved
** text of object boxes, inlet and outlet counts and placement.
*/
#pragma once

#include "qor/jbox.h"

extern "C" {

/* Redraw requests, from any thread, beside jbox_redraw: the contents
   only, or the given level; a later request replaces an earlier one.
   Only the level is stored and the patcher's redraw element set, and the
   element only while a view shows the patcher. */
void jbox_redrawcontents(jbox *b);
void jbox_redraw_imp(jbox *b, qlong state);
/* Sets the scripting name, telling the patcher of the old and new one. */
void jbox_setname(jbox *b, symbol *name);
/* Gives the box another id. */
void jbox_set_id(jbox *b, symbol *id);
/* Keeps a copy of an object box's text as atoms, in place of any it kept;
   argc 0 keeps none. QERR_OUTOFMEM keeps the old text. */
qerr jbox_set_savedtext(jbox *b, qlong argc, const atom *argv);

/* Inlets of the held object (its own leftmost always counts) and its
   outlets. */
qlong jbox_numinlets(object *box);
qlong jbox_numoutlets(object *box);
/* Where inlet (or, with outlet nonzero, outlet) index sits on the box,
   relative to the top-left corner of its patching rectangle; value (when
   given) receives the look's iolet value that follows the spacing ratio.
   -1 for a null box or rect, or an index not below the count. */
qerr jbox_ioplacement(object *box, void *ignored, qlong index, struct _rect *rect, double *value,
                      qlong outlet);

/* The stacking order. Positions count from the back of the patcher's
   box list (drawn first), where background boxes keep the first places.
   Each move tells the patcher "zorder" and answers 0, or -1 when the box
   is not in its patcher's list; bringtofront, sendtoback, bringforward
   and sendbackward asked while the box list is walked run again later
   and answer 0. A null other box means sendtoback (after) or
   bringtofront (before). */
qerr jbox_bringtofront(jbox *b);
qerr jbox_sendtoback(jbox *b);
qerr jbox_bringforward(jbox *b);
qerr jbox_sendbackward(jbox *b);
qerr jbox_orderafter(jbox *b, jbox *other);
qerr jbox_orderbefore(jbox *b, jbox *other);
qerr jbox_orderincrement(jbox *b);
qerr jbox_orderdecrement(jbox *b);
char jbox_canmoveforward(jbox *b);
char jbox_canmovebackward(jbox *b);
/* A changed flag sends the box to the back of its new group and tells the
   patcher "background". */
qerr jbox_setbackground(jbox *b, char flag);
/* The order messages of a box class. */
void jbox_order_initclass(struct qorclass *c);
/* Asks for a full redraw of b when it is another box of other's class;
   the second does so for every box of the patcher, unless it is being
   freed. */
void jbox_redrawifpeer(jbox *b, jbox *other);
void jbox_redrawpeers(jbox *b);

/* Tell the patcher "showcaption" or "hidecaption"; send it "grabfocus"
   with the box. */
void jbox_show_caption(jbox *b);
void jbox_hide_caption(jbox *b);
void jbox_grabfocus(jbox *b);

/* Makes the placeholder class ("juibogus", box); once. */
void jbox_placeholder_initclass(void);

} // extern "C"
