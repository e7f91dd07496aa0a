// The drawing samples of "jgraphics_tester" on an off-screen surface: each
// draws in the box (or in the unit square the box is scaled to), the
// gradient sample's greys are the computed ones, the rectangle sample is
// the unit square centred on the origin, and the image samples say when
// their picture is missing.
#include "graphics/tester/tester_samples.h"

#include "graphics/context/context_fixture.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace {

class TesterSamples : public qor::test::ContextOnImage {
protected:
    void SetUp() override { make(128, 128); }
    void TearDown() override {
        qor::tester_samples_release();
        release();
    }
    int inked() {
        int n = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                jrgba c{};
                jgraphics_image_surface_get_pixel(surface_, x, y, &c);
                n += c.alpha > 0.1;
            }
        return n;
    }
    jrgba at(int x, int y) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface_, x, y, &c);
        return c;
    }
    void draw(int index, double w = 128, double h = 128) {
        make(128, 128);
        jgraphics_set_source_rgba(g_, 0, 0, 0, 1);
        qor::tester_sample(index)(g_, w, h);
    }
    juce::ScopedJuceInitialiser_GUI gui; // text and the scroll sample's surface
};

TEST_F(TesterSamples, EverySampleDrawsInTheBoxAndOnlyIndexesZeroToThirtyExist) {
    EXPECT_EQ(qor::tester_sample(-1), nullptr);
    EXPECT_EQ(qor::tester_sample(31), nullptr);
    qor::test::PostCapture posts;
    for (int i = 0; i < qor::kTesterSampleCount; ++i) {
        ASSERT_NE(qor::tester_sample(i), nullptr) << i;
        draw(i);
        if (i == 8 || i == 9 || i == 25)
            continue; // no picture on the search path here; the scroll below
        EXPECT_GT(inked(), 10) << "sample " << i;
    }
    EXPECT_EQ(posts.count("can't find prototypes1.png"), 2u);
}

TEST_F(TesterSamples, UnderAutoscaleTheUnitSquareFillsTheBox) {
    // As the box paints with autoscale on: the context scaled by the box,
    // the sample given the size (1, 1).
    for (int i : {3, 6, 17}) {
        make(128, 128);
        jgraphics_scale(g_, 128, 128);
        jgraphics_set_source_rgba(g_, 0, 0, 0, 1);
        qor::tester_sample(i)(g_, 1, 1);
        const int scaled = inked();
        draw(i);
        EXPECT_NEAR(scaled, inked(), 128 * 4) << "sample " << i;
    }
}

TEST_F(TesterSamples, TheScrollSampleMovesItsPictureAPixelEachPaint) {
    for (int paint = 0; paint < 3; ++paint) {
        make(128, 128);
        qor::tester_sample(25)(g_, 128, 128);
    }
    // Marks at rows 1, 2, 3, now in columns 125, 126, 127.
    EXPECT_GT(at(125, 1).alpha, 0.9);
    EXPECT_GT(at(126, 2).alpha, 0.9);
    EXPECT_GT(at(127, 3).alpha, 0.9);
    EXPECT_EQ(inked(), 3);
}

TEST_F(TesterSamples, TheGradientRunsWhiteToBlackDownTheBox) {
    draw(30);
    EXPECT_GT(at(64, 0).red, 0.97);
    EXPECT_LT(at(64, 127).red, 0.03);
    EXPECT_NEAR(at(64, 64).red, 0.5, 0.03);
    EXPECT_NEAR(at(10, 32).green, 0.75, 0.03);
}

TEST_F(TesterSamples, TheRectangleIsTheUnitSquareCentredOnTheOrigin) {
    draw(0);
    // Its right edge at x 64 (0.5 of 128), 0.04 x 128 wide, from the top
    // down to y 64.
    EXPECT_GT(at(64, 30).alpha, 0.9);
    EXPECT_LT(at(64, 100).alpha, 0.1);
    EXPECT_GT(at(30, 64).alpha, 0.9);
    EXPECT_LT(at(100, 64).alpha, 0.1);
}

TEST_F(TesterSamples, TheDoughnutLeavesTheOverlapOfItsSquaresEmpty) {
    draw(20);
    EXPECT_GT(at(10, 10).alpha, 0.9);
    EXPECT_GT(at(120, 120).alpha, 0.9);
    EXPECT_LT(at(64, 64).alpha, 0.1) << "even-odd: the overlap is a hole";
    EXPECT_LT(at(120, 10).alpha, 0.1);
}

} // namespace
