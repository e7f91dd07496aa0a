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

/* A stream that passes PNG bytes on to another and puts the same chunk
   in right after IHDR as they go by (none for dpi of 0 or less, or bytes
   that do not start as PNG), so encoding never copies the picture again. */
class PngResolutionStream : public juce::OutputStream {
public:
    PngResolutionStream(juce::OutputStream &out, double dpi);
    bool write(const void *data, size_t count) override;
    void flush() override { out_.flush(); }
    juce::int64 getPosition() override { return position_; }
    bool setPosition(juce::int64) override { return false; }

private:
    juce::OutputStream &out_;
    double dpi_;
    juce::int64 position_ = 0; // bytes the writer has given
    uint8_t header_[33] = {};
};

} // namespace qor
