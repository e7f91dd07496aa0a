/*
** graphics/image_surface.h
** The drawing surface record in its least form: an image and its
** references. The drawing subsystem grows it into the full surface.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

namespace qor {

/* The image a surface holds. */
const juce::Image &image_surface_image(const t_jsurface *surface);

} // namespace qor
