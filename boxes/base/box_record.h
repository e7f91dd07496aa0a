/*
** boxes/base/box_record.h
** What the box base offers its own folder and the patcher beside the
** public record and life cycle of qor/jbox.h: naming, ids, the saved
** text of object boxes, inlet and outlet counts and placement.
*/
#pragma once

#include "qor/jbox.h"

extern "C" {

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

/* Makes the placeholder class ("juibogus", box); once. */
void jbox_placeholder_initclass(void);

} // extern "C"
