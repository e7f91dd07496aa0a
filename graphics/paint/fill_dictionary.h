/*
** graphics/paint/fill_dictionary.h
** Fill descriptions: a fill dictionary read into the record the painting
** calls take. Used inside the library only (styles and the drawing
** classes); external objects reach fills through the fill attributes.
*/
#pragma once

#include "qor/jgraphics.h"

/* Fills the record from the fill dictionary: a gradient unless "type" is
   the symbol "color" (a missing or non-symbol "type" reads as "color");
   the three colours default to opaque black; "pt1" and "pt2" (each two
   numbers; fewer count as absent) give the points and the angle, else
   "angle" (default 270) gives the points; "autogradient" defaults to 0,
   "proportion" to 0.5. With a null dictionary only the points flag (0) and
   the colours (opaque black) change; with a null record nothing does. */
void fillspec_fromdictionary(dictionary *d, t_fillspec *spec);
