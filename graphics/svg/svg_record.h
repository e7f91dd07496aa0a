/*
** graphics/svg/svg_record.h
** The SVG handle and the remap handle: one owned pointer each.
*/
#pragma once

#include "graphics/svg/drawable_remapper.h"
#include "qor/jgraphics.h"

struct _jsvg {
    juce::Drawable *drawable = nullptr; // owned; null when the text made no drawing
};

struct _jsvg_remap {
    DrawableRemapper *remapper = nullptr; // owned
};

namespace qor {

/* The smallest integer rect holding the area, its edges kept within
   +-2^28 so that text with absurd coordinates cannot overflow it. */
juce::Rectangle<int> svg_integer_container(juce::Rectangle<float> area);

/* A handle taking over the drawing (which may be null). */
t_jsvg *svg_holding(std::unique_ptr<juce::Drawable> drawable);

} // namespace qor
