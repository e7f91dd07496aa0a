/*
** tests/boxes/base/jbox_initclass_test.cpp
** What jbox_initclass gives a class: the box attributes in their order
** with their access, kept from the generic dictionary pass, the
** variations of the class flags, the methods the flags add, and the
** accessors no other test reaches: the legacy "color" message, the
** annotation greyed out while clicks go through, and the box text as
** atoms.
*/
#include "boxes/base/box_record.h"
#include "patcher/patcher_fixture.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/patchline.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Builds box classes from chosen combinations of class flags and checks what each combination
// leads to. box_class makes the classes, and the helpers after it read a class's attribute names,
// access bits, attribute-attributes and methods. Tests of running behaviour get a constructed box
// from the fixture's make, then drive it through messages and attributes and read the result from
// its fields or getters. Classes are shared between tests by flag value, so a test must not alter
// the class it is given.
struct PlainBox {
    jbox b;
};

// Runs for boxes from make and also for the bare instance in attribute_names, which is freed
// without jbox_new ever having run on it.
void plainbox_free(PlainBox *x) { jbox_free(&x->b); }

// Returns one class per flag value, made at the first request and kept for the rest of the run.
// The flags are part of the class name, so box_class(0) and box_class(JBOX_COLOR) never compete
// for one name.
qorclass *box_class(qlong flags) {
    static std::map<qlong, qorclass *> made;
    // Looked up with count first, because made[flags] on a missing key would insert a null class
    // that later calls would return.
    if (made.count(flags))
        return made[flags];
    std::string name = unique_name("jbox_initclass_", std::to_string(flags).c_str());
    qorclass *c = class_new(name.c_str(), nullptr, M(plainbox_free), sizeof(PlainBox), nullptr, 0);
    // The box part is added to a finished class, and its flags must be the same ones that jbox_new
    // gets later in make.
    jbox_initclass(c, flags);
    return made[flags] = c;
}

// The attribute names of the class, sorted (the class keeps them by name).
std::vector<std::string> attribute_names(qorclass *c) {
    // The names are asked of an instance, so one is allocated just for the question. jbox_new is
    // not called on it, which keeps anything construction might add to a single box out of the
    // list.
    std::vector<std::string> out;
    auto *x = static_cast<PlainBox *>(object_alloc(c));
    qlong n = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    for (qlong i = 0; i < n; i++)
        out.push_back(names[i]->name);
    // The names were copied into strings in the loop above, so the array can go before the
    // instance does.
    sysmem_freeptr(names);
    object_free(x);
    std::sort(out.begin(), out.end());
    return out;
}

// Gives the access bits of one attribute, or -1 when the class lacks it. -1 cannot be mistaken for
// a real answer, since 0 already means that none of the masked bits is set.
qlong access_of(qorclass *c, const char *name) {
    auto *attr = static_cast<object *>(class_attr_get(c, gensym(name)));
    if (!attr)
        return -1;
    qlong flags = reinterpret_cast<qlong>(object_method(attr, gensym("getflags")));
    // Other attribute flags are masked away, so the expected values in the tests speak of access
    // and dictionary handling only.
    return flags & (ATTR_FLAG_NOGET | ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOGET |
                    ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY);
}

// Reads one attribute-attribute as a number. The answer is 0 for a missing one, an empty one and a
// stored 0 alike, so a test expecting 0 does not tell these apart.
qlong class_attr_attr_getlong(qorclass *c, symbol *attr, symbol *prop) {
    qlong n = 0;
    atom *v = nullptr;
    qlong value = 0;
    // The n > 0 check keeps atom_getlong from reading through v when no value came back.
    if (class_attr_attr_getvalueof(c, attr, prop, &n, &v) == QERR_NONE && n > 0)
        value = atom_getlong(v);
    sysmem_freeptr(v);
    return value;
}

// An unknown selector is recognised by the method_false placeholder, not by null, so a plain null
// test here would report every selector as present.
bool has_method(qorclass *c, const char *selector) {
    return class_method(c, gensym(selector)) != reinterpret_cast<method>(method_false);
}

// The 42 attributes expected even of a class made with flags 0. Their order here does not matter,
// because the comparisons sort both sides; a new common attribute must be added here and to the
// total of 49 below.
const std::vector<std::string> kAlways = {"rect",
                                          "presentation_rect",
                                          "patching_rect",
                                          "position",
                                          "presentation_position",
                                          "patching_position",
                                          "size",
                                          "presentation_size",
                                          "patching_size",
                                          "qorclass",
                                          "object",
                                          "patcher",
                                          "hidden",
                                          "hint",
                                          "nextobject",
                                          "prevobject",
                                          "varname",
                                          "id",
                                          "canhilite",
                                          "background",
                                          "ignoreclick",
                                          "qorfilename",
                                          "description",
                                          "drawfirstin",
                                          "growy",
                                          "growboth",
                                          "nogrow",
                                          "drawinlast",
                                          "mousedragdelta",
                                          "textfield",
                                          "opaque",
                                          "editactive",
                                          "useimagebuffer",
                                          "paintoverchildren",
                                          "prototypename",
                                          "presentation",
                                          "droprole",
                                          "annotation",
                                          "numinlets",
                                          "numoutlets",
                                          "outlettype",
                                          "jspainterfile"};

class BoxClass : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
    }
    // Constructs a box by hand, without a box dictionary: allocate, store the patcher, run
    // jbox_new. "#P" is stored first so that the patcher is already in place while the constructor
    // runs. The same flags go to the class and to the instance.
    jbox *make(qlong flags) {
        auto *x = static_cast<PlainBox *>(object_alloc(box_class(flags)));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, flags, 0, nullptr);
        return &x->b;
    }
    // Copies the four components, red, green, blue and alpha, so that a whole colour can be
    // compared at once.
    static std::vector<double> color(jbox *b) { return {b->b_color, b->b_color + 4}; }
    object *p = nullptr;
};

// Takes its argument by value, so sorting works on a copy and kAlways keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(BoxClass, AllFlagsGiveTheFortyNineAttributes) {
    // JBOX_FONTATTR is not named here, yet the font attributes are expected: JBOX_TEXTFIELD is
    // enough to bring them.
    const qlong all = JBOX_TEXTFIELD | JBOX_COLOR | JBOX_TEXTJUSTIFICATIONATTR;
    std::vector<std::string> names = attribute_names(box_class(all));
    // Every box has the common ones; the three flags add the rest.
    std::vector<std::string> expected = kAlways;
    for (const char *name : {"fontname", "fontface", "fontsize", "textcolor", "boxatoms",
                             "textjustification", "color"})
        expected.push_back(name);
    // Checks the list itself before the class is compared with it: 42 common names and the 7 above
    // make 49.
    EXPECT_EQ(expected.size(), 49u);
    EXPECT_EQ(names, sorted(expected));
    EXPECT_EQ(attribute_names(box_class(0)), sorted(kAlways));
    std::vector<std::string> fonts = attribute_names(box_class(JBOX_FONTATTR));
    // 42 + 5 = 47: fontname, fontface, fontsize, textcolor and boxatoms. Justification and colour
    // need flags of their own.
    EXPECT_EQ(fonts.size(), kAlways.size() + 5) << "font attributes and boxatoms";
}

TEST_F(BoxClass, AccessAndTheMarksEveryBoxAttributeCarries) {
    qorclass *c = box_class(JBOX_TEXTFIELD | JBOX_COLOR | JBOX_TEXTJUSTIFICATIONATTR);
    // Expected on every row, so the table leaves it out and the comparison adds it. For
    // "patching_rect" the row says 0 and the class must answer with exactly this bit.
    const qlong skip = ATTR_FLAG_NODICTIONARY;
    struct Row {
        const char *name;
        // Written as plain numbers, so the test also fails if the values of the access constants
        // themselves change.
        qlong access;
    } rows[] = {
        {"rect", 0x101},     {"position", 0x101}, {"size", 0x101},   {"patching_rect", 0},
        {"qorclass", 0x302}, {"boxatoms", 0x202}, {"opaque", 0x300}, {"mousedragdelta", 0x300},
        {"ignoreclick", 0},  {"id", 0x302},       {"annotation", 0}, {"numinlets", 0x302},
    };
    for (const Row &r : rows)
        EXPECT_EQ(access_of(c, r.name), r.access | skip) << r.name;
    // Goes through the names the class reports and not through the table, so an attribute added
    // later without its "jboxattr" mark fails here.
    for (const std::string &name : attribute_names(c))
        EXPECT_EQ(class_attr_attr_getlong(c, gensym(name.c_str()), gensym("jboxattr")), 1) << name;
    EXPECT_EQ(class_attr_attr_getlong(c, gensym("patching_rect"), gensym("save")), 1);
    EXPECT_EQ(class_attr_attr_getlong(c, gensym("fontsize"), gensym("paint")), 1);
}

TEST_F(BoxClass, IgnoreclickClassesFixTheFlagAndGreyOutTheAnnotation) {
    qorclass *c = box_class(JBOX_IGNORECLICK);
    // The same attribute has access 0 in the class of the previous test; with JBOX_IGNORECLICK it
    // becomes restricted as well as invisible.
    EXPECT_EQ(access_of(c, "ignoreclick"), 0x302 | ATTR_FLAG_NODICTIONARY);
    EXPECT_EQ(class_attr_attr_getlong(c, gensym("ignoreclick"), gensym("invisible")), 1);
    EXPECT_EQ(class_attr_attr_getlong(c, gensym("annotation"), gensym("disabled")), 1);
    // The counterpart without the flag, which shows that the greying comes from JBOX_IGNORECLICK
    // and is not there for every class.
    EXPECT_EQ(class_attr_attr_getlong(box_class(0), gensym("annotation"), gensym("disabled")), 0);
}

TEST_F(BoxClass, FlagsAddTheirMethods) {
    struct Row {
        qlong flags;
        const char *selector;
    } rows[] = {
        {JBOX_LEGACYCOLOR, "color"},     {JBOX_FIXWIDTH, "bfixwidth"},
        {JBOX_BOXVIEW, "mousedown"},     {JBOX_BOXVIEW, "internalnewpatcherview"},
        {JBOX_TEXTFIELD, "measuretext"}, {JBOX_TEXTFIELD, "reline"},
    };
    for (const Row &r : rows) {
        EXPECT_TRUE(has_method(box_class(r.flags), r.selector)) << r.selector;
        // The same selector must be missing from the class without flags; otherwise the row would
        // pass for a method that every box has.
        EXPECT_FALSE(has_method(box_class(0), r.selector)) << r.selector;
    }
    for (const char *always : {"notify", "startprogress", "stopprogress", "orderafter",
                               "canmovebackward", "iosetup", "dynlet_end", "bringtofront"})
        EXPECT_TRUE(has_method(box_class(0), always)) << always;
    EXPECT_TRUE(class_is_ui(box_class(0)));
    EXPECT_TRUE(class_is_multitouch(box_class(JBOX_MULTITOUCH)));
}

TEST_F(BoxClass, LegacyColorMessageClampsEntriesAndScalesComponents) {
    jbox *b = make(JBOX_COLOR | JBOX_LEGACYCOLOR);
    // Palette entries count from 0 in the message but from 1 in set_jrgba_from_boxcolor_index, so
    // entry(15) asks for index 16.
    auto entry = [](qlong n) {
        jrgba c;
        set_jrgba_from_boxcolor_index(n + 1, &c);
        return std::vector<double>{c.red, c.green, c.blue, c.alpha};
    };
    struct Row {
        const char *args;
        // One number selects an entry and is clamped to 0..15, so 20 gives entry 15 and -3 gives
        // entry 0. With three or four numbers, 255 becomes 1 while 0.5 stays 0.5. A missing alpha
        // becomes 1, and a given one is not scaled: the 3 in the last row stays 3.
        std::vector<double> expected;
    } rows[] = {
        {"20", entry(15)},
        {"0", entry(0)},
        {"-3", entry(0)},
        {"7", entry(7)},
        {"255 0 0", {1, 0, 0, 1}},
        {"0.5 0.5 0.5 0.5", {0.5, 0.5, 0.5, 0.5}},
        {"255 255 255 3", {1, 1, 1, 3}},
    };
    // The rows share one box and run in order. The colour left by the last row is what the
    // two-number check below expects to find unchanged.
    for (const Row &r : rows) {
        qlong n = 0;
        atom *v = nullptr;
        atom_setparse(&n, &v, r.args);
        object_method_typed(b, gensym("color"), n, v, nullptr);
        sysmem_freeptr(v);
        EXPECT_EQ(color(b), r.expected) << r.args;
    }
    // Two numbers are no colour: the last one stays.
    atom two[2];
    atom_setlong(two, 1);
    atom_setlong(two + 1, 2);
    object_method_typed(b, gensym("color"), 2, two, nullptr);
    EXPECT_EQ(color(b), (std::vector<double>{1, 1, 1, 3}));
}

// The attribute treats a bad entry differently from the message above: 20 is not clamped to 15 but
// falls back to entry 0, just as -1 does.
TEST_F(BoxClass, ColorAttributeOutsideThePaletteSelectsEntryZero) {
    jbox *b = make(JBOX_COLOR);
    jrgba zero;
    set_jrgba_from_boxcolor_index(1, &zero);
    for (qlong n : {20L, -1L}) {
        // Moves the colour away from entry 0 before each bad value. Without it the second round
        // would start from the expected colour and prove nothing.
        object_attr_setlong(b, gensym("color"), 3); // something else first
        object_attr_setlong(b, gensym("color"), n);
        EXPECT_EQ(color(b), (std::vector<double>{zero.red, zero.green, zero.blue, 1})) << n;
    }
}

// Here the class has no JBOX_IGNORECLICK; the attribute is switched on the box itself, and the
// disabled state of "annotation" must follow it in both directions.
TEST_F(BoxClass, IgnoreclickGreysOutTheAnnotationAndBack) {
    jbox *b = make(0);
    EXPECT_EQ(object_attr_getdisabled(b, gensym("annotation")), 0);
    object_attr_setlong(b, gensym("ignoreclick"), 1);
    EXPECT_EQ(object_attr_getdisabled(b, gensym("annotation")), 1);
    object_attr_setlong(b, gensym("ignoreclick"), 0);
    EXPECT_EQ(object_attr_getdisabled(b, gensym("annotation")), 0);
}

TEST_F(BoxClass, BoxatomsWriteSeparatorsAndDollarsAsText) {
    jbox *b = make(JBOX_FONTATTR | JBOX_BINBUF);
    ASSERT_TRUE(b->b_boxatoms);
    atom in[6];
    atom_setsym(in, gensym("set"));
    // The separators carry their type alone, with no value set, so the getter has to build their
    // text from the type.
    in[1].a_type = ATOM_SEMI;
    in[2].a_type = ATOM_COMMA;
    in[3].a_type = ATOM_DOLLAR;
    in[3].a_w.w_long = 2;
    in[4].a_type = ATOM_DOLLSYM;
    in[4].a_w.w_sym = gensym("name");
    atom_setlong(in + 5, 5);
    // The box's own buffer is freed before the pointer is replaced, since nothing else would reach
    // it afterwards.
    atombuf_free(b->b_boxatoms);
    b->b_boxatoms = atombuf_new(6, in);
    qlong n = 0;
    atom *v = nullptr;
    ASSERT_EQ(object_attr_getvalueof(b, gensym("boxatoms"), &n, &v), QERR_NONE);
    ASSERT_EQ(n, 6);
    // An argument such as $2 is written with a trailing blank, while the $name form has none; "$2"
    // without the blank would be a different symbol and fail.
    const char *texts[] = {"set", ";", ",", "$2 ", "$name"};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(atom_getsym(v + i), gensym(texts[i])) << i;
    // The number stays a number: of the six atoms, only the separators and dollar forms turn into
    // symbols.
    EXPECT_EQ(atom_getlong(v + 5), 5);
    sysmem_freeptr(v);

    jbox *plain = make(JBOX_FONTATTR);
    // Both are reset because v still holds the pointer freed above, and the getter may leave them
    // untouched when there is no value to give.
    n = 0;
    v = nullptr;
    object_attr_getvalueof(plain, gensym("boxatoms"), &n, &v);
    EXPECT_EQ(n, 0) << "no text buffer, no value";
    sysmem_freeptr(v);
}

} // namespace
