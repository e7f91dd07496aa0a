/*
** styles/fills/fills.h
** Fills inside the library: writing a fill record back as a dictionary,
** the colour at a position along a fill, derived fills, an object's fill
** read into a record, and the flat form fills take in box and patcher
** dictionaries. The exported calls are in qor/fills.h.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/fills.h"
#include "qor/jgraphics.h"

extern "C" {

/* Writes "type", "color", "color1", "color2", "angle", "proportion",
   "autogradient" and, with the points flag, "pt1" and "pt2" (two floats
   each), replacing entries of those names. */
void fillspec_setdictionary(const t_fillspec *spec, dictionary *d);
/* The colour at the position (0 at pt1, 1 at pt2) of a gradient, computed
   in single precision as the toolkit's linear gradient does; a solid
   fill's colour otherwise. */
void fillspec_getfillcolor_atposition(const t_fillspec *spec, double position, jrgba *out);
/* Applies the keys of the transform dictionary present, in the fixed
   order darker, brighter, contrasting, contrastwith, interpolated (with
   "proportion", default 0.5), overlay, withalpha, to both colours of a
   gradient or to the colour of a solid fill. */
void fillspec_transform(t_fillspec *spec, dictionary *transform);
/* 0 with the record filled from the object's fill, -1 (record untouched)
   when the attribute has no value. Holds the attribute lock while it
   reads. */
qerr object_attr_getfillspec(void *x, symbol *attrname, t_fillspec *spec);

/* Writes each entry of the fill under "<attr>_<key>" into dest. */
qerr fill_appendtodictionary(dictionary *fill, symbol *attrname, dictionary *dest);
/* Nonzero when the flat "bgfillcolor_" entries of d describe the factory
   default gradient of earlier documents. */
qlong fill_isfactorydefault(dictionary *d);
/* Reads the flat form of the attribute's fill from d, only for keys the
   object's current fill has. With checkdefaults, a template's factory
   default background gradient is not read, so the fill stays inherited. */
qerr fill_fromdictionary(void *x, symbol *attrname, dictionary *d, qlong checkdefaults);
/* Nonzero for the getter of every fill's "<attr>_dictionary" attribute:
   such an attribute belongs to the styles as its fill does. */
qlong fill_isdictionarygetter(method getter);

} // extern "C"
