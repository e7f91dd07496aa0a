// Colours, rectangles, points and sizes moved between attributes, atoms
// and dictionaries: whole values or nothing.
#include "support/atom_builders.h"
#include "support/class_helpers.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::M;
using qor::test::S;

// An object with a four-number, a two-number and a three-number attribute.
struct Shape {
    // Must stay the first member: the Shape pointer itself is passed as the object to object_free
    // and to the attribute calls, so the header has to sit at offset zero.
    object ob;
    double four[4];
    double two[2];
    double three[3];
};

// The class is built once, inside the initialiser of a function-local static, so later calls
// return the same pointer and the class name is created a single time per run.
qorclass *shape_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("value_helpers_test_shape", nullptr, nullptr, sizeof(Shape),
                                nullptr, 0);
        struct {
            const char *name;
            qlong count;
            size_t offset;
        } const arrays[] = {{"four", 4, offsetof(Shape, four)},
                            {"two", 2, offsetof(Shape, two)},
                            {"three", 3, offsetof(Shape, three)}};
        // Each row becomes one float64 array attribute stored inside the Shape at the given
        // offset. The count is in doubles and has to match the member's array size, or the
        // attribute would reach into the next member.
        for (const auto &a : arrays)
            class_addattr(k, attr_offset_array_new(gensym(a.name), gensym("float64"), a.count, 0,
                                                   nullptr, nullptr, 0, qlong(a.offset)));
        return k;
    }();
    return c;
}

// gtest builds a new fixture for each test, so values written to one Shape do not reach another
// test.
class ValueHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        shape_ = static_cast<Shape *>(object_alloc(shape_class()));
        // A fatal failure in SetUp keeps the test body from running, so the tests use shape_
        // without checking it.
        ASSERT_NE(shape_, nullptr);
    }
    void TearDown() override { object_free(shape_); }
    Shape *shape_ = nullptr;
};

TEST_F(ValueHelpers, AttributesTakeAndGiveWholeValuesOfTheirOwnLength) {
    const jrgba red = {1, 0, 0, 0.5};
    EXPECT_EQ(object_attr_setcolor(shape_, gensym("four"), &red), QERR_NONE);
    jrgba colour = {};
    EXPECT_EQ(object_attr_getcolor(shape_, gensym("four"), &colour), QERR_NONE);
    // Alpha 0.5 is neither the 0 colour started with nor the opaque 1 that short atom lists get,
    // so it must have come from the attribute's fourth number.
    EXPECT_EQ(colour.alpha, 0.5);
    qrect rect = {};
    // The attribute that just held a colour now takes x, y, width and height. Checking the last
    // one, height 4, shows that the whole rectangle went through in order.
    EXPECT_EQ(object_attr_set_xywh(shape_, gensym("four"), 1, 2, 3, 4), QERR_NONE);
    EXPECT_EQ(object_attr_get_rect(shape_, gensym("four"), &rect), QERR_NONE);
    EXPECT_EQ(rect.height, 4);
    const qpt pt = {7, 8};
    EXPECT_EQ(object_attr_setpt(shape_, gensym("two"), &pt), QERR_NONE);
    qsize size = {};
    // A point goes in and a size comes out of the same two doubles: 7 is read as the width and 8
    // as the height. The length decides what fits, not the type that was written.
    EXPECT_EQ(object_attr_getsize(shape_, gensym("two"), &size), QERR_NONE);
    EXPECT_EQ(size.height, 8);

    // A value of another length is refused and nothing is written.
    const jrgba untouched = {9, 9, 9, 9};
    // colour still holds the red read above, so it is reset to 9s to make a stray write visible.
    colour = untouched;
    // Three numbers are not completed with alpha 1 here, unlike in atomstojrgba and
    // dictionary_getdefjrgba: an attribute must have exactly four to be read as a colour.
    EXPECT_EQ(object_attr_getcolor(shape_, gensym("three"), &colour), QERR_GENERIC);
    EXPECT_EQ(colour.red, 9);
    EXPECT_EQ(object_attr_getcolor(shape_, gensym("two"), &colour), QERR_GENERIC);
    qpt p2 = {5, 5};
    // Too long is refused as well: four numbers are not cut down to their first two.
    EXPECT_EQ(object_attr_getpt(shape_, gensym("four"), &p2), QERR_GENERIC);
    EXPECT_EQ(p2.x, 5);
    EXPECT_EQ(object_attr_getcolor(shape_, gensym("four"), nullptr), QERR_GENERIC);
    EXPECT_EQ(object_attr_get_rect(nullptr, gensym("four"), &rect), QERR_GENERIC);
    EXPECT_EQ(object_attr_setcolor(nullptr, gensym("four"), &red), QERR_GENERIC);
    // For an unknown name the test asks for some error and leaves the exact code open, while the
    // null cases above must give QERR_GENERIC.
    EXPECT_NE(object_attr_getcolor(shape_, gensym("missing"), &colour), QERR_NONE);
}

TEST_F(ValueHelpers, AtomsToColourFillsWhatIsMissing) {
    // One atom more than a colour needs, so the row with count 5 can show that the extra 0.5 is
    // ignored.
    const atom a[] = {F(0.1), F(0.2), F(0.3), F(0.4), F(0.5)};
    // Missing red, green and blue become 0 and missing alpha becomes 1. With count 2, for example,
    // 0.1 and 0.2 are taken and the result is {0.1, 0.2, 0, 1}.
    struct Case {
        qlong count;
        jrgba expected;
    } const cases[] = {{0, {0, 0, 0, 1}},
                       {1, {0.1, 0, 0, 1}},
                       {2, {0.1, 0.2, 0, 1}},
                       {3, {0.1, 0.2, 0.3, 1}},
                       {5, {0.1, 0.2, 0.3, 0.4}}};
    for (const Case &c : cases) {
        // Starting from 9s shows up a channel that was left unset instead of being given its
        // default.
        jrgba colour = {9, 9, 9, 9};
        EXPECT_EQ(atomstojrgba(c.count, a, &colour), QERR_NONE);
        // Exact comparison is meant: the numbers have to travel as doubles, because a trip through
        // float would make 0.1 a different value.
        EXPECT_EQ(colour.red, c.expected.red) << c.count;
        EXPECT_EQ(colour.green, c.expected.green) << c.count;
        EXPECT_EQ(colour.blue, c.expected.blue) << c.count;
        EXPECT_EQ(colour.alpha, c.expected.alpha) << c.count;
    }
    jrgba kept = {9, 9, 9, 9};
    // The attribute setter is stricter than atomstojrgba: three atoms are refused and kept stays
    // at 9, four are accepted. The array is const and the cast is there just for the parameter
    // type, so the setter must not write to the atoms.
    EXPECT_EQ(jrgba_attr_set(&kept, 3, const_cast<atom *>(a)), QERR_GENERIC);
    EXPECT_EQ(kept.red, 9);
    EXPECT_EQ(jrgba_attr_set(&kept, 4, const_cast<atom *>(a)), QERR_NONE);
    EXPECT_EQ(kept.alpha, 0.4);
    // jrgbatoatoms is given no length, so the array needs room for all four channels.
    atom out[4];
    jrgbatoatoms(&kept, out);
    EXPECT_EQ(out[3].a_type, ATOM_FLOAT);
    EXPECT_EQ(atom_getfloat(out + 2), 0.3);
}

TEST(ValueHelpersDictionary, RectanglesPointsAndColoursRoundTripOrAreRefusedWhole) {
    dictionary *d = dictionary_new();
    ASSERT_NE(d, nullptr);
    const qrect rect = {1, 2, 3, 4};
    const qpt pt = {5, 6};
    const jrgba colour = {0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(dictionary_appendtrect(d, gensym("r"), &rect), QERR_NONE);
    EXPECT_EQ(dictionary_appendtpt(d, gensym("p"), &pt), QERR_NONE);
    EXPECT_EQ(dictionary_appendjrgba(d, gensym("c"), &colour), QERR_NONE);
    // Three numbers are too few for a rectangle but enough for a colour, so this entry is used
    // below for both a refusal and a success.
    atom three[] = {L(1), L(2), L(3)};
    dictionary_appendatoms(d, gensym("short"), 3, three);
    // The count is right for a point but the second atom is a symbol, so the refusal below is
    // about type and not length.
    atom one_word[] = {L(1), S("two")};
    dictionary_appendatoms(d, gensym("word"), 2, one_word);

    qrect r = {};
    EXPECT_EQ(dictionary_gettrect(d, gensym("r"), &r), QERR_NONE);
    EXPECT_EQ(r.width, 3);
    qrect kept = {9, 9, 9, 9};
    EXPECT_EQ(dictionary_gettrect(d, gensym("short"), &kept), QERR_GENERIC);
    EXPECT_EQ(kept.x, 9) << "never a partial read";
    EXPECT_NE(dictionary_gettrect(d, gensym("absent"), &kept), QERR_NONE);
    EXPECT_EQ(kept.x, 9);

    qpt p = {};
    EXPECT_EQ(dictionary_gettpt(d, gensym("p"), &p), QERR_NONE);
    EXPECT_EQ(p.y, 6);
    qpt p_kept = {9, 9};
    EXPECT_EQ(dictionary_gettpt(d, gensym("word"), &p_kept), QERR_GENERIC);
    EXPECT_EQ(p_kept.x, 9);

    const jrgba fallback = {0.7, 0.7, 0.7, 1};
    jrgba c = {};
    EXPECT_EQ(dictionary_getdefjrgba(d, gensym("c"), &c, &fallback), QERR_NONE);
    EXPECT_EQ(c.alpha, 0.4);
    // An entry that is present but short does not bring in the fallback: {1, 2, 3} is read as it
    // stands and blue is 3, not 0.7. Alpha changes from the 0.4 of the previous read to 1.
    EXPECT_EQ(dictionary_getdefjrgba(d, gensym("short"), &c, &fallback), QERR_NONE);
    EXPECT_EQ(c.blue, 3);
    EXPECT_EQ(c.alpha, 1) << "three numbers take alpha 1";
    // A missing key reports an error and still copies the fallback into c, so the return value
    // tells a caller whether the entry was there, not whether c was filled.
    EXPECT_NE(dictionary_getdefjrgba(d, gensym("absent"), &c, &fallback), QERR_NONE);
    EXPECT_EQ(c.red, 0.7);
    object_free(d);
}

} // namespace
