/*
** styles/colors/jcolor_juce.h
** Named interface colours as toolkit colours, for components that paint
** with the toolkit directly. Internal C++: the toolkit's types do not
** cross the C edge.
*/
#pragma once

#include "qor/types.h"

#include <juce_graphics/juce_graphics.h>

/* The colour's on colour into `on` and, unless it has a single colour,
   its off colour into `off`: red, green and blue times 255 truncated to
   a byte, the alpha as a fraction. An unknown name leaves both. */
void jcolor_getjucecolors(symbol *name, juce::Colour &on, juce::Colour &off);
/* The same for the on colour alone. */
void jcolor_getjucecolor(symbol *name, juce::Colour &color);
