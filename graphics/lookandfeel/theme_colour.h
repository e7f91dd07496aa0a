/*
** graphics/lookandfeel/theme_colour.h
** Named interface colours of the current theme as toolkit colours, for the
** look and feel. Read through the public colour table, so this layer needs
** nothing of the styles above it.
*/
#pragma once

#include "qor/geometry.h"

#include <juce_graphics/juce_graphics.h>

namespace qor {

/* The theme's colour of that name; transparent black while the theme has
   no such colour. Channels are truncated as the styles' own toolkit
   colours are, so a component and a context painting the same name agree. */
juce::Colour theme_colour(const char *name);

/* The theme's colour of that name as a context colour; `missing` while the
   theme has no such colour. */
jrgba theme_jrgba(const char *name, jrgba missing);

} // namespace qor
