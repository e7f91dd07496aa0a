/*
** tests/graphics/paint/pattern_test.cpp
** Patterns on their own: kinds, extend values, references, the pattern
** matrix, and the fill each kind answers, which must follow every change
** of colour, stops, matrix, transform and alpha however it is kept.
*/
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"
#include "graphics/surface/surface_record.h"

#include "qor/jgraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Makes patterns through the public calls, changes them, and reads the outcome from getters, from
// the record's own fields, or from the juce::FillType that getFillType answers; nothing is painted
// here. Most tests hold a pattern in a Pattern, which owns one reference and gives it back on
// scope exit. The reference test counts by hand and so uses raw pointers, and the shared
// checkerboard stays a raw pointer because jgraphics_cleanup frees it. Surfaces are released by
// hand, and a pattern made on one keeps its own reference, so the two may go in either order.
struct PatternDeleter {
    void operator()(t_jpattern *p) const { jgraphics_pattern_destroy(p); }
};
using Pattern = std::unique_ptr<t_jpattern, PatternDeleter>;

// The caller owns the reference returned and must give it back with jgraphics_surface_destroy.
t_jsurface *new_surface(int w = 4, int h = 4) {
    return jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
}

// Red at 0 running to blue at 1, along x from 0 to 10. The ends are distinct and the first stop is
// at 0, so getFillType answers a real gradient for it instead of falling back to a plain colour.
Pattern two_stop_linear() {
    Pattern p(jgraphics_pattern_create_linear(0, 0, 10, 0));
    jgraphics_pattern_add_color_stop_rgba(p.get(), 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p.get(), 1, 0, 0, 1, 1);
    return p;
}

TEST(Pattern, KindsAndTheirStartingExtend) {
    t_jsurface *s = new_surface();
    struct Case {
        const char *kind;
        Pattern pattern;
        t_jgraphics_pattern_type type;
        t_jgraphics_extend extend;
    } cases[] = {
        {"solid", Pattern(jgraphics_pattern_create_rgba(1, 0, 0, 1)), JGRAPHICS_PATTERN_TYPE_SOLID,
         JGRAPHICS_EXTEND_NONE},
        {"image", Pattern(jgraphics_pattern_create_for_surface(s)), JGRAPHICS_PATTERN_TYPE_SURFACE,
         JGRAPHICS_EXTEND_NONE},
        {"linear", Pattern(jgraphics_pattern_create_linear(0, 0, 1, 1)),
         JGRAPHICS_PATTERN_TYPE_LINEAR, JGRAPHICS_EXTEND_PAD},
        {"radial", Pattern(jgraphics_pattern_create_radial(0, 0, 1, 1, 1, 2)),
         JGRAPHICS_PATTERN_TYPE_RADIAL, JGRAPHICS_EXTEND_PAD},
    };
    // By reference, since a Case owns its pattern through a unique_ptr and cannot be copied.
    for (Case &c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(c.pattern, nullptr);
        EXPECT_EQ(jgraphics_pattern_get_type(c.pattern.get()), c.type);
        EXPECT_EQ(jgraphics_pattern_get_extend(c.pattern.get()), c.extend);
        // Reflect is neither of the starting values, so reading it back proves that the set took
        // effect for this kind.
        jgraphics_pattern_set_extend(c.pattern.get(), JGRAPHICS_EXTEND_REFLECT);
        EXPECT_EQ(jgraphics_pattern_get_extend(c.pattern.get()), JGRAPHICS_EXTEND_REFLECT);
        EXPECT_EQ(jgraphics_pattern_get_surface(c.pattern.get()),
                  c.type == JGRAPHICS_PATTERN_TYPE_SURFACE ? s : nullptr);
    }
    // Gives back the test's own reference; the image pattern in cases lives until the end of the
    // test and still holds the surface.
    jgraphics_surface_destroy(s);
    EXPECT_EQ(jgraphics_pattern_get_type(nullptr), -1);
    EXPECT_EQ(jgraphics_pattern_create_for_surface(nullptr), nullptr);
    EXPECT_EQ(jgraphics_pattern_get_surface(nullptr), nullptr);
}

TEST(Pattern, ReferencesAndTheSurfaceAnImagePatternHolds) {
    t_jsurface *s = new_surface();
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    EXPECT_EQ(p->references, 1);
    // One reference from creation plus one taken by the pattern.
    EXPECT_EQ(s->references, 2) << "the pattern holds the surface";
    EXPECT_EQ(jgraphics_pattern_reference(p), p);
    EXPECT_EQ(p->references, 2);
    // Brings the pattern from 2 references to 1, so it lives on and must not let go of the surface
    // yet.
    jgraphics_pattern_destroy(p);
    EXPECT_EQ(s->references, 2);
    jgraphics_pattern_destroy(p); // the last: the surface is released
    // The count can still be read because the test's own reference keeps the surface alive after
    // the pattern is gone.
    EXPECT_EQ(s->references, 1);
    jgraphics_surface_destroy(s);
    jgraphics_pattern_destroy(nullptr);
    EXPECT_EQ(jgraphics_pattern_reference(nullptr), nullptr);
}

// The pattern matrix changes exactly as a matrix record does.
TEST(Pattern, MatrixChangesAsAMatrixRecord) {
    // The same operation with the same arguments on both sides; a step whose two lambdas differ
    // would compare unrelated matrices.
    struct Step {
        const char *name;
        std::function<void(t_jpattern *)> on_pattern;
        std::function<void(t_jmatrix *)> on_record;
    } steps[] = {
        {"translate", [](t_jpattern *p) { jgraphics_pattern_translate(p, 3, -2); },
         [](t_jmatrix *m) { jgraphics_matrix_translate(m, 3, -2); }},
        {"scale", [](t_jpattern *p) { jgraphics_pattern_scale(p, 2, 0.5); },
         [](t_jmatrix *m) { jgraphics_matrix_scale(m, 2, 0.5); }},
        {"rotate", [](t_jpattern *p) { jgraphics_pattern_rotate(p, 0.3); },
         [](t_jmatrix *m) { jgraphics_matrix_rotate(m, 0.3); }},
    };
    Pattern p(jgraphics_pattern_create_rgba(0, 0, 0, 1));
    t_jmatrix expected;
    // A sheared and offset start. From the identity, applying the first step before or after the
    // existing matrix would give the same result and hide a wrong order.
    jgraphics_matrix_init(&expected, 1, 0.25, 0, 1, 7, 9);
    jgraphics_pattern_set_matrix(p.get(), &expected);
    // Neither side is reset between steps, so a mismatch carries into the later ones: the first
    // step name reported is the one to look at.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.on_pattern(p.get());
        step.on_record(&expected);
        t_jmatrix got;
        jgraphics_pattern_get_matrix(p.get(), &got);
        // Exact equality: the pattern must reach the very values the record does, not values
        // within a rounding of them.
        EXPECT_EQ(got.xx, expected.xx);
        EXPECT_EQ(got.yx, expected.yx);
        EXPECT_EQ(got.xy, expected.xy);
        EXPECT_EQ(got.yy, expected.yy);
        EXPECT_EQ(got.x0, expected.x0);
        EXPECT_EQ(got.y0, expected.y0);
    }
    jgraphics_pattern_identity_matrix(p.get());
    EXPECT_TRUE(p->matrix.isIdentity());
    // Null patterns are ignored.
    jgraphics_pattern_translate(nullptr, 1, 1);
    jgraphics_pattern_set_matrix(p.get(), nullptr);
    EXPECT_TRUE(p->matrix.isIdentity());
}

// Whatever a kind keeps, the fill it answers follows the alpha of the
// call, its matrix and its stops.
TEST(Pattern, FillFollowsAlphaMatrixAndStops) {
    t_jsurface *s = new_surface();
    Pattern kinds[] = {Pattern(jgraphics_pattern_create_rgba(0, 1, 0, 1)),
                       Pattern(jgraphics_pattern_create_for_surface(s)), two_stop_linear()};
    const juce::AffineTransform zoom = juce::AffineTransform::scale(2);
    for (Pattern &p : kinds) {
        SCOPED_TRACE(p->getType());
        // The opacity is held as an 8-bit alpha, so 0.5 comes back as 127/255 or 128/255; the
        // tolerance is one such step.
        EXPECT_NEAR(p->getFillType(zoom, 0.5f).getOpacity(), 0.5f, 1.0 / 255);
        // Only the alpha differs from the call before, so a fill kept from that call would still
        // answer 0.5 here.
        EXPECT_EQ(p->getFillType(zoom, 1.0f).getOpacity(), 1.0f) << "alpha 1 after 0.5";
        // A plain colour has no geometry, so the transform checks below do not apply to it.
        if (p->getType() == qor::PATTERN_SOLID)
            continue;
        EXPECT_EQ(p->getFillType(zoom, 1).transform, zoom);
        jgraphics_pattern_translate(p.get(), 5, 0);
        // The order matters: x = 0 goes to -5 and then, doubled, to -10. Zooming first and
        // translating after would leave it at -5.
        EXPECT_EQ(p->getFillType(zoom, 1).transform,
                  juce::AffineTransform::translation(-5, 0).followedBy(zoom))
            << "drawn through the inverse pattern matrix, then the transform";
        // The pattern is unchanged and only the transform differs, so a fill kept for the zoom
        // must not be answered again.
        EXPECT_EQ(p->getFillType({}, 1).transform, juce::AffineTransform::translation(-5, 0));
    }
    jgraphics_surface_destroy(s);

    Pattern gradient = two_stop_linear();
    // Asking for the fill before adding the third stop is the point: the addition must reach a
    // fill that has already been built.
    EXPECT_EQ(gradient->getFillType({}, 1).gradient->getNumColours(), 2);
    jgraphics_pattern_add_color_stop_rgba(gradient.get(), 0.5, 0, 1, 0, 1);
    const juce::FillType &after = gradient->getFillType({}, 1);
    ASSERT_EQ(after.gradient->getNumColours(), 3) << "a stop added after a fill was built";
    // Stops are ordered by position, so the one at 0.5 has index 1, between red and blue.
    EXPECT_EQ(after.gradient->getColour(1), juce::Colour(0xff00ff00));
}

TEST(Pattern, SolidFillIsItsColourConverted) {
    // Components are limited to 0..1 before conversion: -1 becomes 00 and 2 becomes ff, while 0.5
    // * 255 = 127.5 rounds up to 80 hex.
    Pattern p(jgraphics_pattern_create_rgba(0.5, -1, 2, 1));
    const juce::FillType &fill = p->getFillType({}, 1);
    ASSERT_TRUE(fill.isColour());
    EXPECT_EQ(fill.colour, juce::Colour(0xff8000ff));
}

// The toolkit draws a gradient from two stops, the first at 0, between
// distinct points; a gradient short of that paints what it has instead of
// reading past its stops.
TEST(Pattern, GradientsTheToolkitCannotDrawPaintTheirColours) {
    // The gradient runs from (0, 0) to (x2, 0), so an x2 of 0 makes its ends meet. The stops build
    // up: one gives red at 0, two add blue at 1.
    struct Case {
        const char *name;
        double x2;
        int stops;
        juce::Colour expected;
    } cases[] = {
        {"no stop", 10, 0, juce::Colours::transparentBlack},
        {"one stop", 10, 1, juce::Colour(0xffff0000)},
        {"ends that meet", 0, 2, juce::Colour(0xff0000ff)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pattern p(jgraphics_pattern_create_linear(0, 0, c.x2, 0));
        if (c.stops > 0)
            jgraphics_pattern_add_color_stop_rgba(p.get(), 0, 1, 0, 0, 1);
        if (c.stops > 1)
            jgraphics_pattern_add_color_stop_rgba(p.get(), 1, 0, 0, 1, 1);
        const juce::FillType &fill = p->getFillType({}, 1);
        ASSERT_TRUE(fill.isColour());
        // With ends that meet there is no length to spread the colours over, and the last stop's
        // colour, blue, is used.
        EXPECT_EQ(fill.colour, c.expected);
    }
    // A first stop after 0: the toolkit gets its colour at 0 too.
    Pattern late(jgraphics_pattern_create_linear(0, 0, 10, 0));
    jgraphics_pattern_add_color_stop_rgba(late.get(), 0.4, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(late.get(), 1, 0, 0, 1, 1);
    const juce::ColourGradient &drawn = *late->getFillType({}, 1).gradient;
    // The two stops added plus one at 0 repeating the red of 0.4, which makes the stretch from 0
    // to 0.4 flat red.
    ASSERT_EQ(drawn.getNumColours(), 3);
    EXPECT_EQ(drawn.getColourPosition(0), 0.0);
    EXPECT_EQ(drawn.getColour(0), juce::Colour(0xffff0000));
}

// Stops may come in any order: one at 0 after later ones joins them.
TEST(Pattern, StopAtZeroAddedLastKeepsTheOthers) {
    Pattern p(jgraphics_pattern_create_linear(0, 0, 10, 0));
    jgraphics_pattern_add_color_stop_rgba(p.get(), 1, 0, 0, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p.get(), 0.5, 0, 1, 0, 1);
    // juce::ColourGradient::addColour writes a colour at 0 over whatever stop comes first, so
    // passing this straight on would lose the green at 0.5.
    jgraphics_pattern_add_color_stop_rgba(p.get(), 0, 1, 0, 0, 1);
    // The record's own gradient, not the fill built from it. The reference stays live, so the stop
    // added further down shows through it.
    const juce::ColourGradient &g = static_cast<qor::PatternGradient *>(p.get())->gradient;
    ASSERT_EQ(g.getNumColours(), 3);
    EXPECT_EQ(g.getColour(0), juce::Colour(0xffff0000));
    EXPECT_EQ(g.getColour(1), juce::Colour(0xff00ff00));
    EXPECT_EQ(g.getColour(2), juce::Colour(0xff0000ff));
    jgraphics_pattern_add_color_stop_rgba(p.get(), 0, 1, 1, 1, 1);
    ASSERT_EQ(g.getNumColours(), 3) << "a second stop at 0 replaces the first";
    EXPECT_EQ(g.getColour(0), juce::Colour(0xffffffff));
}

TEST(Pattern, ColourForProportionRepeatsTheMiddleColour) {
    Pattern p = two_stop_linear();
    jgraphics_pattern_add_color_for_proportion(p.get(), 0.2);
    const juce::ColourGradient &g = static_cast<qor::PatternGradient *>(p.get())->gradient;
    ASSERT_EQ(g.getNumColours(), 3);
    EXPECT_DOUBLE_EQ(g.getColourPosition(1), 0.2);
    // The colour is the one halfway along the gradient, not the one at the proportion given: at
    // 0.2 the gradient was mostly red, yet the new stop is an even mix of red and blue.
    EXPECT_EQ(g.getColour(1),
              juce::Colour(0xffff0000).interpolatedWith(juce::Colour(0xff0000ff), 0.5f));
    // Limited to 0..1; ignored for other kinds and gradients without stops.
    jgraphics_pattern_add_color_for_proportion(p.get(), 7);
    EXPECT_EQ(g.getColourPosition(g.getNumColours() - 1), 1.0);
    // Without stops there is no middle colour to repeat, so nothing is added.
    Pattern empty(jgraphics_pattern_create_linear(0, 0, 1, 0));
    jgraphics_pattern_add_color_for_proportion(empty.get(), 0.3);
    EXPECT_EQ(static_cast<qor::PatternGradient *>(empty.get())->gradient.getNumColours(), 0);
    // Both stop calls must leave a solid pattern a plain colour.
    Pattern solid(jgraphics_pattern_create_rgba(1, 1, 1, 1));
    jgraphics_pattern_add_color_for_proportion(solid.get(), 0.3);
    jgraphics_pattern_add_color_stop_rgba(solid.get(), 0.3, 0, 0, 0, 1);
    EXPECT_TRUE(solid->getFillType({}, 1).isColour());
}

TEST(Pattern, SharedCheckerboardIsEightByEightOfAlternatingParity) {
    jgraphics_init();
    t_jpattern *shared = qor::shared_pattern();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_type(shared), JGRAPHICS_PATTERN_TYPE_SURFACE);
    t_jsurface *s = jgraphics_pattern_get_surface(shared);
    ASSERT_EQ(jgraphics_image_surface_get_width(s), 8);
    ASSERT_EQ(jgraphics_image_surface_get_height(s), 8);
    // An even sum is black and an odd one white: (0, 0) is black, (1, 0) white, (7, 7) with sum 14
    // black.
    for (int row = 0; row < 8; row++)
        for (int column = 0; column < 8; column++)
            EXPECT_EQ(s->image.getPixelAt(column, row),
                      (column + row) % 2 ? juce::Colours::white : juce::Colours::black)
                << column << ", " << row;
    jgraphics_init();
    EXPECT_EQ(qor::shared_pattern(), shared) << "made once";
    jgraphics_cleanup();
    // Asking for the pattern after a cleanup creates it without another jgraphics_init, so a
    // second cleanup is needed to free that one.
    EXPECT_NE(qor::shared_pattern(), nullptr) << "first use makes it again";
    jgraphics_cleanup();
}

} // namespace
