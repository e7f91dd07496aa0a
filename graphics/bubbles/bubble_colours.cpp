/*
** graphics/bubbles/bubble_colours.cpp
** Which theme colours an assistance bubble wears.
*/
#include "graphics/bubbles/bubble_colours.h"

#include "graphics/lookandfeel/theme_colour.h"

namespace qor {

juce::Colour assistance_background_colour() { return theme_colour("toolbar_background_active"); }

juce::Colour assistance_text_colour() { return theme_colour("qorwindow_posttext"); }

} // namespace qor
