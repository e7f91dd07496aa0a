/*
** graphics/surface/raw_image.cpp
** RawImage: toolkit image data over memory it does not own.
*/
#include "graphics/surface/raw_image.h"
#include "graphics/surface/raw_image_type.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Gives the toolkit pixel access, drawing and copying over a plain block of memory. A RawImage
// keeps the pointer, the strides and a release function; blocks made here use free_block as that
// function, so borrowed and own memory end the same way. Writers announce the change before they
// touch the pixels, so that whatever the toolkit cached from them is dropped.
void free_block(void *block) { std::free(block); }

} // namespace

RawImage::RawImage(juce::Image::PixelFormat format, int width, int height, int pixelStride_,
                   int rowStride_, juce::uint8 *data_, t_jsurface_release release_,
                   void *releaseArg_)
    : juce::ImagePixelData(format, width, height), pixelStride(pixelStride_),
      rowStride(rowStride_), data(data_), release(release_), releaseArg(releaseArg_) {}

// Runs when the last reference to the pixel data goes; without a release function the memory is
// left alone.
RawImage::~RawImage() {
    if (release)
        release(releaseArg);
}

int RawImage::pixelStrideOf(juce::Image::PixelFormat format) {
    // Single-channel pixels keep a whole word each, as the RGB-less formats
    // of callers' memory have always been laid out.
    return format == juce::Image::RGB ? 3 : 4;
}

juce::ImagePixelData::Ptr RawImage::withOwnMemory(juce::Image::PixelFormat format, int width,
                                                  int height, int rowStride, bool clear) {
    const size_t bytes = size_t(rowStride) * size_t(height);
    // At least one byte is requested, since a request for none may answer null and look like a
    // failure.
    void *block = clear ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    // The block is passed twice, as the pixels and as the argument free_block receives.
    return *new RawImage(format, width, height, pixelStrideOf(format), rowStride,
                         static_cast<juce::uint8 *>(block), free_block, block);
}

std::unique_ptr<juce::LowLevelGraphicsContext> RawImage::createLowLevelContext() {
    sendDataChangeMessage();
    // The image made from this object holds a reference, keeping the pixels alive while the
    // renderer exists.
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
}

juce::ImagePixelData::Ptr RawImage::clone() {
    const size_t bytes = size_t(rowStride) * size_t(height);
    void *block = std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    // Copies whole rows with their padding, so data must span rowStride * height bytes. The copy
    // owns its block and never calls this object's release.
    std::memcpy(block, data, bytes);
    return *new RawImage(pixelFormat, width, height, pixelStride, rowStride,
                         static_cast<juce::uint8 *>(block), free_block, block);
}

std::unique_ptr<juce::ImageType> RawImage::createType() const {
    return std::make_unique<RawImageType>();
}

void RawImage::initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                                    juce::Image::BitmapData::ReadWriteMode mode) {
    // With 3-byte pixels and 100-byte rows, (2, 1) starts at byte 106; in an image 10 rows high,
    // 894 bytes remain from there.
    const size_t offset = size_t(x) * size_t(pixelStride) + size_t(y) * size_t(rowStride);
    bitmap.data = data + offset;
    bitmap.size = size_t(height) * size_t(rowStride) - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = rowStride;
    bitmap.pixelStride = pixelStride;
    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}
