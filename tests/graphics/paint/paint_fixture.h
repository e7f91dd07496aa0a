#pragma once
// Offscreen drawing for the painting tests: a context on a transparent
// ARGB32 surface, and the pixels read back as 8-bit un-premultiplied
// channels, so expected values are whole numbers the test computes.

#include "graphics/paint/paint.h"
#include "graphics/surface/surface_record.h"
#include "qor/jgraphics.h"

#include "../context/context_fixture.h"
#include "../context/ink.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace qor::test {

struct Rgba8 {
    int r, g, b, a;
    bool operator==(const Rgba8 &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
inline std::ostream &operator<<(std::ostream &os, const Rgba8 &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Equal but for the rounding premultiplied storage adds to the colour of
// a translucent pixel.
inline bool near_rgba(const Rgba8 &x, const Rgba8 &y) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    return x.a == y.a && close(x.r, y.r) && close(x.g, y.g) && close(x.b, y.b);
}

constexpr Rgba8 CLEAR{0, 0, 0, 0};
constexpr Rgba8 OPAQUE_RED{255, 0, 0, 255};
constexpr Rgba8 OPAQUE_BLUE{0, 0, 255, 255};

// Inked pixels' bounds: [left, right) x [top, bottom); empty when none.
struct Box {
    int left, top, right, bottom;
    bool operator==(const Box &o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
inline std::ostream &operator<<(std::ostream &os, const Box &b) {
    return os << "[" << b.left << ", " << b.top << ") - (" << b.right << ", " << b.bottom << ")";
}

class PaintTest : public ::testing::Test {
protected:
    static constexpr int W = 100, H = 100;

    void SetUp() override { open(1.0); }
    void TearDown() override {
        close();
        jgraphics_cleanup(); // the shared pattern, which a quit task frees in the program
    }

    // A new transparent surface and a context on it at the zoom.
    void open(double zoom) {
        close();
        open_on_image(W, H, zoom, surface, g);
        ASSERT_NE(g, nullptr);
    }
    void close() { close_on_image(surface, g); }

    Rgba8 at(int x, int y) const {
        const juce::Colour c = surface->image.getPixelAt(x, y);
        return {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()};
    }
    // Pixels whose alpha is above `threshold`.
    Box inked(int threshold = 0) const {
        const juce::Rectangle<int> r = qor::test::inked(surface, threshold);
        return r.isEmpty() ? Box{0, 0, 0, 0} : Box{r.getX(), r.getY(), r.getRight(), r.getBottom()};
    }

    t_jsurface *surface = nullptr;
    t_jgraphics *g = nullptr;
};

} // namespace qor::test
