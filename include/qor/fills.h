/*
** qor/fills.h
** Fill attributes: declaring a class's fill attribute with its companion
** attributes, changing one entry of an object's fill, and painting with
** an object's fill. Rects are qrect and colours jrgba, as in the drawing
** calls of qor/jgraphics.h.
**
** A fill is a dictionary. Reading the "<attr>_dictionary" companion hands
** out the object's fill dictionary itself with one retain added: it stays
** valid, even while another thread replaces the fill, until the reader
** gives it back with object_release.
*/
#ifndef QOR_FILLS_H
#define QOR_FILLS_H

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"

QOR_BEGIN_DECLS

/* Bit 0 of class_attr_setfill's flags: the class saves its fills itself
   ("jsave" writes them flat after the class's own "jsave_internal"). */
#define FILL_ATTR_SAVE 1

/* Declares attrname as a fill attribute of c, with its "%s_dictionary"
   and "%s_%s" companions (and an invisible "bgcolor" for a class that only
   has "bgfillcolor"). QERR_BADARG for a null class or name. */
QOR_API qerr class_attr_setfill(qorclass *c, symbol *attrname, qlong flags);
/* Sets one entry of the object's fill (its own, or a copy of the inherited
   one that becomes its own). A single symbol, integer or float is stored
   as one value; atoms other than numbers and symbols are ignored. QERR_GENERIC when the
   object's fill cannot be read. */
QOR_API qerr object_style_setfillattribute(void *x, symbol *fillattr, symbol *key, qlong argc,
                                           atom *argv);
/* Paints the rect with the object's fill; nothing when the attribute has
   no value. */
QOR_API void jgraphics_attr_fillrect(void *x, t_jgraphics *g, symbol *attrname, qrect *rect);
/* Makes the object's fill the source for the rect: a gradient pattern the
   caller destroys, or null for a solid colour (also null, the source
   unchanged, when the attribute has no value). */
QOR_API t_jpattern *jgraphics_attr_setfill(void *x, t_jgraphics *g, symbol *attrname, qrect *rect);
/* The same for the fill derived by the transform dictionary. */
QOR_API t_jpattern *jgraphics_attr_setfill_transformed(void *x, t_jgraphics *g, symbol *attrname,
                                                       qrect *rect, dictionary *transform);
/* The colour at the position (0 to 1 along a gradient) of the object's
   fill; QERR_GENERIC, out untouched, when the attribute has no value. */
QOR_API qerr object_attr_getfillcolor_atposition(void *x, const char *attrname, jrgba *out,
                                                 double position);

QOR_END_DECLS

#endif
