/*
** graphics/surface/raw_image_type.cpp
** RawImageType: fresh RawImage data, rows packed without padding.
*/
#include "graphics/surface/raw_image_type.h"
#include "graphics/surface/raw_image.h"

// Makes pixel data whose row stride is just the width times the pixel stride, so 10 RGB pixels
// take 30 bytes; RawImage::withOwnMemory allocates and later frees it.
juce::ImagePixelData::Ptr RawImageType::create(juce::Image::PixelFormat format, int width,
                                               int height, bool clearImage) const {
    return RawImage::withOwnMemory(format, width, height, RawImage::pixelStrideOf(format) * width,
                                   clearImage);
}

int RawImageType::getTypeID() const { return typeId; }
