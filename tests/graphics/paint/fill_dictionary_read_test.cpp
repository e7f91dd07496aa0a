// Reading a fill dictionary: type, colours, the direction from points or
// from the angle, and the defaults.
#include "graphics/paint/fill_dictionary.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Checks how a dictionary is read into a fill record, field by field and without any drawing.
// Tests put entries into the fixture's dictionary, call read() and compare the record. A usable
// pair of points determines the angle; otherwise the angle determines the points. The tests that
// start from a prefilled record show which fields the reader leaves alone.
class FillDictionary : public testing::Test {
protected:
    // googletest builds a new fixture object for each test, so the dictionary made by the member
    // initializer is freed once here. Tests with several cases clear it instead of replacing it.
    void TearDown() override { object_free(d); }
    void numbers(const char *key, std::initializer_list<double> values) {
        std::vector<atom> atoms(values.size());
        size_t i = 0;
        for (double v : values)
            atom_setfloat(&atoms[i++], v);
        dictionary_appendatoms(d, gensym(key), qlong(atoms.size()), atoms.data());
    }
    // The record starts zeroed, so defaults such as proportion 0.5, angle 270 or alpha 1 must come
    // from the reader itself.
    t_fillspec read() {
        t_fillspec spec{};
        fillspec_fromdictionary(d, &spec);
        return spec;
    }
    dictionary *d = dictionary_new();
};

// Alpha tells the default opaque black from a colour left zeroed, which would be transparent.
void expect_black(const jrgba &c) {
    EXPECT_EQ(c.red + c.green + c.blue, 0.0);
    EXPECT_EQ(c.alpha, 1.0);
}

TEST_F(FillDictionary, TypeColorIsSolidAndAnythingElseAGradient) {
    // Any symbol other than "color" selects a gradient, even an unknown one like "stripes". A type
    // stored as a number counts as no type and gives a solid.
    const struct {
        const char *type; // null: no entry
        bool number;
        int gradient;
    } cases[] = {{nullptr, false, 0}, {"color", false, 0}, {"gradient", false, 1},
                 {"stripes", false, 1}, {nullptr, true, 0}};
    for (const auto &c : cases) {
        // The dictionary lives through all cases, so entries of the previous case must go before
        // the next is built.
        dictionary_clear(d);
        if (c.type)
            dictionary_appendsym(d, gensym("type"), gensym(c.type));
        if (c.number)
            dictionary_appendlong(d, gensym("type"), 0);
        const t_fillspec spec = read();
        EXPECT_EQ(spec.gradient, c.gradient) << (c.type ? c.type : "(none)");
        expect_black(spec.color);
        expect_black(spec.color1);
        expect_black(spec.color2);
        EXPECT_EQ(spec.proportion, 0.5);
        EXPECT_EQ(spec.autogradient, 0.0);
    }
}

TEST_F(FillDictionary, ColoursProportionAndAutogradient) {
    numbers("color", {0.1, 0.2, 0.3, 0.4});
    numbers("color1", {1, 0, 0}); // three numbers: opaque
    numbers("color2", {0, 0, 1, 0.5});
    dictionary_appendfloat(d, gensym("proportion"), 0.39);
    dictionary_appendfloat(d, gensym("autogradient"), 0.25);
    const t_fillspec spec = read();
    // Compared exactly: 0.3 has to travel as a double, since a detour through float would change
    // it.
    EXPECT_EQ(spec.color.blue, 0.3);
    EXPECT_EQ(spec.color.alpha, 0.4);
    EXPECT_EQ(spec.color1.red, 1.0);
    EXPECT_EQ(spec.color1.alpha, 1.0);
    EXPECT_EQ(spec.color2.alpha, 0.5);
    EXPECT_EQ(spec.proportion, 0.39);
    EXPECT_EQ(spec.autogradient, 0.25);
}

TEST_F(FillDictionary, TheAngleGivesThePoints) {
    // Each point lies 0.45 from the centre (0.5, 0.5), with y growing downwards. At 45 degrees the
    // step is 0.45 * 0.7071 = 0.318 on each axis, so the line runs from (0.182, 0.818) to (0.818,
    // 0.182).
    const struct {
        double angle; // < 0: no entry (270)
        double x1, y1, x2, y2;
    } cases[] = {{-1, 0.5, 0.05, 0.5, 0.95},  // top to bottom
                 {0, 0.05, 0.5, 0.95, 0.5},   // left to right
                 {90, 0.5, 0.95, 0.5, 0.05},  // bottom to top
                 {180, 0.95, 0.5, 0.05, 0.5},
                 {45, 0.5 - 0.45 * 0.7071067811865476, 0.5 + 0.45 * 0.7071067811865476,
                  0.5 + 0.45 * 0.7071067811865476, 0.5 - 0.45 * 0.7071067811865476}};
    for (const auto &c : cases) {
        dictionary_clear(d);
        if (c.angle >= 0)
            dictionary_appendfloat(d, gensym("angle"), c.angle);
        const t_fillspec spec = read();
        // Points worked out from the angle do not set the flag; it marks points that the
        // dictionary itself gave.
        EXPECT_EQ(spec.points, 0);
        EXPECT_EQ(spec.angle, c.angle >= 0 ? c.angle : 270.0);
        EXPECT_NEAR(spec.pt1.x, c.x1, 1e-12) << c.angle;
        EXPECT_NEAR(spec.pt1.y, c.y1, 1e-12) << c.angle;
        EXPECT_NEAR(spec.pt2.x, c.x2, 1e-12) << c.angle;
        EXPECT_NEAR(spec.pt2.y, c.y2, 1e-12) << c.angle;
    }
}

TEST_F(FillDictionary, ThePointsGiveTheAngle) {
    // The y difference is negated before the angle is taken: (0, 0) to (1, 1) goes right and down,
    // which is -45 and is reported as 315. Points outside 0 to 1, such as y -1, are kept as they
    // are.
    const struct {
        double x1, y1, x2, y2, angle;
    } cases[] = {{0, 0, 1, 1, 315}, {0, 0, 1, 0, 0},     {0, 1, 0, 0, 90},
                 {1, 0, 0, 0, 180}, {0.5, 0, 0.5, 1, 270}, {0, 0, 1, -1, 45}};
    for (const auto &c : cases) {
        dictionary_clear(d);
        numbers("pt1", {c.x1, c.y1});
        numbers("pt2", {c.x2, c.y2});
        dictionary_appendfloat(d, gensym("angle"), 123); // points win over the angle
        const t_fillspec spec = read();
        EXPECT_EQ(spec.points, 1);
        EXPECT_NEAR(spec.angle, c.angle, 1e-9) << c.x2 << "," << c.y2;
        EXPECT_EQ(spec.pt1.x, c.x1);
        EXPECT_EQ(spec.pt2.y, c.y2);
    }
}

TEST_F(FillDictionary, AFirstPointAloneKeepsTheRest) {
    numbers("pt1", {0.25, 0.75});
    // Prefilled with values that differ from the defaults, so a field that was reset would show.
    t_fillspec spec{};
    spec.pt2 = {0.9, 0.1};
    spec.angle = 12;
    spec.points = 1;
    fillspec_fromdictionary(d, &spec);
    EXPECT_EQ(spec.pt1.x, 0.25);
    EXPECT_EQ(spec.pt1.y, 0.75);
    EXPECT_EQ(spec.pt2.x, 0.9);
    EXPECT_EQ(spec.angle, 12.0);
    EXPECT_EQ(spec.points, 1);
}

// An incomplete first point makes the complete second one useless too: both are replaced by those
// of angle 0.
TEST_F(FillDictionary, APointOfOneNumberCountsAsAbsent) {
    numbers("pt1", {0.25});
    numbers("pt2", {1, 1});
    dictionary_appendfloat(d, gensym("angle"), 0);
    const t_fillspec spec = read();
    EXPECT_EQ(spec.points, 0);
    EXPECT_NEAR(spec.pt1.x, 0.05, 1e-12);
    EXPECT_NEAR(spec.pt2.x, 0.95, 1e-12);
}

TEST(FillDictionaryNull, ANullDictionaryResetsOnlyFlagAndColours) {
    // An empty dictionary would give gradient 0, angle 270 and proportion 0.5. With none at all
    // these fields keep their former values.
    t_fillspec spec{};
    spec.gradient = 1;
    spec.points = 1;
    spec.angle = 33;
    spec.proportion = 0.7;
    spec.color = {1, 1, 1, 0};
    fillspec_fromdictionary(nullptr, &spec);
    EXPECT_EQ(spec.points, 0);
    expect_black(spec.color);
    expect_black(spec.color1);
    expect_black(spec.color2);
    EXPECT_EQ(spec.gradient, 1);
    EXPECT_EQ(spec.angle, 33.0);
    EXPECT_EQ(spec.proportion, 0.7);
    dictionary *d = dictionary_new();
    // Nothing to compare: the call only has to return when there is no record to write to.
    fillspec_fromdictionary(d, nullptr);
    object_free(d);
}

} // namespace
