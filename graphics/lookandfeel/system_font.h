/*
** graphics/lookandfeel/system_font.h
** The interface font: the system font the preferences name, as a toolkit
** font resolved to an installed face.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qor {

juce::Font system_font(float height, bool bold);

} // namespace qor
