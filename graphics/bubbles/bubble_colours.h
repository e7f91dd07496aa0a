/*
** graphics/bubbles/bubble_colours.h
** The colours of assistance bubbles: named theme colours, read here so
** that the canvas and the bubbles below it paint the same ones.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qor {

// The theme's own colours; transparent black while the theme has none.
juce::Colour assistance_background_colour();
juce::Colour assistance_text_colour();

} // namespace qor
