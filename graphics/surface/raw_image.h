/*
** graphics/surface/raw_image.h
** RawImage: the toolkit's image data over pixel memory that someone else
** owns (a caller of the C interface, or a block of our own). When the
** last toolkit image that shares it goes, the release function is called
** once with its argument.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

class RawImage : public juce::ImagePixelData {
public:
    RawImage(juce::Image::PixelFormat format, int width, int height, int pixelStride, int rowStride,
             juce::uint8 *data, t_jsurface_release release, void *releaseArg);
    ~RawImage() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override;

    /* Bytes a pixel in memory for the creators' pixel format. */
    static int pixelStrideOf(juce::Image::PixelFormat format);
    /* A RawImage over a fresh block of rowStride * height bytes (zeroed
       when asked) that it frees itself; throws when out of memory. */
    static juce::ImagePixelData::Ptr withOwnMemory(juce::Image::PixelFormat format, int width,
                                                   int height, int rowStride, bool clear);

private:
    const int pixelStride;
    const int rowStride;
    juce::uint8 *const data;
    const t_jsurface_release release;
    void *const releaseArg;
};
