/*
** graphics/surface/surface_pixels.cpp
** Reading and writing pixels of a surface one at a time, clearing areas,
** and the one pixel lock a surface holds.
*/
#include "graphics/color/color_convert.h"
#include "graphics/surface/image_surface.h"

#include "core/utilities/c_edge.h"

#include <algorithm>
#include <cstring>

namespace {

using BitmapData = juce::Image::BitmapData;

// Gives access to a surface's pixels singly, by area or through a raw pointer. Areas are first cut
// to the image by inside, and a surface without an image is turned away by has_image. A raw
// pointer comes from lock, which stores the toolkit's BitmapData in the surface; it holds until
// the surface is unlocked, locked again or freed. Unlocking after a write lock tells the toolkit
// that the pixels changed.
bool has_image(const t_jsurface *surface) { return surface && surface->image.isValid(); }

// The part of (x, y, width, height) inside the image, computed wide so
// that no sum overflows.
juce::Rectangle<int> inside(const juce::Image &image, int x, int y, int width, int height) {
    const int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
    const int64_t r = std::min<int64_t>(int64_t(x) + width, image.getWidth());
    const int64_t b = std::min<int64_t>(int64_t(y) + height, image.getHeight());
    // Columns -5 to 15 of an image 10 wide become 0 to 10. A negative width or height ends up here
    // too, as an empty area.
    if (r <= l || b <= t)
        return {};
    return {int(l), int(t), int(r - l), int(b - t)};
}

unsigned char *lock(t_jsurface *surface, int x, int y, int width, int height, int *rowstride,
                    int *pixelstride, bool writes) {
    if (!has_image(surface))
        return nullptr;
    const juce::Rectangle<int> area = inside(surface->image, x, y, width, height);
    // The pointer handed back stands for (x, y) itself, so a start outside the image is refused,
    // while an overhang at the right or bottom is cut. In an image 100 wide, x 90 with width 20
    // locks 10 columns, and x -1 gives null.
    if (area.isEmpty() || area.getX() != x || area.getY() != y)
        return nullptr;
    // One lock at a time: the earlier one ends here, and its pointer must no longer be used. A
    // request refused above leaves it in place.
    qor::image_surface_unlock(surface);
    BitmapData *data = qor::edge(nullptr, [&] {
        return new BitmapData(surface->image, x, y, area.getWidth(), area.getHeight(),
                              writes ? BitmapData::readWrite : BitmapData::readOnly);
    });
    if (!data)
        return nullptr;
    surface->lock = data;
    // Remembered for the unlock, which decides by this flag whether to announce a change.
    surface->lock_writes = writes;
    if (rowstride)
        *rowstride = data->lineStride;
    if (pixelstride)
        *pixelstride = data->pixelStride;
    return data->data;
}

// Zeroes the pixels of the area, and only their bytes: a single-channel
// pixel of caller memory keeps the rest of its word.
void zero(juce::Image &image, const juce::Rectangle<int> &area) {
    const BitmapData bits(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          BitmapData::writeOnly);
    const int bytes = bits.pixelFormat == juce::Image::SingleChannel ? 1 : bits.pixelStride;
    for (int y = 0; y < bits.height; ++y) {
        juce::uint8 *line = bits.getLinePointer(y);
        // When the whole pixel is cleared, a row goes in one call, measured by the area's width so
        // that padding and neighbouring pixels stay. Otherwise only the first byte of each pixel
        // is zeroed.
        if (bytes == bits.pixelStride)
            std::memset(line, 0, size_t(bits.width) * size_t(bytes));
        else
            for (int x = 0; x < bits.width; ++x)
                line[size_t(x) * size_t(bits.pixelStride)] = 0;
    }
}

} // namespace

namespace qor {

// The surface must not be null, but it may be unlocked, in which case nothing happens.
void image_surface_unlock(t_jsurface *surface) {
    if (!surface->lock)
        return;
    // The BitmapData is deleted before the message goes out, so that listeners hear of the change
    // when the access is over.
    delete surface->lock;
    surface->lock = nullptr;
    if (surface->lock_writes)
        surface->image.getPixelData()->sendDataChangeMessage();
    surface->lock_writes = 0;
}

} // namespace qor

extern "C" {

// The toolkit ignores a point outside the image, so no range check is needed here.
void jgraphics_image_surface_set_pixel(t_jsurface *surface, int x, int y, jrgba color) {
    if (has_image(surface))
        surface->image.setPixelAt(x, y, juce_color_from_jrgba(&color));
}

void jgraphics_image_surface_get_pixel(t_jsurface *surface, int x, int y, jrgba *color) {
    if (!color)
        return;
    // The toolkit answers the pixel un-premultiplied, and transparent
    // black outside the image.
    *color = has_image(surface) ? jrgba_from_juce_color(surface->image.getPixelAt(x, y))
                                : jrgba{0, 0, 0, 0};
}

// Zeroed pixels are transparent black in an ARGB image and plain black in an RGB one.
void jgraphics_image_surface_clear(t_jsurface *surface, int x, int y, int width, int height) {
    if (!has_image(surface))
        return;
    const juce::Rectangle<int> area = inside(surface->image, x, y, width, height);
    if (!area.isEmpty())
        zero(surface->image, area);
}

unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *surface, int x, int y, int width,
                                                  int height, int *rowstride, int *pixelstride) {
    return lock(surface, x, y, width, height, rowstride, pixelstride, true);
}

unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *surface, int x, int y,
                                                           int width, int height, int *rowstride,
                                                           int *pixelstride) {
    return lock(surface, x, y, width, height, rowstride, pixelstride, false);
}

// The pixel pointer is not looked at, because the surface itself knows its one lock.
void jgraphics_image_surface_unlockpixels(t_jsurface *surface, unsigned char *) {
    if (surface)
        qor::image_surface_unlock(surface);
}

// Does the same as the read-write form: the kind of lock taken, not the function that ends it,
// determines whether a change is announced.
void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *surface, unsigned char *) {
    if (surface)
        qor::image_surface_unlock(surface);
}

} // extern "C"
