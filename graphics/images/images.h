/*
** graphics/images/images.h
** What the image-file readers and writers share with the rest of the
** folder: the one file reader, encoding a surface, the missing-image
** picture and the bundle's resource reader.
*/
#pragma once

#include "graphics/surface/surface_record.h"

#include <juce_core/juce_core.h>

#include <string>

namespace qor {

/* The image of the file in the folder (the toolkit's formats), and the
   native path it was read from in `native` (PATH_CHARS_MAX bytes, may be
   null). A null image when the name cannot become a native path, or the
   file is missing or no image. */
juce::Image image_file_read(const char *name, int16_t path, char *native);

/* The image encoded as PNG (dpi above 0 stores the resolution) or JPEG
   (quality 0..1; below 0 the toolkit's default). False when the surface
   has no image or encoding fails. */
bool image_encode_png(const juce::Image &image, double dpi, juce::MemoryBlock &out);
bool image_encode_jpeg(const juce::Image &image, float quality, juce::MemoryBlock &out);

/* The 512 x 512 missing-image picture, drawn once and kept. */
juce::Image missing_image();

/* The bundle's resource under the name with each extension in turn, then
   alone; false when there is none. */
bool resource_read(const _qbundle *bundle, const char *name, const char *const *extensions,
                   size_t count, std::string &bytes);

} // namespace qor
