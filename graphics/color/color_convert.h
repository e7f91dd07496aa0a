/*
** graphics/color/color_convert.h
** Colours crossing into and out of the toolkit's 32-bit colour. These take
** toolkit types, so they stay inside the library: external code passes
** jrgba records to the C interface instead.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

/* Each component clamped to 0..1, times 255, rounded as jgraphics_round. */
juce::Colour juce_color_from_doubles(double red, double green, double blue, double alpha);
juce::Colour juce_color_from_jrgba(const jrgba *color);
/* Each channel byte divided by 255. */
jrgba jrgba_from_juce_color(juce::Colour colour);
