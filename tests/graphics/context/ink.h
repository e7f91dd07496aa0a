#pragma once
// Reading drawn pixels back: one pixel as bytes, and the box of every
// pixel with any ink.

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace qor::test {

struct Bytes {
    int red, green, blue, alpha;
    bool operator==(const Bytes &o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
};

inline Bytes bytes_at(t_jsurface *s, int x, int y) {
    jrgba c;
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    const auto b = [](double v) { return int(std::lround(v * 255)); };
    return {b(c.red), b(c.green), b(c.blue), b(c.alpha)};
}

inline int alpha_at(t_jsurface *s, int x, int y) { return bytes_at(s, x, y).alpha; }

// The smallest rect holding every pixel whose alpha is above `floor`;
// empty when there is none.
inline juce::Rectangle<int> inked(t_jsurface *s, int floor = 0) {
    const int w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha_at(s, x, y) > floor) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace qor::test
