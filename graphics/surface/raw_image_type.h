/*
** graphics/surface/raw_image_type.h
** RawImageType: the toolkit image type of RawImage data, whose id is 101.
** Images it creates hold their pixels in a block of their own.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

class RawImageType : public juce::ImageType {
public:
    static constexpr int typeId = 101;

    juce::ImagePixelData::Ptr create(juce::Image::PixelFormat format, int width, int height,
                                     bool clearImage) const override;
    int getTypeID() const override;
};
