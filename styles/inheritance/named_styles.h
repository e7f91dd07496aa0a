/*
** styles/inheritance/named_styles.h
** The named styles a patcher defines, as its saved documents see them:
** merging a saved style into the patcher's style table, a style's saved
** form, their names in order, and the document's "styles" array.
*/
#pragma once

#include "qor/dictionary.h"

#include <vector>

namespace qor {

/* The patcher's style of that name in its saved form, or null; valid
   until the next look-up of that style. */
dictionary *named_style_lookup(object *patcher, symbol *name);
/* The names of the patcher's styles in alphabetical order. */
std::vector<symbol *> named_style_names(object *patcher);
/* Appends "styles": one element per style in name order, "name" first
   and then the style's entries. Nothing when the patcher has none. */
void named_styles_appendtodictionary(object *patcher, dictionary *d);

} // namespace qor
