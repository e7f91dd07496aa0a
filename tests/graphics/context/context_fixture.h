#pragma once
// A drawing context on a fresh image surface of its own, for the context
// and path tests.

#include "qor/jgraphics.h"

#include <gtest/gtest.h>

namespace qor::test {

class ContextOnImage : public ::testing::Test {
protected:
    void SetUp() override { make(40, 30); }
    void TearDown() override { release(); }

    void make(int width, int height, double zoom = 1) {
        release();
        surface_ = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
        ASSERT_NE(surface_, nullptr);
        g_ = zoom == 1 ? jgraphics_create(surface_) : jgraphics_create_zoomed(surface_, zoom);
        ASSERT_NE(g_, nullptr);
    }
    void release() {
        jgraphics_destroy(g_);
        jgraphics_surface_destroy(surface_);
        g_ = nullptr;
        surface_ = nullptr;
    }

    t_jsurface *surface_ = nullptr;
    t_jgraphics *g_ = nullptr;
};

} // namespace qor::test
