// Fill attributes on objects: the companions a fill attribute brings, one
// entry changed at a time, a plain colour making a fill solid, the saver
// and the flat form read back, painting a rect with an object's fill, and
// a reader on another thread keeping its dictionary while the main thread
// replaces the fill.
#include "tests/styles/fills/fill_fixture.h"

#include "styles/fills/fills.h"
#include "core/attributes/attr_fill.h"
#include "graphics/paint/fill_dictionary.h"
#include "qor/message.h"
#include "support/atom_builders.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "qor/attrprops.h"
#include "qor/sysmem.h"

#include "qor/styles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace qor::test {
namespace {

// The factory default gradient as the styles make it.
dictionary *default_gradient() {
    dictionary *d = dictionary_new();
    // Fields not named below stay zero. With points at 0 no "pt1" or "pt2" is written, which the
    // companions test relies on when it expects a refused "pt1" to leave no entry.
    t_fillspec s = {};
    s.gradient = 1;
    s.color1 = {0.376471, 0.384314, 0.4, 1};
    s.color2 = {0.290196, 0.309804, 0.301961, 1};
    s.color = {0.2, 0.2, 0.2, 1};
    s.angle = 270;
    s.proportion = 0.39;
    fillspec_setdictionary(&s, d);
    // The caller owns the result; the fixture frees its one in TearDown.
    return d;
}

// Reads an attribute as doubles, or gives an empty vector when the getter fails. Starting from a
// zero count and a null pointer makes the getter allocate the atoms, so they are freed here. Don't
// use it on a dictionary companion that has a value: the reference handed out with it would not be
// released.
std::vector<double> numbers(void *x, const char *attr) {
    qlong argc = 0;
    atom *argv = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, gensym(attr), &argc, &argv) == QERR_NONE)
        for (qlong i = 0; i < argc; ++i)
            out.push_back(atom_getfloat(argv + i));
    sysmem_freeptr(argv);
    return out;
}

// Gives each test the default gradient and a list of the objects it made. Tests pass the fill to
// make, which clones it, so changes made through an object don't reach the shared one.
class FillAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime has to be up before symbols, classes or dictionaries are made, so this comes
        // first.
        boot();
        style_initclass();
        fill = default_gradient();
    }
    void TearDown() override {
        // Each object holds its own clone, so freeing the objects leaves the fixture's fill valid
        // for the free below.
        for (Filled *x : made)
            object_free(x);
        object_free(fill);
    }
    // The fixture owns the object returned, so a test must not free it. The dictionary is only
    // cloned and stays the caller's to free; null makes an object without a fill.
    Filled *make(qorclass *c, dictionary *d, bool styled = false) {
        made.push_back(filled_new(c, d, styled));
        return made.back();
    }
    dictionary *fill = nullptr;
    std::vector<Filled *> made;
};

TEST_F(FillAttributes, CompanionsReadAndWriteTheCurrentFill) {
    qorclass *c = filled_class(0);
    Filled *x = make(c, fill);
    EXPECT_EQ(object_attr_getfill(x, gensym("bgfillcolor")), 1);
    // The default gradient holds no "pt2", yet that companion is there: companions belong to the
    // class and don't depend on the keys a given fill has.
    for (const char *name : {"bgfillcolor_dictionary", "bgfillcolor_type", "bgfillcolor_pt2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(object_attr_attr_getlong(x, gensym(name), gensym("invisible")), 1);
        EXPECT_EQ(object_attr_attr_getlong(x, gensym(name), gensym("paint")), 1);
    }
    // This property names the dictionary key that the companion reads and writes.
    EXPECT_STREQ(object_attr_attr_getsym(x, gensym("bgfillcolor_angle"),
                                         gensym("fill_dictentryname"))->name,
                 "angle");
    // The dictionary companion takes part in styles as its fill does; the
    // key companions only reach into it.
    EXPECT_EQ(attribute_isstyleattr(object_attr_get(x, gensym("bgfillcolor_dictionary"))), 1);
    EXPECT_EQ(attribute_isstyleattr(object_attr_get(x, gensym("bgfillcolor_type"))), 0);
    EXPECT_EQ(object_attr_getsym(x, gensym("bgfillcolor_type")), gensym("gradient"));
    EXPECT_EQ(numbers(x, "bgfillcolor_angle"), std::vector<double>{270});

    // One key written: the fill changes in that key only.
    atom red[4] = {F(1), F(0), F(0), F(1)};
    // The write goes through the companion into the "color1" entry. The angle still reading 270
    // afterwards shows that the rest of the fill was carried over.
    ASSERT_EQ(object_attr_setvalueof(x, gensym("bgfillcolor_color1"), 4, red), QERR_NONE);
    EXPECT_EQ(numbers(x, "bgfillcolor_color1"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(numbers(x, "bgfillcolor_angle"), std::vector<double>{270});
    // A single atom is stored as one value; a single object atom is ignored.
    atom angle = L(90);
    object_style_setfillattribute(x, gensym("bgfillcolor"), gensym("angle"), 1, &angle);
    EXPECT_EQ(numbers(x, "bgfillcolor_angle"), std::vector<double>{90});
    atom obj;
    atom_setobj(&obj, x);
    object_style_setfillattribute(x, gensym("bgfillcolor"), gensym("angle"), 1, &obj);
    EXPECT_EQ(numbers(x, "bgfillcolor_angle"), std::vector<double>{90});
    // Nor is a list holding an object: the fill would take it over and
    // free what its owner still holds.
    dictionary *inner = dictionary_new();
    // The number comes first and the object second, so looking at the first atom alone would let
    // the list through.
    atom mixed[2] = {F(1), F(2)};
    atom_setobj(mixed + 1, inner);
    object_style_setfillattribute(x, gensym("bgfillcolor"), gensym("pt1"), 2, mixed);
    EXPECT_EQ(dictionary_hasentry(x->fill, gensym("pt1")), 0);
    // The refused dictionary was never stored, so it is still the test's to free.
    object_free(inner);
}

// The class declares no "bgcolor" itself, so the one used here is the plain colour that goes with
// the fill. Reading it takes the colour at 0.5, and writing it turns the fill solid.
TEST_F(FillAttributes, PlainBgcolorMakesTheFillSolid) {
    Filled *x = make(filled_class(0), fill);
    // At 0.5 of the default gradient: between its two colours.
    std::vector<double> mid = numbers(x, "bgcolor");
    ASSERT_EQ(mid.size(), 4u);
    // Red runs from 0.376471 to 0.290196, with its midpoint near 0.333. The bounds lie just
    // outside the two ends, so the test asks for a colour between them and not for an exact mix.
    EXPECT_LT(mid[0], 0.377);
    EXPECT_GT(mid[0], 0.289);

    atom blue[4] = {F(0), F(0), F(1), F(1)};
    ASSERT_EQ(object_attr_setvalueof(x, gensym("bgcolor"), 4, blue), QERR_NONE);
    atom type;
    // Handing in a count of 1 and the address of a local atom makes the getter fill that atom, so
    // there is nothing to free.
    qlong argc = 1;
    atom *argv = &type;
    ASSERT_EQ(object_attr_getvalueof(x, gensym("bgfillcolor_type"), &argc, &argv), QERR_NONE);
    // A fill made solid this way holds its type as the number 0, while the gradient's type reads
    // as a symbol. Code that reads the type has to accept both.
    EXPECT_EQ(atom_gettype(&type), ATOM_LONG);
    EXPECT_EQ(atom_getlong(&type), 0);
    EXPECT_EQ(numbers(x, "bgcolor"), (std::vector<double>{0, 0, 1, 1}));

    // A class with its own "bgcolor" keeps it.
    EXPECT_EQ(object_attr_attr_getlong(x, gensym("bgcolor"), gensym("invisible")), 1);
}

// With a null fill the fixture's getter returns QERR_GENERIC. Each call has to pass that on and
// leave the caller's output as it was.
TEST_F(FillAttributes, WithoutAValueNothingIsReadOrChanged) {
    Filled *x = make(filled_class(0), nullptr);
    PostCapture posts;
    t_fillspec spec = {};
    // 42 is a marker: a failed read must not clear or default the record.
    spec.angle = 42;
    EXPECT_EQ(object_attr_getfillspec(x, gensym("bgfillcolor"), &spec), QERR_GENERIC);
    EXPECT_EQ(spec.angle, 42);
    EXPECT_EQ(numbers(x, "bgfillcolor_dictionary"), std::vector<double>{});
    EXPECT_TRUE(posts.contains("couldn't get a fill dictionary"));
    atom one = L(1);
    // A single key can't start a fill. The entry is changed in an existing fill, so without one
    // the call fails and the object stays empty.
    EXPECT_EQ(object_style_setfillattribute(x, gensym("bgfillcolor"), gensym("angle"), 1, &one),
              QERR_GENERIC);
    EXPECT_EQ(x->fill, nullptr);
    // 9 lies outside the 0 to 1 range of a colour, so any write to c would show.
    jrgba c = {9, 9, 9, 9};
    EXPECT_EQ(object_attr_getfillcolor_atposition(x, "bgfillcolor", &c, 0.5), QERR_GENERIC);
    EXPECT_EQ(c.red, 9);
    // A null object is a bad argument, told apart from an object that merely has no value.
    EXPECT_EQ(object_attr_getfillcolor_atposition(nullptr, "bgfillcolor", &c, 0.5), QERR_BADARG);
}

TEST_F(FillAttributes, DictionaryCompanionHandsOutARetainedFillAndReplacesItWithACopy) {
    Filled *x = make(filled_class(0), fill);
    // This is the stored dictionary itself, not a copy, with a reference that the reader has to
    // release.
    dictionary *held = static_cast<dictionary *>(object_attr_getobj(x, gensym("bgfillcolor_dictionary")));
    ASSERT_EQ(held, x->fill);

    dictionary *mine = dictionary_new();
    dictionary_appendsym(mine, gensym("type"), gensym("color"));
    // The fixture's setter clones what it gets, so the object ends up with a third dictionary,
    // neither the one passed in nor the one held.
    ASSERT_EQ(object_attr_setobj(x, gensym("bgfillcolor_dictionary"), mine), QERR_NONE);
    EXPECT_NE(x->fill, mine);
    EXPECT_NE(x->fill, held);
    EXPECT_EQ(object_attr_getsym(x, gensym("bgfillcolor_type")), gensym("color"));
    // The replaced dictionary is still the reader's until it lets it go.
    symbol *type = nullptr;
    // The setter has already called object_free on this dictionary. Only the reference taken by
    // the read above keeps it readable here.
    dictionary_getsym(held, gensym("type"), &type);
    EXPECT_EQ(type, gensym("gradient"));
    object_release(held);
    object_free(mine);
}

TEST_F(FillAttributes, ADeclaredDictionaryAttributeKeepsItsPropertiesAndTakesTheFillsAccessors) {
    const std::string name = unique_name("filltest", "declared");
    qorclass *c = class_new(name.c_str(), nullptr, M(fill_detail::filled_free), sizeof(Filled),
                            nullptr, 0);
    class_addattr(c, attribute_new(gensym("bgfillcolor"), gensym("object"), 0,
                                   M(fill_detail::fill_get), M(fill_detail::fill_set)));
    // Declared without accessors, so the read below can return the stored fill only through those
    // that class_attr_setfill puts in.
    class_addattr(c, attribute_new(gensym("bgfillcolor_dictionary"), gensym("object"), 0, nullptr,
                                   nullptr));
    class_attr_addattr_parse(c, gensym("bgfillcolor_dictionary"), gensym("label"),
                             gensym("symbol"), 0, "Fill");
    // A class saving its fill itself stops saving it the plain way.
    class_attr_addattr_parse(c, gensym("bgfillcolor"), gensym("save"), gensym("long"), 0, "1");
    // This has to follow both declarations and the "save" property, since it works on what the
    // class already has. Without FILL_ATTR_SAVE in the flags, "save" goes from 1 to 0 and
    // "selfsave" becomes 1.
    class_attr_setfill(c, gensym("bgfillcolor"), 0);
    class_register(gensym("nobox"), c);
    Filled *x = make(c, fill);
    EXPECT_STREQ(object_attr_attr_getsym(x, gensym("bgfillcolor_dictionary"), gensym("label"))->name,
                 "Fill");
    auto *d = static_cast<dictionary *>(object_attr_getobj(x, gensym("bgfillcolor_dictionary")));
    EXPECT_EQ(d, x->fill);
    object_release(d);
    EXPECT_EQ(object_attr_attr_getlong(x, gensym("bgfillcolor"), gensym("save")), 0);
    EXPECT_EQ(object_attr_attr_getlong(x, gensym("bgfillcolor"), gensym("selfsave")), 1);
}

TEST_F(FillAttributes, SaverSkipsTheInheritedFillOfAStyledObject) {
    qorclass *c = filled_class(FILL_ATTR_SAVE);
    // The object is styled and nothing has been set on it since it was made, so its fill counts as
    // inherited even though it holds a dictionary.
    Filled *x = make(c, fill, true);
    dictionary *saved = dictionary_new();
    object_method(x, gensym("jsave"), saved);
    EXPECT_EQ(dictionary_hasentry(saved, gensym("bgfillcolor_type")), 0);
    // Replaced through its dictionary companion, the fill is its own.
    ASSERT_EQ(object_attr_setobj(x, gensym("bgfillcolor_dictionary"), fill), QERR_NONE);
    EXPECT_EQ(object_attr_getinherited(&x->ob, gensym("bgfillcolor")), 0);
    // The same dictionary is used again. It had no fill keys after the first save, so the key
    // found now comes from this one.
    object_method(x, gensym("jsave"), saved);
    EXPECT_EQ(dictionary_hasentry(saved, gensym("bgfillcolor_type")), 1);
    object_free(saved);
}

TEST_F(FillAttributes, ReaderOnAnotherThreadWhileTheMainThreadRewritesTheFill) {
    Filled *x = make(filled_class(0), fill);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, bad{0};
    // Nothing between here and the join may leave the test early, because destroying a std::thread
    // that is still joinable ends the program.
    std::thread reader([&] {
        while (!stop.load()) {
            qlong argc = 0;
            atom *argv = nullptr;
            // Fetching the pointer and retaining it must be one step as seen by the setter, which
            // swaps the fill under object_attr_lock and then frees the old one. If the free came
            // in between, the reader would hold freed memory.
            if (object_attr_getvalueof(x, gensym("bgfillcolor_dictionary"), &argc, &argv) !=
                QERR_NONE)
                continue;
            auto *d = static_cast<dictionary *>(atom_getobj(argv));
            // This frees only the atom array; the dictionary it named stays referenced until the
            // release below.
            sysmem_freeptr(argv);
            std::this_thread::yield(); // let the writer replace it meanwhile
            t_fillspec s = {};
            // The writer stores only 0 to 359, so -1 can't be mistaken for an angle that was read.
            s.angle = -1;
            fillspec_fromdictionary(d, &s);
            if (s.angle < 0 || s.angle >= 360)
                ++bad;
            // Each successful read took one reference, and skipping this would leak the
            // dictionaries the writer has replaced.
            object_release(d);
            ++reads;
        }
    });
    // Makes at least 2000 writes, and goes on until 50 reads are done, so a reader thread that
    // starts late still overlaps with the writes.
    for (int i = 0; i < 2000 || reads.load() < 50; ++i) {
        // Keeps the angle in range as i grows: i = 725 writes 5.
        atom angle = L(i % 360);
        object_style_setfillattribute(x, gensym("bgfillcolor"), gensym("angle"), 1, &angle);
    }
    stop = true;
    // The reader uses x, so it must have ended before TearDown frees the objects.
    reader.join();
    EXPECT_GE(reads.load(), 50);
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(FillAttributes, SavedFlatAndReadBack) {
    qorclass *c = filled_class(FILL_ATTR_SAVE, true);
    Filled *x = make(c, fill);
    atom red[4] = {F(1), F(0), F(0), F(1)};
    // Red is far from the default "color2", so the value found in the second object can only have
    // come from the saved one.
    object_style_setfillattribute(x, gensym("bgfillcolor"), gensym("color2"), 4, red);
    dictionary *saved = dictionary_new();
    object_method(x, gensym("jsave"), saved);
    EXPECT_EQ(x->saves_internal, 1); // the class's own saver runs first
    EXPECT_EQ(dictionary_hasentry(saved, gensym("own")), 1);
    symbol *type = nullptr;
    dictionary_getsym(saved, gensym("bgfillcolor_type"), &type);
    EXPECT_EQ(type, gensym("gradient"));
    atom a;
    dictionary_getatom(saved, gensym("bgfillcolor_angle"), &a);
    EXPECT_EQ(atom_gettype(&a), ATOM_FLOAT); // a single value stays one atom
    // A stray flat key the fill does not have is not read.
    dictionary_appendlong(saved, gensym("bgfillcolor_bogus"), 3);

    // This fill has "type", "angle" and "color2" but no "color1". Reading goes by the keys the
    // target already has, so those three are taken from the flat form, while "color1" is passed
    // over although it was saved, just like the stray key.
    dictionary *plain = dictionary_new();
    dictionary_appendsym(plain, gensym("type"), gensym("color"));
    dictionary_appendfloat(plain, gensym("angle"), 0);
    atom c4[4] = {F(0), F(0), F(0), F(1)};
    dictionary_appendatoms(plain, gensym("color2"), 4, c4);
    Filled *y = make(c, plain);
    ASSERT_EQ(fill_fromdictionary(y, gensym("bgfillcolor"), saved, 0), QERR_NONE);
    EXPECT_EQ(object_attr_getsym(y, gensym("bgfillcolor_type")), gensym("gradient"));
    EXPECT_EQ(numbers(y, "bgfillcolor_angle"), std::vector<double>{270});
    EXPECT_EQ(numbers(y, "bgfillcolor_color2"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(dictionary_hasentry(y->fill, gensym("color1")), 0);
    EXPECT_EQ(dictionary_hasentry(y->fill, gensym("bogus")), 0);
    object_free(plain);
    object_free(saved);
}

TEST_F(FillAttributes, TemplateWithTheFactoryDefaultIsNotRead) {
    qorclass *c = filled_class(0);
    dictionary *doc = dictionary_new();
    // Writes the fill in its flat form, one "bgfillcolor_" key for each entry.
    fill_appendtodictionary(fill, gensym("bgfillcolor"), doc);
    dictionary_appendsym(doc, gensym("subpatcher_template"), gensym("mine"));
    // A fill with nothing but a type of "color" makes it plain from the type alone whether the
    // gradient was read.
    dictionary *plain = dictionary_new();
    dictionary_appendsym(plain, gensym("type"), gensym("color"));
    Filled *x = make(c, plain, true);
    dictionary *before = x->fill;
    // The last argument turns on the template check. The document names a template and its fill is
    // the factory default, so the object is left alone.
    fill_fromdictionary(x, gensym("bgfillcolor"), doc, 1);
    // The setter stores a fresh clone each time, so an unchanged pointer proves that it was not
    // called, which comparing contents could not.
    EXPECT_EQ(x->fill, before); // untouched: stays inherited
    EXPECT_EQ(object_attr_getinherited(&x->ob, gensym("bgfillcolor")), 1);
    // With the check off the same document is read, and the fill becomes the object's own.
    fill_fromdictionary(x, gensym("bgfillcolor"), doc, 0);
    EXPECT_EQ(object_attr_getsym(x, gensym("bgfillcolor_type")), gensym("gradient"));
    EXPECT_EQ(object_attr_getinherited(&x->ob, gensym("bgfillcolor")), 0);
    object_free(plain);
    object_free(doc);
}

// Offscreen pixels of a 100 x 100 rect filled with an object's fill.
class FillPaint : public FillAttributes {
protected:
    void SetUp() override {
        // The base fixture boots the runtime, so it comes before any graphics call.
        FillAttributes::SetUp();
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 100);
        g = jgraphics_create(surface);
    }
    void TearDown() override {
        // Taken down in reverse order: the context goes before the surface it draws on.
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
        FillAttributes::TearDown();
    }
    jrgba at(int px, int py) {
        jrgba c;
        jgraphics_image_surface_get_pixel(surface, px, py, &c);
        return c;
    }
    t_jsurface *surface = nullptr;
    t_jgraphics *g = nullptr;
};

TEST_F(FillPaint, DefaultGradientRunsTopToBottom) {
    Filled *x = make(filled_class(0), fill);
    qrect r = {0, 0, 100, 100};
    jgraphics_attr_fillrect(x, g, gensym("bgfillcolor"), &r);
    // Sampled one row in from each edge. Red differs by about 0.086 between the ends, over four
    // times the tolerance of 0.02, so a gradient running the wrong way would fail.
    const jrgba top = at(50, 1), bottom = at(50, 98);
    EXPECT_NEAR(top.red, 0.376471, 0.02);
    EXPECT_NEAR(top.blue, 0.4, 0.02);
    EXPECT_NEAR(bottom.red, 0.290196, 0.02);
    EXPECT_NEAR(bottom.green, 0.309804, 0.02);
    EXPECT_EQ(top.alpha, 1);
}

TEST_F(FillPaint, SolidFillIsOneExactColourInsideTheRectOnly) {
    dictionary *solid = dictionary_new();
    dictionary_appendsym(solid, gensym("type"), gensym("color"));
    atom green[4] = {F(0), F(1), F(0), F(1)};
    dictionary_appendatoms(solid, gensym("color"), 4, green);
    Filled *x = make(filled_class(0), solid);
    // Left 10, top 20, width 30 and height 40 cover columns 10 to 39 and rows 20 to 59. So (10,
    // 20) and (39, 59) are the corner pixels inside, and (9, 20) and (40, 59) lie one column
    // outside.
    qrect r = {10, 20, 30, 40};
    jgraphics_attr_fillrect(x, g, gensym("bgfillcolor"), &r);
    for (auto [px, py] : {std::pair{10, 20}, {39, 59}, {25, 40}}) {
        const jrgba c = at(px, py);
        EXPECT_EQ(c.green, 1);
        EXPECT_EQ(c.red, 0);
    }
    EXPECT_EQ(at(9, 20).alpha, 0);
    EXPECT_EQ(at(40, 59).alpha, 0);
    // The translation is undone: a path drawn next starts from the origin.
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    // If the offset of (10, 20) were still in force, this square would land there and leave the
    // pixel at the origin unpainted.
    jgraphics_rectangle_fill_fast(g, 0, 0, 1, 1);
    EXPECT_EQ(at(0, 0).red, 1);
    // Without a value nothing is painted and no pattern handed out.
    Filled *none = make(filled_class(0), nullptr);
    qrect all = {0, 0, 100, 100};
    jgraphics_attr_fillrect(none, g, gensym("bgfillcolor"), &all);
    // This pixel is outside the green rect, so any paint on it would have come from the object
    // without a fill.
    EXPECT_EQ(at(90, 90).alpha, 0);
    EXPECT_EQ(jgraphics_attr_setfill(none, g, gensym("bgfillcolor"), &all), nullptr);
    object_free(solid);
}

TEST_F(FillPaint, TransformedFillIsTheSourceForTheRect) {
    Filled *x = make(filled_class(0), fill);
    dictionary *t = dictionary_new();
    dictionary_appendfloat(t, gensym("withalpha"), 0.5);
    qrect r = {0, 0, 100, 100};
    // Only sets the source; the caller draws and fills the path itself, then destroys the pattern
    // returned.
    t_jpattern *p = jgraphics_attr_setfill_transformed(x, g, gensym("bgfillcolor"), &r, t);
    ASSERT_NE(p, nullptr);
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
    // Both gradient colours have alpha 1, so the half comes from "withalpha". An 8-bit channel
    // can't hold 0.5 exactly (128/255 is about 0.502), hence the tolerance.
    EXPECT_NEAR(at(50, 50).alpha, 0.5, 0.01);
    object_free(t);
}

} // namespace
} // namespace qor::test
