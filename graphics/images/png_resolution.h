/*
** graphics/images/png_resolution.h
** A resolution for PNG bytes the toolkit wrote: its writer has no setting
** for one, so the physical-pixel-dimensions chunk is put in afterwards.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace qor {

/* round(dpi x 39.3700787): pixels per metre for dots per inch. */
uint32_t png_pixels_per_metre(double dpi);

/* Puts a "pHYs" chunk (pixels per metre on both axes, unit metre) right
   after the IHDR chunk of the PNG bytes, replacing one already there.
   Nothing for dpi of 0 or less. False, the bytes untouched, when they do
   not start with a PNG signature and an IHDR chunk. */
bool png_set_resolution(juce::MemoryBlock &png, double dpi);

} // namespace qor
