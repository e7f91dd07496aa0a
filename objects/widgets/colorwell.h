/*
** objects/widgets/colorwell.h
** The "colorwell" box: a colour swatch that holds a colour ("color") or a
** fill, opens the colour pop-up and the system colour panel for it, and
** tells the objects attached to it when an editor of its colour begins a
** transaction, changes the colour, and ends the transaction.
**
** Fills are t_fillspec records; flags are longs as message arguments.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/object.h"

extern "C" {

void colorwell_initclass(void);
/* What the editor of the well's colour calls while it edits: the attached
   objects hear "colorwell_begintransaction", "colorchange" (with the fill)
   and "colorwell_endtransaction". */
void colorwell_begintransaction(object *well);
void colorwell_change(object *well, const t_fillspec *fill);
void colorwell_endtransaction(object *well);
/* The fill "set" last stored (all zero for none, or for another object). */
void colorwell_getfill(object *well, t_fillspec *fill);

} // extern "C"
