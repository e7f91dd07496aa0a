// Text on a context: the context's font as selected and sized, saved and
// restored with the state; a shown line sits on the current point as its
// baseline and moves it by the line's width; outlines follow the matrix.
#include "graphics/context/context_fixture.h"
#include "graphics/context/ink.h"

#include "qor/jgraphics.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace {

using TextOnContext = qor::test::ContextOnImage;

// Measures and draws text through a context and checks the result in two ways: against a font
// handle of the same face and size, and against the pixels on the surface. Font, matrix and
// current point all live in the context, so the order of the calls decides what a text call sees.
// This helper reads the line measures of whichever font is selected at that moment.
t_jgraphics_font_extents extents(t_jgraphics *g) {
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    return e;
}

TEST_F(TextOnContext, SelectedFaceKeepsTheSizeAndStateRestoresTheFont) {
    // The size is set before the face is chosen, so a match with the 20-point font shows that
    // selecting a face does not reset it.
    jgraphics_set_font_size(g_, 20);
    jgraphics_select_font_face(g_, "Lato", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_NORMAL);
    t_jfont *lato20 = jfont_create("Lato", JGRAPHICS_FONT_SLANT_ITALIC,
                                   JGRAPHICS_FONT_WEIGHT_NORMAL, 20);
    double w = 0, h = 0, lw = 0, lh = 0;
    jgraphics_text_measure(g_, "Some text", &w, &h);
    jfont_text_measure(lato20, "Some text", &lw, &lh);
    EXPECT_DOUBLE_EQ(w, lw);
    EXPECT_DOUBLE_EQ(h, lh);

    jgraphics_save(g_);
    t_jfont *mono = jfont_create("Courier", JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_BOLD, 9);
    jgraphics_select_jfont(g_, mono);
    jfont_destroy(mono); // the context holds a copy
    // A 9-point font must be lower than the 20-point one, which shows that the selection took
    // effect before the restore undoes it.
    EXPECT_LT(extents(g_).height, lh);
    jgraphics_restore(g_);
    EXPECT_DOUBLE_EQ(extents(g_).height, lh);
    jfont_destroy(lato20);
}

TEST_F(TextOnContext, ShownTextSitsOnTheBaselineAndAdvancesThePoint) {
    make(200, 60);
    jgraphics_select_font_face(g_, "DejaVu Sans", JGRAPHICS_FONT_SLANT_NORMAL,
                               JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(g_, 16);
    const auto e = extents(g_);
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    jgraphics_move_to(g_, 10, 40);
    jgraphics_show_text(g_, "Hxp ");
    const auto ink = qor::test::inked(surface_, 40);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.getX(), 10);
    // The baseline is at y 40, so ink may run from 40 minus the ascent to 40 plus the descent,
    // with one pixel more at each end for antialiasing.
    EXPECT_GE(ink.getY(), 40 - e.ascent - 1);
    EXPECT_LT(ink.getY(), 40 - e.ascent / 2); // "H" reaches well above the baseline
    EXPECT_GT(ink.getBottom(), 41);            // "p" below it
    EXPECT_LE(ink.getBottom(), 40 + e.descent + 1);
    EXPECT_EQ(qor::test::bytes_at(surface_, ink.getX() + 1, ink.getCentreY()).blue > 0, true);
    double x = 0, y = 0, w = 0;
    jgraphics_get_current_point(g_, &x, &y);
    jgraphics_text_measure(g_, "Hxp ", &w, nullptr);
    EXPECT_NEAR(x, 10 + w, 0.01); // the trailing space counted
    EXPECT_DOUBLE_EQ(y, 40);
}

TEST_F(TextOnContext, TextPathAddsOutlinesThroughTheMatrix) {
    make(200, 60);
    jgraphics_set_font_size(g_, 12);
    // The scale is applied inside the translation, so a user point (x, y) lands at (50 + 2x, 2y).
    // The baseline at y 10 is therefore drawn at pixel row 20, and the bottom limit of 21 below
    // allows one row of antialiasing.
    jgraphics_translate(g_, 50, 0);
    jgraphics_scale(g_, 2, 2);
    jgraphics_move_to(g_, 0, 10);
    jgraphics_text_path(g_, "HH");
    double x1, y1, x2, y2;
    // Extents and current point are read while the path is pending, before the fill uses it.
    jgraphics_fill_extents(g_, &x1, &y1, &x2, &y2); // in user space
    EXPECT_GE(x1, 0);
    EXPECT_LE(y2, 10.5);
    double w = 0;
    jgraphics_text_measure(g_, "HH", &w, nullptr);
    // The outlines stay within the measured width because each "H" has a side bearing, while the
    // current point moves by the whole width.
    EXPECT_LE(x2, w);
    double x = 0, y = 0;
    jgraphics_get_current_point(g_, &x, &y);
    EXPECT_NEAR(x, w, 0.01);
    EXPECT_NEAR(y, 10, 0.01);
    jgraphics_fill(g_);
    const auto ink = qor::test::inked(surface_, 40);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.getX(), 50); // drawn where the matrix put it
    EXPECT_LE(ink.getBottom(), 21);
    EXPECT_EQ(jgraphics_system_canantialiastexttotransparentbg(), 1);
}

// Either argument may be null, the context or the text, face or font. The surface must still be
// blank after all these calls.
TEST_F(TextOnContext, NullArgumentsDoNothing) {
    jgraphics_show_text(g_, nullptr);
    jgraphics_show_text(nullptr, "x");
    jgraphics_text_path(g_, nullptr);
    jgraphics_select_font_face(g_, nullptr, JGRAPHICS_FONT_SLANT_NORMAL,
                               JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_select_jfont(g_, nullptr);
    jgraphics_set_font_size(nullptr, 3);
    EXPECT_TRUE(qor::test::inked(surface_).isEmpty());
}

} // namespace
