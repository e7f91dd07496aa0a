/*
** styles/inheritance/inheritab.h
** An object's own fills, kept in its inherit record, for the fill
** attributes built on them. Every access holds the object's attribute
** lock; the main thread alone replaces a fill.
*/
#pragma once

#include "qor/dictionary.h"

extern "C" {

/* The object's own fill for the attribute with one retain added, or null;
   the caller gives it back with object_release. A fill handed out this
   way stays valid while another thread replaces it. */
dictionary *inheritab_fill_retain(object *x, symbol *attrname);
/* Makes the fill (owned from here on) the object's own for the
   attribute, releasing the previous one. False when the object has no
   inherit record (the fill is then freed). */
bool inheritab_fill_store(object *x, symbol *attrname, dictionary *fill);

/* Reading the own fill: four atoms handed in get its "color", otherwise
   one atom holding the dictionary itself (valid on the main thread only).
   -1 and "no fill dictionary" posted when there is none. */
qerr object_style_fill_getvalueof(object *x, symbol *attrname, qlong *argc, atom **argv);
/* Writing the own fill: a registered dictionary's name (two atoms, the
   second a symbol), a dictionary, or a plain colour. Marks it local. */
qerr object_style_fill_setvalueof(object *x, symbol *attrname, qlong argc, atom *argv);

} // extern "C"
