// Colour attributes set from atoms through the common setter and the
// legacy integer setter (with "alias" and "stylealias" handing values on),
// records to and from atoms, and a box's font from its font attributes.
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace {

// Checks which fields change when colours are written to attributes by name, and which font a box
// gets from its font fields. A class built once gives each colour field of an object its own
// attribute; these differ in their setter and in the alias, style or stylealias attached to them.
// The fixture allocates a fresh object for each test, writes through the attributes and then reads
// the raw fields, so a value that went to another field is noticed.
struct Painted {
    // Must stay the first member: the pointer from object_alloc is cast to Painted, and the box
    // functions are handed the address of this header.
    object ob;
    double color[4];   // "color", the common setter
    double styled[4];  // "styled", declared with a style
    double aliased[4]; // "aliased": its alias names "styled"
    double plain[4];   // "plain": an alias without style behind it
    double legacy[4];  // "legacy": integer setter, stylealias "styled"
    double own[4];     // "own": integer setter, stylealias "attrname"
    symbol *fontname;
    double fontsize;
    char fontface;
};

object *rgba(const char *name, size_t offset, method setter) {
    return attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, setter, 0,
                                 qlong(offset));
}

// The lambda runs on the first call only, so the class is built and registered once and later
// calls return the same pointer.
qorclass *painted_class() {
    static qorclass *c = [] {
        using qor::test::M;
        // The instance size is that of Painted, which keeps the offsetof values below inside the
        // allocated object.
        qorclass *k = class_new(qor::test::unique_name("gca_", "painted").c_str(), nullptr,
                                nullptr, sizeof(Painted), nullptr, 0);
        class_addattr(k, rgba("color", offsetof(Painted, color), M(jgraphics_attr_setrgba)));
        class_addattr(k, rgba("styled", offsetof(Painted, styled), M(jgraphics_attr_setrgba)));
        class_addattr(k, rgba("aliased", offsetof(Painted, aliased), M(jgraphics_attr_setrgba)));
        class_addattr(k, rgba("plain", offsetof(Painted, plain), M(jgraphics_attr_setrgba)));
        class_addattr(k, rgba("legacy", offsetof(Painted, legacy), M(jgraphics_attr_setrgb_alias)));
        class_addattr(k, rgba("own", offsetof(Painted, own), M(jgraphics_attr_setrgb_alias)));
        // Of the attributes here only styled gets a style, and that decides whether an alias
        // naming it passes its values on. It is attached by name, after class_addattr has added
        // the attribute.
        class_attr_addattr_parse(k, gensym("styled"), gensym("style"), gensym("symbol"), 0, "rgba");
        class_attr_addattr_parse(k, gensym("aliased"), gensym("alias"), gensym("symbol"), 0,
                                 "styled");
        class_attr_addattr_parse(k, gensym("plain"), gensym("alias"), gensym("symbol"), 0, "color");
        class_attr_addattr_parse(k, gensym("legacy"), gensym("stylealias"), gensym("symbol"), 0,
                                 "styled");
        class_attr_addattr_parse(k, gensym("own"), gensym("stylealias"), gensym("symbol"), 0,
                                 "attrname");
        class_addattr(k, attr_offset_new(gensym("fontname"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Painted, fontname)));
        class_addattr(k, attr_offset_new(gensym("fontsize"), gensym("float64"), 0, nullptr,
                                         nullptr, offsetof(Painted, fontsize)));
        class_addattr(k, attr_offset_new(gensym("fontface"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(Painted, fontface)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class ColorAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        x = static_cast<Painted *>(object_alloc(painted_class()));
        ASSERT_NE(x, nullptr);
        // No test writes -7, so a field still holding it was not touched. The font fields are not
        // filled here; the font test sets them itself.
        for (double *field : {x->color, x->styled, x->aliased, x->plain, x->legacy, x->own})
            std::fill(field, field + 4, -7.0);
    }
    void TearDown() override { object_free(x); }

    // Makes one atom per value, a float by default or a long when integers is true. An empty list
    // passes a count of 0, and then the data pointer may be null.
    qerr set(const char *name, std::vector<double> values, bool integers = false) {
        std::vector<atom> atoms(values.size());
        for (size_t i = 0; i < values.size(); i++)
            integers ? atom_setlong(&atoms[i], qlong(values[i]))
                     : atom_setfloat(&atoms[i], values[i]);
        return object_attr_setvalueof(x, gensym(name), qlong(atoms.size()), atoms.data());
    }
    // Compares in single precision, so rounding in the last digits of a double does not matter.
    // The list must hold four values, as the loop indexes it without a check.
    static void expect(const double *field, std::vector<double> want, const char *what) {
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(float(field[i]), float(want[i])) << what << " [" << i << "]";
    }

    Painted *x = nullptr;
};

TEST_F(ColorAttributes, AtomsBecomeFourDoublesMissingColourZeroAlphaOne) {
    const struct {
        std::vector<double> in, stored;
    } cases[] = {
        {{0.5}, {0.5, 0, 0, 1}},
        {{}, {0, 0, 0, 1}},
        {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 1}},
        {{2, -1, 0.5, 0.5}, {2, -1, 0.5, 0.5}}, // not clamped
        {{0.1, 0.2, 0.3, 0.4, 0.9}, {0.1, 0.2, 0.3, 0.4}}, // a fifth is ignored
    };
    // One object serves all cases because each write replaces all four elements: after 0.5 alone
    // has been stored, the empty list turns red back to 0.
    for (const auto &c : cases) {
        EXPECT_EQ(set("color", c.in), QERR_NONE);
        expect(x->color, c.stored, "color");
    }
}

TEST_F(ColorAttributes, AnAliasWithAStyleTakesTheValues) {
    set("aliased", {0.1, 0.2, 0.3, 0.4});
    expect(x->styled, {0.1, 0.2, 0.3, 0.4}, "the styled attribute");
    expect(x->aliased, {-7, -7, -7, -7}, "the alias itself");
    set("plain", {0.1, 0.2, 0.3, 0.4}); // its alias has no style: written here
    expect(x->plain, {0.1, 0.2, 0.3, 0.4}, "plain");
    expect(x->color, {-7, -7, -7, -7}, "color");
}

// Integers are limited to 0 to 255 and divided by 255, so 300 is stored as 1, -5 as 0 and 51 as
// 0.2. Alpha becomes 1 whatever is given.
TEST_F(ColorAttributes, LegacyIntegersAreScaledLimitedAndOpaque) {
    set("own", {255, 128, 300}, true);
    expect(x->own, {1, 128 / 255.0, 1, 1}, "own");
    set("own", {-5}, true);
    expect(x->own, {0, 0, 0, 1}, "own");
    set("legacy", {0, 51, 255}, true); // handed to its stylealias
    expect(x->styled, {0, 0.2, 1, 1}, "styled");
    expect(x->legacy, {-7, -7, -7, -7}, "legacy");
}

TEST_F(ColorAttributes, RecordsReadAndWriteTheAttribute) {
    // These components are exact in binary, even in single precision, so the exact comparison
    // below can demand equality after the round trip.
    const jrgba in{0.25, 0.5, 0.75, 0.125};
    EXPECT_EQ(object_attr_setjrgba(x, gensym("color"), &in), QERR_NONE);
    expect(x->color, {0.25, 0.5, 0.75, 0.125}, "set");
    jrgba out{};
    EXPECT_EQ(object_attr_getjrgba(x, gensym("color"), &out), QERR_NONE);
    EXPECT_EQ(jrgba_compare(&in, &out), 1);
    jrgba untouched{9, 9, 9, 9};
    EXPECT_NE(object_attr_getjrgba(x, gensym("nosuchcolor"), &untouched), QERR_NONE);
    EXPECT_EQ(untouched.red, 9);
}

TEST(ColorAtoms, RecordsAndAtoms) {
    const jrgba c{0.1, 0.2, 0.3, 0.4};
    atom a[4];
    jrgba_to_atoms(&c, a);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(atom_gettype(&a[i]), ATOM_FLOAT);
    jrgba back{};
    EXPECT_EQ(atoms_to_jrgba(4, a, &back), QERR_NONE);
    EXPECT_FLOAT_EQ(float(back.alpha), 0.4f);
    // Three atoms are enough: alpha then becomes 1, replacing the 0.4 that the call before left in
    // the record.
    EXPECT_EQ(atoms_to_jrgba(3, a, &back), QERR_NONE);
    EXPECT_EQ(back.alpha, 1);
    EXPECT_FLOAT_EQ(float(back.blue), 0.3f);
    jrgba untouched{9, 9, 9, 9};
    // Two atoms are too few for a colour, and the record must be left as it was.
    EXPECT_EQ(atoms_to_jrgba(2, a, &untouched), QERR_GENERIC);
    EXPECT_EQ(untouched.red, 9);
    // Long atoms are taken at face value here, not divided by 255 as the legacy setter does: 1
    // stays 1.
    atom ints[3];
    atom_setlong(&ints[0], 1);
    atom_setlong(&ints[1], 0);
    atom_setlong(&ints[2], 1);
    EXPECT_EQ(atoms_to_jrgba(3, ints, &back), QERR_NONE);
    EXPECT_EQ(back.red, 1);
}

TEST_F(ColorAttributes, BoxFontsFollowTheFontAttributes) {
    x->fontname = gensym("Lato");
    x->fontsize = 15;
    // Face 1 is bold, 2 is slanted and 3 is both. An unknown face counts as plain: 9 has its
    // lowest bit set, yet it gives neither weight nor slant.
    const struct {
        char face;
        int weight, slant;
    } faces[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {9, 0, 0}};
    for (const auto &f : faces) {
        x->fontface = f.face;
        EXPECT_EQ(jbox_get_font_weight(&x->ob), f.weight) << int(f.face);
        EXPECT_EQ(jbox_get_font_slant(&x->ob), f.slant) << int(f.face);
        t_jfont *font = jbox_createfont(&x->ob);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(jfont_get_weight(font), f.weight) << int(f.face);
        EXPECT_EQ(jfont_get_slant(font), f.slant) << int(f.face);
        EXPECT_EQ(jfont_get_family(font), gensym("Lato"));
        EXPECT_NEAR(jfont_get_font_size(font), 15, 1e-4);
        // The font belongs to the caller, so each turn of the loop lets its own go.
        jfont_destroy(font);
    }
    EXPECT_EQ(jbox_createfont(nullptr), nullptr);
    // Starts as bold so that the change to normal can be seen: a null box counts as plain, and a
    // null slant pointer is skipped.
    t_jgraphics_font_weight w = JGRAPHICS_FONT_WEIGHT_BOLD;
    jbox_fontface_to_weight_slant(nullptr, &w, nullptr);
    EXPECT_EQ(w, JGRAPHICS_FONT_WEIGHT_NORMAL);
}

} // namespace
