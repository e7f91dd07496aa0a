/*
** graphics/surface/image_surface.h
** The drawing surface record in its least form: an image and its
** references. The drawing subsystem grows it into the full surface.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

namespace qor {

/* The image a surface holds. */
const juce::Image &image_surface_image(const t_jsurface *surface);
/* A new surface of its own (one reference) holding the image the encoded
   bytes (PNG and the other formats the UI library reads) decode to; null
   when they do not. */
t_jsurface *image_surface_from_encoded(const uint8_t *bytes, size_t size);

} // namespace qor
