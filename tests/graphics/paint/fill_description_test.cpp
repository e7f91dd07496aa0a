/*
** tests/graphics/paint/fill_description_test.cpp
** Fills from fill descriptions: solid colours become the source, gradients
** become linear patterns placed by their points or their angle over the
** rect's size; the toolkit fills for components follow the same rules.
*/
#include "tests/graphics/paint/paint_fixture.h"

#include "graphics/context/context_record.h"
#include "graphics/paint/pattern_record.h"

#include <array>

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using namespace qor::test;

// Checks how fill descriptions become paint, both by reading pixels back and by inspecting the
// patterns and toolkit fills that are produced. The fixture supplies the context; gradient()
// builds a red-to-blue description that tests then adjust, and sides() paints it and samples the
// four edges. Calls with a context also install the result as the source, while calls with a null
// context only build the pattern. Patterns handed back belong to the caller and are destroyed once
// the test has read them.
class FillDescription : public PaintTest {
protected:
    // Points stay 0 from the zeroed record, so the direction comes from the angle until a test
    // says otherwise. A proportion of 0.5 adds no middle stop.
    static t_fillspec gradient(double angle) {
        t_fillspec f{};
        f.gradient = 1;
        f.angle = angle;
        f.proportion = 0.5;
        f.color1 = {1, 0, 0, 1};
        f.color2 = {0, 0, 1, 1};
        return f;
    }
    // Paints the rect (0, 0, W, H) with the description and answers the
    // colours at the middle of each side: left, right, top, bottom.
    std::array<Rgba8, 4> sides(const t_fillspec &f) {
        // Reopening gives an empty canvas, so one case's paint cannot show up in the next.
        open(1);
        const qrect r{0, 0, W, H};
        // Only gradients are passed in, so p is a pattern and not null. The context holds its own
        // reference, and destroying p below gives up just the caller's.
        t_jpattern *p = jgraphics_setfill_fromfillspec(g, &f, &r);
        jgraphics_rectangle(g, 0, 0, W, H);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
        return {at(0, H / 2), at(W - 1, H / 2), at(W / 2, 0), at(W / 2, H - 1)};
    }
};

// The outermost pixel centres lie slightly inside the gradient, so the ends are tested with a
// margin instead of for exact colours.
bool reddish(const Rgba8 &c) { return c.r > 230 && c.b < 25; }
bool bluish(const Rgba8 &c) { return c.b > 230 && c.r < 25; }

TEST_F(FillDescription, AnglesRunFromColourOneToColourTwo) {
    // Angles turn counter-clockwise on a surface whose y grows downwards, so 90 runs from bottom
    // to top. They wrap at a full turn: 450 expects the same sides as 90, and -90 the same as 270.
    struct Case {
        double angle;
        int from, to; // side indexes: 0 left, 1 right, 2 top, 3 bottom
    } cases[] = {{0, 0, 1}, {90, 3, 2}, {180, 1, 0}, {270, 2, 3}, {450, 3, 2}, {-90, 2, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        const auto s = sides(gradient(c.angle));
        EXPECT_TRUE(reddish(s[size_t(c.from)])) << s[size_t(c.from)];
        EXPECT_TRUE(bluish(s[size_t(c.to)])) << s[size_t(c.to)];
    }
}

TEST_F(FillDescription, PointsAreUnitsOfTheRectFromTheUserOrigin) {
    t_fillspec f = gradient(0);
    // With this flag set the points decide; angle 0 alone would run from left to right.
    f.points = 1;
    f.pt1 = {0.5, 0};
    f.pt2 = {0.5, 0.25}; // from red at the top to blue at a quarter of the height
    open(1);
    const qrect r{40, 40, W, H}; // its x and y are not used
    t_jpattern *p = jgraphics_setfill_fromfillspec(g, &f, &r);
    jgraphics_paint(g);
    jgraphics_pattern_destroy(p);
    EXPECT_TRUE(reddish(at(50, 0))) << at(50, 0);
    EXPECT_TRUE(reddish(at(95, 1))) << "from the user origin, not the rect's";
    // This row settles the origin: measured from the rect's y of 40, the gradient would not have
    // begun yet and row 30 would still be red.
    EXPECT_EQ(at(50, 30), OPAQUE_BLUE);
    EXPECT_EQ(at(50, 99), OPAQUE_BLUE);
}

TEST_F(FillDescription, ProportionAndAutomaticGradient) {
    t_fillspec f = gradient(0);
    f.proportion = 0.25; // the middle colour moves to a quarter of the way
    auto s = sides(f);
    // sides() leaves its painting on the surface, so further pixels can be read until it is called
    // again.
    const Rgba8 quarter = at(25, 50), three_quarters = at(75, 50);
    EXPECT_NEAR(quarter.r, 128, 8);
    // Three quarters along, the colour is two thirds of the way from the middle stop to blue: blue
    // about 212, red about 43. That misses bluish(), so the comparison with the quarter point
    // decides.
    EXPECT_TRUE(bluish(three_quarters) || three_quarters.b > quarter.b + 60) << three_quarters;

    f = gradient(0);
    f.autogradient = 0.5; // colour 2: colour 1 at half brightness
    s = sides(f);
    EXPECT_TRUE(reddish(s[0]));
    EXPECT_NEAR(s[1].r, 128, 4);
    EXPECT_EQ(s[1].b, 0) << "colour 2 is not used";
}

TEST_F(FillDescription, SolidsSetTheSourceAndGradientsWithoutContextSetNone) {
    t_fillspec solid{};
    solid.color = {0, 1, 0, 1};
    const qrect r{0, 0, 10, 10};
    // A solid yields no pattern, so there is nothing for the caller to release.
    EXPECT_EQ(jgraphics_setfill_fromfillspec(g, &solid, &r), nullptr);
    EXPECT_EQ(g->state->colour, juce::Colour(0xff00ff00));
    EXPECT_EQ(jgraphics_setfill_fromfillspec(nullptr, &solid, &r), nullptr);

    // Borrowed without a reference; it serves only for the comparison after the call without a
    // context.
    t_jpattern *before = g->state->source;
    const t_fillspec f = gradient(0);
    t_jpattern *p = jgraphics_setfill_fromfillspec(nullptr, &f, &r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_LINEAR);
    EXPECT_EQ(p->references, 1) << "the caller's only";
    EXPECT_EQ(g->state->source, before);
    jgraphics_pattern_destroy(p);

    p = jgraphics_setfill_fromfillspec(g, &f, &r);
    EXPECT_EQ(g->state->source, p);
    // One reference is the caller's, the other the source's, so the pattern outlives the destroy
    // below for as long as it is the source.
    EXPECT_EQ(p->references, 2);
    jgraphics_pattern_destroy(p);
}

TEST_F(FillDescription, GradientHelpersPlaceTheirPoints) {
    const jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    // Only the size counts here: the offset of 5 appears in none of the expected points. Unequal
    // sides reveal a swap of width and height: the centre is (100, 50), angle 0 spans x 0 to 200
    // and angle 90 spans y 100 to 0.
    const qrect r{5, 5, 200, 100};
    struct Case {
        double angle;
        juce::Point<float> p1, p2;
    } cases[] = {{0, {0, 50}, {200, 50}},
                 {90, {100, 100}, {100, 0}},
                 {450, {100, 100}, {100, 0}},
                 {270, {100, 0}, {100, 100}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        t_jpattern *p = nullptr;
        jgraphics_gradient_setup(nullptr, &red, &blue, &r, &p, 0.5, c.angle);
        ASSERT_NE(p, nullptr);
        // The cast relies on the helper having made a gradient pattern. The reference points into
        // that pattern, so it must be read before the destroy.
        const juce::ColourGradient &grad = static_cast<qor::PatternGradient *>(p)->gradient;
        EXPECT_NEAR(grad.point1.x, c.p1.x, 1e-3);
        EXPECT_NEAR(grad.point1.y, c.p1.y, 1e-3);
        EXPECT_NEAR(grad.point2.x, c.p2.x, 1e-3);
        EXPECT_NEAR(grad.point2.y, c.p2.y, 1e-3);
        EXPECT_EQ(grad.getNumColours(), 2) << "no proportion stop at 0.5";
        jgraphics_pattern_destroy(p);
    }
    t_jpattern *p = nullptr;
    jgraphics_gradient_with_points(nullptr, &red, &blue, &r, &p, 0, 0, 1, 0, 3);
    ASSERT_NE(p, nullptr);
    const juce::ColourGradient &grad = static_cast<qor::PatternGradient *>(p)->gradient;
    ASSERT_EQ(grad.getNumColours(), 3);
    EXPECT_EQ(grad.getColourPosition(2), 1.0) << "the proportion limited to 1";
    jgraphics_pattern_destroy(p);
}

TEST_F(FillDescription, ToolkitFillsFromDescriptionsAndDictionaries) {
    t_fillspec solid{};
    solid.color = {0, 0, 1, 0.5};
    juce::FillType fill;
    jgraphics_filltype_from_fillspec(&solid, 0, 0, 10, 10, fill);
    ASSERT_TRUE(fill.isColour());
    EXPECT_EQ(fill.colour, juce::Colour(0x800000ff));

    t_fillspec f = gradient(0);
    f.pt1 = {0, 0.5};
    f.pt2 = {1, 0.5};
    f.proportion = 0.3;
    jgraphics_filltype_from_fillspec(&f, 10, 20, 100, 50, fill);
    ASSERT_TRUE(fill.isGradient());
    // Unlike the pattern helpers, the toolkit fill includes the rect's offset: x is 10 + 0 * 100 =
    // 10 and y is 20 + 0.5 * 50 = 45.
    EXPECT_EQ(fill.gradient->point1, juce::Point<float>(10, 45));
    EXPECT_EQ(fill.gradient->point2, juce::Point<float>(110, 45));
    ASSERT_EQ(fill.gradient->getNumColours(), 3);
    EXPECT_DOUBLE_EQ(fill.gradient->getColourPosition(1), 0.3);

    // A dictionary's own "width" and "height" stand for the given ones.
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    dictionary_appendfloat(d, gensym("angle"), 0);
    dictionary_appendlong(d, gensym("width"), 400);
    jgraphics_filltype_from_dictionary(d, 0, 0, 100, 50, fill);
    ASSERT_TRUE(fill.isGradient());
    // Points derived from a dictionary's angle sit at 0.05 and 0.95 of the size, so the span is
    // 0.9 * 400 = 360, not the full width.
    EXPECT_NEAR(fill.gradient->point2.x - fill.gradient->point1.x, 0.9 * 400, 1e-3);
    dictionary_appendfloat(d, gensym("height"), 10.0);
    // Replaces the angle of 0 stored earlier. 270 runs downwards, which makes the y difference
    // positive: 0.9 * 10 = 9.
    dictionary_appendfloat(d, gensym("angle"), 270);
    jgraphics_filltype_from_dictionary(d, 0, 0, 100, 50, fill);
    EXPECT_NEAR(fill.gradient->point2.y - fill.gradient->point1.y, 0.9 * 10, 1e-3);
    object_free(d);

    jgraphics_filltype_from_dictionary(nullptr, 0, 0, 10, 10, fill);
    ASSERT_TRUE(fill.isColour());
    EXPECT_EQ(fill.colour, juce::Colour(0xff000000)) << "no dictionary: opaque black";
}

} // namespace
