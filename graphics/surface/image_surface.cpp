/*
** graphics/surface/image_surface.cpp
** Making image surfaces: cleared images of the toolkit's own type, images
** over caller memory (checked, so a surface never reads past what it was
** given), surfaces around a toolkit image.
*/
#include "graphics/surface/image_surface.h"
#include "graphics/surface/raw_image.h"

#include "core/utilities/c_edge.h"

#include <memory>

namespace {

// Builds surface records around toolkit images and answers their size. The creators first check
// their arguments, then do the work that may throw inside qor::edge, with nullptr as the fallback
// result. Fresh images get pixels from the toolkit, while caller memory is wrapped in a RawImage
// that carries the release function. The premultiplying creator converts the caller's bytes and
// then goes through the plain one.
juce::Image::PixelFormat pixel_format(int format) {
    switch (format) {
    case JGRAPHICS_FORMAT_ARGB32:
        return juce::Image::ARGB;
    case JGRAPHICS_FORMAT_RGB24:
        return juce::Image::RGB;
    // An unlisted format is not refused but treated as single-channel.
    default:
        return juce::Image::SingleChannel;
    }
}

// The new record starts with one reference, which belongs to the caller. The allocation may throw,
// so this runs inside qor::edge.
t_jsurface *holding(juce::Image image) {
    auto *surface = new _jsurface;
    surface->image = std::move(image);
    return surface;
}

bool wrappable(const unsigned char *data, int format, int width, int height, int stride) {
    if (!data || width < 1 || height < 1 || width > JGRAPHICS_SURFACE_SIDE_MAX ||
        height > JGRAPHICS_SURFACE_SIDE_MAX)
        return false;
    // A row must hold all its pixels: 100 pixels need a stride of at least 400 for ARGB or
    // single-channel and 300 for RGB. The same test refuses negative strides.
    return stride >= int64_t(width) * RawImage::pixelStrideOf(pixel_format(format));
}

void premultiply(unsigned char *data, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        unsigned char *p = data + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            // Opaque pixels are skipped to stay exact: the formula below would turn 255 into (255
            // * 255 + 127) >> 8 = 254.
            if (a == 255)
                continue;
            // For example, 200 at alpha 128 becomes (25600 + 127) >> 8 = 100.
            for (int c = 0; c < 3; ++c)
                p[c] = a ? (unsigned char)((p[c] * a + 127) >> 8) : 0;
        }
    }
}

} // namespace

t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image) {
    if (!image.isValid())
        return nullptr;
    return qor::edge(nullptr, [&] { return holding(image); });
}

// The returned image shares ownership of the pixel data, so it stays usable after the surface is
// gone, and the release of wrapped memory waits for it.
juce::Image jgraphics_image_from_surface(const t_jsurface *surface) {
    return surface ? surface->image : juce::Image();
}

extern "C" {

t_jsurface *jgraphics_image_surface_create(int format, int width, int height) {
    if (width < 0 || height < 0 || width > JGRAPHICS_SURFACE_SIDE_MAX ||
        height > JGRAPHICS_SURFACE_SIDE_MAX)
        return nullptr;
    return qor::edge(nullptr, [&]() -> t_jsurface * {
        // A zero side becomes 1, so 0 by 20 makes a 1 by 20 image; the last argument asks for
        // cleared pixels.
        juce::Image image(pixel_format(format), width ? width : 1, height ? height : 1, true);
        // The toolkit's own images do not always throw when their memory
        // cannot be had: they are left without pixels.
        if (!juce::Image::BitmapData(image, juce::Image::BitmapData::readOnly).data)
            return nullptr;
        return holding(std::move(image));
    });
}

t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, int format, int width,
                                                    int height, int stride,
                                                    t_jsurface_release release, void *arg) {
    if (!wrappable(data, format, width, height, stride))
        return nullptr;
    return qor::edge(nullptr, [&] {
        // The record first: once the image data exists, dropping it would
        // call release for memory the caller still believes its own.
        auto surface = std::make_unique<_jsurface>();
        const juce::Image::PixelFormat pf = pixel_format(format);
        surface->image = juce::Image(juce::ImagePixelData::Ptr(new RawImage(
            pf, width, height, RawImage::pixelStrideOf(pf),
            stride, data, release, arg)));
        return surface.release();
    });
}

t_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data, int format,
                                                            int width, int height, int stride,
                                                            t_jsurface_release release,
                                                            void *arg) {
    // Checked here as well as in the plain creator, because premultiply writes through the pointer
    // before that creator runs.
    if (!wrappable(data, format, width, height, stride))
        return nullptr;
    // The caller's memory is changed in place, so passing the same bytes again would darken them a
    // second time.
    if (format == JGRAPHICS_FORMAT_ARGB32)
        premultiply(data, width, height, stride);
    return jgraphics_image_surface_create_for_data(data, format, width, height, stride, release,
                                                   arg);
}

// An image-less surface answers 0, not the logical width of the area being painted.
int jgraphics_image_surface_get_width(t_jsurface *surface) {
    return surface ? surface->image.getWidth() : 0;
}

int jgraphics_image_surface_get_height(t_jsurface *surface) {
    return surface ? surface->image.getHeight() : 0;
}

} // extern "C"
