// Fill records written back as dictionaries, the colour at a position of a
// gradient, derived fills in their fixed order, and the test for the
// factory default gradient of earlier documents.
#include "styles/fills/fills.h"
#include "graphics/paint/fill_dictionary.h"
#include "support/atom_builders.h"
#include "support/boot.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// A gradient between two colours, with a third as its solid colour so that a mix-up between them
// shows. The two points are filled in, but they don't count while points is 0; a test that wants
// them sets it to 1.
t_fillspec gradient(jrgba c1, jrgba c2) {
    t_fillspec s = {};
    s.gradient = 1;
    s.color1 = c1;
    s.color2 = c2;
    s.color = {0.2, 0.4, 0.6, 1};
    s.angle = 270;
    s.proportion = 0.39;
    s.pt1 = {0.5, 0.05};
    s.pt2 = {0.5, 0.95};
    return s;
}

// The default tolerance is for values that are only copied. Callers widen it where a colour has
// been mixed.
void expect_color(const jrgba &got, const jrgba &want, double tolerance = 1e-9) {
    EXPECT_NEAR(got.red, want.red, tolerance);
    EXPECT_NEAR(got.green, want.green, tolerance);
    EXPECT_NEAR(got.blue, want.blue, tolerance);
    EXPECT_NEAR(got.alpha, want.alpha, tolerance);
}

// Gives the keys in the order they were added. The names are copied into strings before the key
// array is freed.
std::vector<std::string> keys_of(dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::vector<std::string> out;
    for (qlong i = 0; i < n; ++i)
        out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

class FillSpec : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
};

TEST_F(FillSpec, WrittenInOrderAndReadBackTheSame) {
    t_fillspec s = gradient({1, 0, 0, 1}, {0, 0, 1, 0.5});
    s.points = 1;
    // From the top left to the bottom right corner. Angles turn anticlockwise from the right with
    // y pointing down, so straight down is 270 and this diagonal is 315.
    s.pt1 = {0, 0};
    s.pt2 = {1, 1};
    s.autogradient = 0.25;
    dictionary *d = dictionary_new();
    fillspec_setdictionary(&s, d);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"type", "color", "color1", "color2", "angle",
                                                    "proportion", "autogradient", "pt1", "pt2"}));
    t_fillspec back = {};
    // The stored "angle" is 270, but the points decide when they are present, so the record read
    // back has a different angle from the one written.
    fillspec_fromdictionary(d, &back);
    EXPECT_EQ(back.gradient, 1);
    EXPECT_EQ(back.points, 1);
    EXPECT_DOUBLE_EQ(back.angle, 315); // from the points, not the stored angle
    expect_color(back.color1, s.color1);
    expect_color(back.color2, s.color2);
    expect_color(back.color, s.color);
    EXPECT_DOUBLE_EQ(back.proportion, 0.39);
    EXPECT_DOUBLE_EQ(back.autogradient, 0.25);

    // A solid fill without points: no points written, "type" "color".
    dictionary *solid = dictionary_new();
    // The same record is used again with just these two switches turned off. Its colours, angle
    // and point values are still set, so what is left out depends on the switches.
    s.gradient = 0;
    s.points = 0;
    fillspec_setdictionary(&s, solid);
    EXPECT_EQ(dictionary_hasentry(solid, gensym("pt1")), 0);
    symbol *type = nullptr;
    dictionary_getsym(solid, gensym("type"), &type);
    EXPECT_STREQ(type->name, "color");
    object_free(d);
    object_free(solid);
}

TEST_F(FillSpec, ColourAtAPositionAlongTheGradient) {
    // Pure red to pure blue, so the share of each end can be read straight from the channels.
    const t_fillspec s = gradient({1, 0, 0, 1}, {0, 0, 1, 1});
    const struct {
        double position;
        jrgba want;
        double tolerance;
    } cases[] = {
        {0, {1, 0, 0, 1}, 1e-9},
        {1, {0, 0, 1, 1}, 1e-9},
        {0.5, {0.5, 0, 0.5, 1}, 1.0 / 255},
        {-1, {1, 0, 0, 1}, 1e-9}, // clamped to the ends
        {2, {0, 0, 1, 1}, 1e-9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        jrgba got;
        fillspec_getfillcolor_atposition(&s, c.position, &got);
        expect_color(got, c.want, c.tolerance);
    }
    t_fillspec solid = s;
    // The solid colour differs from both ends, so returning the first gradient colour at position
    // 0 would be caught.
    solid.gradient = 0;
    jrgba got;
    fillspec_getfillcolor_atposition(&solid, 0, &got);
    expect_color(got, solid.color);
}

TEST_F(FillSpec, TransformsApplyInTheirFixedOrder) {
    const jrgba c1 = {0.8, 0.6, 0.4, 1}, c2 = {0.2, 0.4, 0.6, 1};
    // Written with "withalpha" first: it still comes last, after the
    // darkening, so the alphas end at 0.5.
    dictionary *t = dictionary_new();
    dictionary_appendfloat(t, gensym("withalpha"), 0.5);
    dictionary_appendfloat(t, gensym("darker"), 0.5);
    t_fillspec s = gradient(c1, c2);
    fillspec_transform(&s, t);
    jrgba d1, d2;
    // The expected colours come from the same darkening routine, so the test pins the order of the
    // steps and which colours they reach, not the formula.
    jgraphics_jrgba_darker(&d1, &c1, 0.5);
    jgraphics_jrgba_darker(&d2, &c2, 0.5);
    d1.alpha = d2.alpha = 0.5;
    expect_color(s.color1, d1);
    expect_color(s.color2, d2);
    expect_color(s.color, {0.2, 0.4, 0.6, 1}); // a gradient's solid colour is left alone

    // A solid fill: only its colour changes. An overlay composited by its
    // alpha, then withalpha replaces the alpha.
    dictionary *o = dictionary_new();
    atom white[4] = {F(1), F(1), F(1), F(0.5)};
    dictionary_appendatoms(o, gensym("overlay"), 4, white);
    dictionary_appendfloat(o, gensym("withalpha"), 0.25);
    t_fillspec solid = gradient(c1, c2);
    solid.gradient = 0;
    const jrgba base = solid.color;
    fillspec_transform(&solid, o);
    jrgba want;
    const jrgba over = {1, 1, 1, 0.5};
    jgraphics_jrgba_overlay(&want, &base, &over);
    // The overlay's own alpha is used for compositing first; 0.25 then replaces the resulting
    // alpha and doesn't multiply it.
    want.alpha = 0.25;
    expect_color(solid.color, want);
    // The gradient colours of a solid fill stay as they were, the reverse of the case above.
    expect_color(solid.color1, c1);
    object_free(t);
    object_free(o);
}

TEST_F(FillSpec, FactoryDefaultGradientTest) {
    // Builds the flat form of a fill that is the factory default except for what the arguments
    // change. Only the red of the first colour varies, color_count cuts that colour short, and
    // without with_angle the key is left out and angle_value is not used. The caller frees the
    // result.
    auto flat = [](const char *type, double r1, double angle_value, bool with_angle,
                   double proportion, int color_count) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("bgfillcolor_type"), gensym(type));
        atom c1[4] = {F(r1), F(0.384314), F(0.4), F(1)};
        atom c2[4] = {F(0.290196), F(0.309804), F(0.301961), F(1)};
        dictionary_appendatoms(d, gensym("bgfillcolor_color1"), color_count, c1);
        dictionary_appendatoms(d, gensym("bgfillcolor_color2"), 4, c2);
        if (with_angle)
            dictionary_appendfloat(d, gensym("bgfillcolor_angle"), angle_value);
        dictionary_appendfloat(d, gensym("bgfillcolor_proportion"), proportion);
        return d;
    };
    // Each case moves one thing away from the default, apart from the second, which stays within
    // two tolerances at once. Red at 0.3772 is off by 0.00073 and passes, while 0.378 is off by
    // 0.0015 and fails. A proportion of 0.395 still passes, but the angle has no tolerance.
    const struct {
        const char *name;
        dictionary *d;
        qlong want;
    } cases[] = {
        {"the default", flat("gradient", 0.376471, 270, true, 0.39, 4), 1},
        {"colour within 0.001", flat("gradient", 0.3772, 270, true, 0.395, 4), 1},
        {"colour off by more", flat("gradient", 0.378, 270, true, 0.39, 4), 0},
        {"solid", flat("color", 0.376471, 270, true, 0.39, 4), 0},
        {"angle not exactly 270", flat("gradient", 0.376471, 270.0001, true, 0.39, 4), 0},
        {"no angle reads as 0", flat("gradient", 0.376471, 0, false, 0.39, 4), 0},
        {"proportion off", flat("gradient", 0.376471, 270, true, 0.5, 4), 0},
        {"colour of three numbers", flat("gradient", 0.376471, 270, true, 0.39, 3), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fill_isfactorydefault(c.d), c.want);
        // The dictionaries are made while the table is built, so each is freed after its one use.
        object_free(c.d);
    }
    // No dictionary at all counts as not being the default.
    EXPECT_EQ(fill_isfactorydefault(nullptr), 0);
}

} // namespace
} // namespace qor::test
