#pragma once
// A drawing context on a fresh image surface of its own, for the context
// and path tests.

#include "qor/jgraphics.h"

#include <gtest/gtest.h>

namespace qor::test {

// A context on a new transparent ARGB32 surface of the size, at the zoom;
// and both let go again. Null stays null.
inline void open_on_image(int width, int height, double zoom, t_jsurface *&surface,
                          t_jgraphics *&g) {
    surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
    g = !surface ? nullptr
        : zoom == 1 ? jgraphics_create(surface)
                    : jgraphics_create_zoomed(surface, zoom);
}
inline void close_on_image(t_jsurface *&surface, t_jgraphics *&g) {
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    g = nullptr;
    surface = nullptr;
}

class ContextOnImage : public ::testing::Test {
protected:
    void SetUp() override { make(40, 30); }
    void TearDown() override { release(); }

    void make(int width, int height, double zoom = 1) {
        release();
        open_on_image(width, height, zoom, surface_, g_);
        ASSERT_NE(surface_, nullptr);
        ASSERT_NE(g_, nullptr);
    }
    void release() { close_on_image(surface_, g_); }

    t_jsurface *surface_ = nullptr;
    t_jgraphics *g_ = nullptr;
};

} // namespace qor::test
