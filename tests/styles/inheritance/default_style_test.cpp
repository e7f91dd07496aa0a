// The global style's defaults: the gradient form of "setdefaultstylecolor",
// the factory values a reset brings back, and the "styledefaults" of a
// theme written and read back.
#include "styles/inheritance/default_style.h"
#include "support/atom_builders.h"
#include "support/boot.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::test {
namespace {

// The defaults belong to one global style, so each test starts from the factory values and puts
// them back afterwards. Tests change them through the setters or a theme dictionary and read them
// back with the helpers below.
class DefaultStyle : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        style_resetdefault();
    }
    void TearDown() override { style_resetdefault(); }

    // Reads a default as numbers, and gives an empty list when the lookup fails. The atom array is
    // handed to the caller, so it is freed here once the values are copied out.
    std::vector<double> value(const char *name) {
        qlong argc = 0;
        atom *argv = nullptr;
        std::vector<double> out;
        if (style_getdefaultvalue(gensym(name), &argc, &argv) == QERR_NONE)
            for (qlong i = 0; i < argc; ++i)
                out.push_back(atom_getfloat(argv + i));
        sysmem_freeptr(argv);
        return out;
    }
    // Gives the gradient dictionary held by the fill default, or null when the value is anything
    // but a single object, such as a plain list of atoms. Only the atom array is freed; the
    // dictionary is borrowed, so callers must not free it.
    dictionary *fill() {
        qlong argc = 0;
        atom *argv = nullptr;
        dictionary *d = nullptr;
        if (style_getdefaultvalue(gensym("bgfillcolor"), &argc, &argv) == QERR_NONE && argc == 1 &&
            atom_gettype(argv) == ATOM_OBJ)
            d = static_cast<dictionary *>(atom_getobj(argv));
        sysmem_freeptr(argv);
        return d;
    }
    double fill_number(const char *key) {
        // No test expects -1, so a key that was not found fails the comparison.
        double v = -1;
        dictionary_getfloat(fill(), gensym(key), &v);
        return v;
    }
};

TEST_F(DefaultStyle, GradientNeedsMoreThanEightAtomsAndDefaultsItsAngleAndProportion) {
    // The word and two colours of four components make 1 + 4 + 4 = 9 atoms, the shortest gradient.
    // A tenth atom sets the angle and an eleventh the proportion.
    std::vector<atom> colours = {S("gradient"), F(1), F(0), F(0), F(1), F(0), F(0), F(1), F(1)};
    struct Case {
        std::vector<atom> extra;
        double angle, proportion;
    } cases[] = {{{}, 270, 0.39}, {{L(45)}, 45, 0.39}, {{L(45), F(0.5)}, 45, 0.5}};
    for (const Case &c : cases) {
        // Each case extends a fresh copy, so the extra atoms of one case do not carry over into
        // the next.
        std::vector<atom> atoms = colours;
        atoms.insert(atoms.end(), c.extra.begin(), c.extra.end());
        style_setdefaultvalue(gensym("bgfillcolor"), qlong(atoms.size()), atoms.data());
        ASSERT_NE(fill(), nullptr);
        EXPECT_DOUBLE_EQ(fill_number("angle"), c.angle);
        EXPECT_DOUBLE_EQ(fill_number("proportion"), c.proportion);
    }
    // Without the last component there are eight atoms, so the list is not turned into a
    // dictionary even though it still starts with the word gradient.
    std::vector<atom> short_list(colours.begin(), colours.end() - 1);
    style_setdefaultvalue(gensym("bgfillcolor"), qlong(short_list.size()), short_list.data());
    EXPECT_EQ(value("bgfillcolor").size(), 8u) << "eight atoms are stored as they are";
}

TEST_F(DefaultStyle, ResetBringsBackTheFactoryColours) {
    atom red[4] = {F(1), F(0), F(0), F(1)};
    style_setdefaultvalue(gensym("bgcolor"), 4, red);
    EXPECT_EQ(value("bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    style_resetdefault();
    // The comparison is exact, so the factory value must be the quotient 74/255 itself; a rounded
    // 0.29 would fail.
    EXPECT_EQ(value("bgcolor"), (std::vector<double>{74 / 255., 79 / 255., 77 / 255., 1}));
    EXPECT_EQ(value("patchlinecolor"), (std::vector<double>{0.65, 0.65, 0.65, 0.9}));
}

TEST_F(DefaultStyle, ThemeDefaultsRoundTripButLeaveDarkAndLightAlone) {
    atom grey[4] = {F(0.5), F(0.5), F(0.5), F(1)};
    style_setdefaultvalue(gensym("color"), 4, grey);
    style_setdefaultvalue(gensym("darkcolor"), 4, grey);
    dictionary *written = dictionary_new();
    style_defaultcolors_appendtodictionary(written);
    EXPECT_TRUE(dictionary_hasentry(written, gensym("darkcolor")));
    // The gradient is one dictionary in memory, but a theme stores its parts under separate keys
    // with the attribute's name in front.
    EXPECT_TRUE(dictionary_hasentry(written, gensym("bgfillcolor_angle")));
    // With the factory values back, the grey found in "color" below can only come from the
    // dictionary, and the black in "darkcolor" shows that its grey entry was passed over.
    style_resetdefault();
    style_defaultcolors_fromdictionary(written);
    EXPECT_EQ(value("color"), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(value("darkcolor"), (std::vector<double>{0, 0, 0, 1})) << "written, never read";
    object_free(written);

    // A theme without any entries still leaves a usable gradient, with the same angle and
    // proportion as the nine-atom form.
    dictionary *bare = dictionary_new();
    style_defaultcolors_fromdictionary(bare);
    EXPECT_DOUBLE_EQ(fill_number("angle"), 270);
    EXPECT_DOUBLE_EQ(fill_number("proportion"), 0.39);
    object_free(bare);
}

TEST_F(DefaultStyle, ThemeDefaultsOfTheWrongShapeAreSkippedAndOutliveTheirFile) {
    const std::vector<double> bg = value("bgcolor"), text = value("textcolor");
    // Each bad entry has another shape: an array and a dictionary in place of numbers, a bare
    // dictionary, strings, and a gradient colour wrapped in an extra array. Only "color" is a
    // plain list of four numbers.
    dictionary *theme = dictionary_fromjson(
        R"({"bgcolor":[[1,2],{"a":1}],"textcolor":{"x":1},"accentcolor":["a","b","c"],)"
        R"("bgfillcolor_color1":[[0.25]],"color":[0.25,0.25,0.25,1.0]})");
    ASSERT_NE(theme, nullptr);
    style_defaultcolors_fromdictionary(theme);
    object_free(theme); // the sanitizer sees anything the defaults kept of it
    // These reads come after the theme is freed, so the defaults must hold their own copies of
    // what they took.
    EXPECT_EQ(value("bgcolor"), bg);
    EXPECT_EQ(value("textcolor"), text);
    EXPECT_EQ(value("color"), (std::vector<double>{0.25, 0.25, 0.25, 1})) << "the rest applies";
    style_resetdefault();
}

} // namespace
} // namespace qor::test
