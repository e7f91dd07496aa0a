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

/* A handle taking over the drawing (which may be null). */
t_jsvg *svg_holding(std::unique_ptr<juce::Drawable> drawable);

} // namespace qor
