/*
** styles/inheritance/default_style.h
** The global style in its least form: the default value of each style
** attribute (fonts, justification, the colours and the gradient fill)
** that boxes fall back to, set from the application's messages and from
** a theme's "styledefaults". Main thread only.
*/
#pragma once

#include "qor/dictionary.h"

extern "C" {

/* Sets one default; more than eight atoms starting with "gradient" form a
   gradient fill (colour 1, colour 2, then angle and proportion when given). */
void style_setdefaultvalue(symbol *name, qlong argc, atom *argv);
/* The factory's default gradient into a fill dictionary: "type",
   "color1", "color2", "color", "angle", "proportion". */
void style_setfilldefaults(dictionary *fill);
/* Every default back to the factory's. */
void style_resetdefault();
/* A copy of the default's atoms (the caller frees them), or -1 when it has
   none; a fill answers one atom holding its dictionary (not a copy). */
qerr style_getdefaultvalue(symbol *name, qlong *argc, atom **argv);
/* A theme's "styledefaults": the colours under their own names and the
   fill in flat form ("bgfillcolor_type", "bgfillcolor_color1", ...). */
void style_defaultcolors_appendtodictionary(dictionary *d);
void style_defaultcolors_fromdictionary(dictionary *d);

} // extern "C"

namespace qor {
/* The defaults themselves, made on first use; main thread writes only. */
dictionary *style_defaults_dictionary();
} // namespace qor
