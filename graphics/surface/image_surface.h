/*
** graphics/surface/image_surface.h
** What the library's own code asks of surfaces beyond the C interface:
** surfaces and toolkit images both ways, and the pixel lock's release.
** These take toolkit types and are never exported.
*/
#pragma once

#include "graphics/surface/surface_record.h"

/* A surface (one reference) sharing the image's pixels; null for a null
   image or when out of memory. */
t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image);
/* The image of the surface (sharing its pixels); a null image for null or
   a surface without one. */
juce::Image jgraphics_image_from_surface(const t_jsurface *surface);

namespace qor {

/* A new surface of its own (one reference) holding the image the encoded
   bytes (PNG and the other formats the UI library reads) decode to; null
   when they do not. */
t_jsurface *image_surface_from_encoded(const uint8_t *bytes, size_t size);
/* Releases the surface's pixel lock, if it holds one; a read-write lock
   tells the toolkit the pixels changed. */
void image_surface_unlock(t_jsurface *surface);

} // namespace qor
