/*
** tests/boxes/base/jbox_accessors_test.cpp
** The box accessors: round trips through the box attributes, the views of
** the two rectangles, the order in which the double setters stop, the
** links between boxes, the owned texts, the colour forms and the calls
** kept only to say they are gone.
*/
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patchline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// The default for both the classes and the boxes made here. With a class flag value of 0 instead,
// the colour getter fails and the font size reads 0, as the last part of the colour test shows.
constexpr qlong kFullFlags = JBOX_COLOR | JBOX_FONTATTR;

// The box record has to stay the first member: the object pointer, the jbox and the FullBox are
// taken to share one address, and the casts in make() and rec() depend on it.
struct FullBox {
    jbox b;
};

// The class's free function. FullBox adds no data of its own, so releasing the box part is all
// there is to do.
void fullbox_free(FullBox *x) { jbox_free(&x->b); }

// The answer travels back through rv, as ATOM_GIMMEBACK asks, and the returned 0 is only the
// status. Testing argc first keeps an empty message from reading argv; it then answers 0.
qlong fullbox_understands(FullBox *, symbol *, qlong argc, atom *argv, atom *rv) {
    atom_setlong(rv, argc >= 1 && atom_getsym(argv) == gensym("bang"));
    return 0;
}

// 200 does not fit a signed char, where it becomes -56. This method therefore answers only if the
// accessor widens its char argument as an unsigned byte before sending it on.
void *fullbox_dragtarget(FullBox *x, qlong flag) {
    return flag == 200 ? static_cast<void *>(x) : nullptr;
}

// Builds a box class with the given creation flags. The two methods are optional because the tests
// also need classes that lack them, to see what the accessors answer by default.
qorclass *make_class(const char *stem, qlong flags, bool with_methods) {
    std::string name = unique_name("jbox_test_", stem);
    qorclass *k = class_new(name.c_str(), nullptr, M(fullbox_free), sizeof(FullBox), nullptr, 0);
    jbox_initclass(k, flags);
    if (with_methods) {
        class_addmethod(k, M(fullbox_understands), "understands", ATOM_GIMMEBACK, 0);
        class_addmethod(k, M(fullbox_dragtarget), "dragtarget", ATOM_CANT, 0);
    }
    return k;
}

// The class is built on the first call and then shared by the tests that use it, so nothing may
// change it afterwards.
qorclass *full_class() {
    static qorclass *c = make_class("full", kFullFlags, true);
    return c;
}

// A presentation rectangle whose every set is refused, as a class may
// veto a size it cannot take.
qerr refuse(void *, object *, qlong, atom *) { return QERR_GENERIC; }

// The three attributes are added after jbox_initclass has set up the standard ones, so these take
// the place of the presentation attributes. The patching attributes keep their normal setters,
// which lets a test see whether a refused call still moved the patching rectangle.
qorclass *refusing_class() {
    static qorclass *c = [] {
        qorclass *k = make_class("refusing", kFullFlags, false);
        for (const char *name : {"presentation_rect", "presentation_position", "presentation_size"})
            class_addattr(k, attribute_new(gensym(name), gensym("float64"), 0, nullptr, M(refuse)));
        return k;
    }();
    return c;
}

class BoxAccessors : public PatcherTest {
protected:
    // The base fixture is set up first, and then each test gets a patcher of its own, so
    // neighbours in the box list come only from boxes the same test made.
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
    }
    // Makes a box in p. The patcher is stored under "#P" before jbox_new runs, so the new box can
    // already find the patcher it belongs to and enter its list. Flags passed here are those of
    // the single box and may differ from those of its class.
    object *make(qorclass *c = full_class(), qlong flags = kFullFlags) {
        auto *x = static_cast<FullBox *>(object_alloc(c));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, flags, 0, nullptr);
        return &x->b.b_ob;
    }
    // Looks into the record directly, so that a setter can be checked without trusting the
    // matching getter. The cast holds because b_ob lies at the start of jbox.
    static jbox *rec(object *box) { return reinterpret_cast<jbox *>(box); }
    object *p = nullptr;
};

// Exact comparison is enough here, since the rectangles hold small whole numbers that a double
// stores without rounding.
bool same(const qrect &a, const qrect &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(BoxAccessors, EverySetterRoundTripsThroughItsGetter) {
    object *box = make();
    // Each row sets a value through the C interface and reads it back.
    struct Row {
        // Printed with a failing row, to tell which setter it belongs to.
        const char *what;
        // The lambdas capture nothing, so they convert to plain function pointers. That is why
        // each value is written out twice, once in the setter and once in the check.
        qerr (*set)(object *);
        bool (*check)(object *);
    };
    // The rows run in this order on one box, and two of them rely on what earlier rows left: the
    // position check expects the width 30 from the first row, and the size check expects the x of
    // 7 from the second. Moving them breaks those checks.
    static const Row rows[] = {
        {"patching_rect",
         [](object *b) {
             qrect r = {1, 2, 30, 40};
             return jbox_set_patching_rect(b, &r);
         },
         [](object *b) {
             qrect r{};
             return jbox_get_patching_rect(b, &r) == 0 && same(r, {1, 2, 30, 40});
         }},
        {"patching_position",
         [](object *b) {
             qpt pt = {7, 8};
             return jbox_set_patching_position(b, &pt);
         },
         [](object *b) {
             qpt pt{};
             qrect r{};
             // The whole rectangle is read as well, to show that moving the box did not resize it.
             jbox_get_patching_rect(b, &r);
             return jbox_get_patching_position(b, &pt) == 0 && pt.x == 7 && pt.y == 8 &&
                    r.width == 30;
         }},
        {"patching_size",
         [](object *b) {
             qsize sz = {50, 60};
             return jbox_set_patching_size(b, &sz);
         },
         [](object *b) {
             qsize sz{};
             qrect r{};
             // Likewise, resizing must leave the box where the position row put it.
             jbox_get_patching_rect(b, &r);
             return jbox_get_patching_size(b, &sz) == 0 && sz.width == 50 && sz.height == 60 &&
                    r.x == 7;
         }},
        {"hidden", [](object *b) { return jbox_set_hidden(b, 1); },
         [](object *b) { return jbox_get_hidden(b) == 1; }},
        {"background", [](object *b) { return jbox_set_background(b, 1); },
         [](object *b) { return jbox_get_background(b) == 1; }},
        {"ignoreclick", [](object *b) { return jbox_set_ignoreclick(b, 1); },
         [](object *b) { return jbox_get_ignoreclick(b) == 1; }},
        {"mousedragdelta", [](object *b) { return jbox_set_mousedragdelta(b, 1); },
         [](object *b) { return jbox_get_mousedragdelta(b) == 1; }},
        {"varname", [](object *b) { return jbox_set_varname(b, gensym("knob")); },
         [](object *b) { return jbox_get_varname(b) == gensym("knob"); }},
        {"fontname", [](object *b) { return jbox_set_fontname(b, gensym("Serif")); },
         [](object *b) { return jbox_get_fontname(b) == gensym("Serif"); }},
        {"fontsize", [](object *b) { return jbox_set_fontsize(b, 13.5); },
         [](object *b) { return jbox_get_fontsize(b) == 13.5; }},
        {"color",
         [](object *b) {
             // These fractions are exact in binary, so the check can compare them with ==.
             jrgba c = {0.25, 0.5, 0.75, 0.5};
             return jbox_set_color(b, &c);
         },
         [](object *b) {
             jrgba c{};
             return jbox_get_color(b, &c) == 0 && c.red == 0.25 && c.green == 0.5 &&
                    c.blue == 0.75 && c.alpha == 0.5;
         }},
        {"hintstring", [](object *b) { return jbox_set_hintstring(b, "turn me"); },
         [](object *b) {
             // One stored text is read in two forms, as a C string and as a symbol.
             return std::strcmp(jbox_get_hintstring(b), "turn me") == 0 &&
                    jbox_get_hint(b) == gensym("turn me");
         }},
        {"annotation", [](object *b) { return jbox_set_annotation(b, "a note"); },
         [](object *b) { return std::strcmp(jbox_get_annotation(b), "a note") == 0; }},
        {"prototypename", [](object *b) { return jbox_set_prototypename(b, gensym("big")); },
         [](object *b) { return rec(b)->b_prototypename == gensym("big"); }},
    };
    for (const Row &row : rows) {
        // EXPECT rather than ASSERT, so one failing setter does not hide the results of the rows
        // after it.
        EXPECT_EQ(row.set(box), QERR_NONE) << row.what;
        EXPECT_TRUE(row.check(box)) << row.what;
    }
    // Getters of a null box answer nothing rather than crash.
    EXPECT_EQ(jbox_get_hidden(nullptr), 0);
    // The null answer depends on the return type: 0 for a flag, a null symbol here, an error code
    // where the value goes through a pointer. The hint string below is the exception, an empty
    // text and not null, so it can be passed to string functions as it is.
    EXPECT_EQ(jbox_get_fontname(nullptr), nullptr);
    qrect r{};
    EXPECT_NE(jbox_get_patching_rect(nullptr, &r), QERR_NONE);
    EXPECT_STREQ(jbox_get_hintstring(nullptr), "");
}

TEST_F(BoxAccessors, PresentationViewsReadAsPatchingUntilTheBoxIsInPresentation) {
    object *box = make();
    qrect patching = {10, 20, 100, 22};
    qrect shown = {0, 0, 5, 5};
    jbox_set_patching_rect(box, &patching);
    // The set succeeds while the box is not in presentation. The value is stored at once, but the
    // getters go on answering with the patching rectangle until the flag is on.
    ASSERT_EQ(jbox_set_presentation_rect(box, &shown), QERR_NONE);
    qrect r{};
    jbox_get_presentation_rect(box, &r);
    EXPECT_TRUE(same(r, patching));
    qpt pt{};
    jbox_get_presentation_position(box, &pt);
    EXPECT_EQ(pt.x, 10);

    // Set in the record, so that no attribute setter runs between the two reads. The 0, 0, 5, 5
    // that appears next is therefore the rectangle stored earlier.
    rec(box)->b_presentation = 1;
    EXPECT_EQ(jbox_get_presentation(box), 1);
    jbox_get_presentation_rect(box, &r);
    EXPECT_TRUE(same(r, shown));
    qsize sz{};
    jbox_get_presentation_size(box, &sz);
    EXPECT_EQ(sz.width, 5);

    // A view chooses the rectangle by its own "presentation".
    object *view = make();
    // The box itself is in presentation by now, yet the patching rectangle comes back, because the
    // view's own flag is still 0. Any object with a "presentation" attribute will do as the view,
    // here another box.
    EXPECT_EQ(jbox_get_rect_for_view(box, view, &r), QERR_NONE);
    EXPECT_TRUE(same(r, patching));
    rec(view)->b_presentation = 1;
    jbox_get_rect_for_view(box, view, &r);
    EXPECT_TRUE(same(r, shown));
    // Naming the attribute bypasses the presentation flag altogether.
    jbox_get_rect_for_sym(box, gensym("patching_rect"), &r);
    EXPECT_TRUE(same(r, patching));
}

TEST_F(BoxAccessors, DoubleSettersMoveBothViewsOrStopAtTheRefusedPresentation) {
    object *box = make();
    qrect r = {1, 2, 3, 4};
    ASSERT_EQ(jbox_set_rect(box, &r), QERR_NONE);
    // The arrays run x, y, width, height, so index 3 is the height 4 and index 0 below is the x of
    // 1. The presentation half is read from the record because its getter would return the
    // patching values for a box that is not in presentation.
    EXPECT_EQ(rec(box)->b_patching_rect[3], 4);
    EXPECT_EQ(rec(box)->b_presentation_rect[0], 1);
    qpt pt = {9, 9};
    ASSERT_EQ(jbox_set_position(box, &pt), QERR_NONE);
    EXPECT_EQ(rec(box)->b_patching_rect[0], 9);
    EXPECT_EQ(rec(box)->b_presentation_rect[1], 9);
    qsize sz = {70, 80};
    ASSERT_EQ(jbox_set_size(box, &sz), QERR_NONE);
    EXPECT_EQ(rec(box)->b_patching_rect[2], 70);
    EXPECT_EQ(rec(box)->b_presentation_rect[3], 80);

    object *stubborn = make(refusing_class());
    qrect before = {5, 6, 7, 8};
    // This works even on the refusing class, since only the presentation attributes were replaced.
    jbox_set_patching_rect(stubborn, &before);
    // The double setters try the presentation side first and stop at its error, which they pass
    // on. Here r asks for 1, 2, 3, 4, but the patching rectangle is still 5, 6, 7, 8 after all
    // three calls. Setting the patching side first would leave the two views out of step.
    EXPECT_EQ(jbox_set_rect(stubborn, &r), QERR_GENERIC);
    EXPECT_EQ(jbox_set_position(stubborn, &pt), QERR_GENERIC);
    EXPECT_EQ(jbox_set_size(stubborn, &sz), QERR_GENERIC);
    qrect after{};
    jbox_get_patching_rect(stubborn, &after);
    EXPECT_TRUE(same(after, before));
}

TEST_F(BoxAccessors, SizesNeedExactlyTwoValues) {
    object *box = make();
    qrect r = {1, 2, 30, 40};
    jbox_set_patching_rect(box, &r);
    atom one;
    atom_setfloat(&one, 99);
    // A size given as the single value 99 is refused as a whole, so the width stays 30 and is not
    // half updated.
    EXPECT_NE(object_attr_setvalueof(box, gensym("patching_size"), 1, &one), QERR_NONE);
    EXPECT_EQ(rec(box)->b_patching_rect[2], 30);
    // A position takes what it is given and keeps the rest.
    EXPECT_EQ(object_attr_setvalueof(box, gensym("patching_position"), 1, &one), QERR_NONE);
    // The one value lands in x, and y keeps the 2 it had.
    EXPECT_EQ(rec(box)->b_patching_rect[0], 99);
    EXPECT_EQ(rec(box)->b_patching_rect[1], 2);
}

TEST_F(BoxAccessors, LinksNameThePatcherTheNeighboursAndTheHeldObject) {
    // The order of creation matters: the list grows at its head, so the box made second comes
    // before the one made first.
    object *older = make();
    object *newer = make();
    EXPECT_EQ(jbox_get_patcher(newer), p);
    // The box list keeps the newest first.
    EXPECT_EQ(jbox_get_nextobject(newer), older);
    EXPECT_EQ(jbox_get_prevobject(older), newer);
    EXPECT_EQ(jbox_get_nextobject(older), nullptr);
    EXPECT_EQ(jbox_get_prevobject(newer), nullptr);
    // With b_object untouched, a box counts as its own object, so callers get an object in both
    // cases.
    EXPECT_EQ(jbox_get_object(newer), newer);
    EXPECT_EQ(jbox_get_qorclass(newer), object_classname(newer));
    EXPECT_EQ(jbox_get_textfield(newer), nullptr);
    EXPECT_EQ(jbox_get_id(newer), rec(newer)->b_id);
    EXPECT_NE(jbox_get_id(newer), jbox_get_id(older));

    object *held = make();
    // Assigned straight into the record. From here on the object and its class are those of the
    // held object, not of the box.
    rec(newer)->b_object = held;
    EXPECT_EQ(jbox_get_object(newer), held);
    EXPECT_EQ(jbox_get_qorclass(newer), object_classname(held));
}

TEST_F(BoxAccessors, CreationFlagsSetTheReadOnlyFlags) {
    // Pairs a creation flag with the getter that should report it.
    struct Row {
        qlong flag;
        char (*get)(object *);
    };
    static const Row rows[] = {
        {JBOX_DRAWFIRSTIN, jbox_get_drawfirstin},
        {JBOX_GROWY, jbox_get_growy},
        {JBOX_GROWBOTH, jbox_get_growboth},
        {JBOX_NOGROW, jbox_get_nogrow},
        {JBOX_DRAWINLAST, jbox_get_drawinlast},
        {JBOX_HILITE, jbox_get_canhilite},
        {JBOX_BACKGROUND, jbox_get_background},
        {JBOX_IGNORECLICK, jbox_get_ignoreclick},
        {JBOX_MOUSEDRAGDELTA, jbox_get_mousedragdelta},
    };
    for (const Row &row : rows) {
        // Each box gets exactly one flag in place of the default set, so a getter that reads a
        // neighbouring flag shows up as 0. The second box, made with none, catches a getter that
        // answers 1 regardless.
        object *with = make(full_class(), row.flag);
        object *without = make(full_class(), 0);
        EXPECT_EQ(row.get(with), 1) << row.flag;
        EXPECT_EQ(row.get(without), 0) << row.flag;
    }
    // Read-only flags keep their value whatever is set.
    object *box = make();
    // The result of the set is not looked at; what matters is that the value stays 0.
    object_attr_setchar(box, gensym("nogrow"), 1);
    EXPECT_EQ(jbox_get_nogrow(box), 0);
}

TEST_F(BoxAccessors, OwnedTextsAreCopiesAndEmptyWhenUnset) {
    object *box = make();
    EXPECT_STREQ(jbox_get_hintstring(box), "");
    EXPECT_STREQ(jbox_get_annotation(box), "");
    // An unset hint is the empty symbol and not a null pointer.
    EXPECT_EQ(jbox_get_hint(box), gensym(""));
    char text[] = "first";
    jbox_set_hintstring(box, text);
    // Changing the caller's buffer after the set tells a copy from a kept pointer: the record must
    // still say "first", not "Xirst".
    text[0] = 'X';
    EXPECT_STREQ(rec(box)->b_hint, "first");
    // A second set replaces the text rather than adding to it.
    jbox_set_hintstring(box, "second");
    EXPECT_STREQ(jbox_get_hintstring(box), "second");
    // The annotation takes one symbol and nothing else.
    atom n;
    atom_setlong(&n, 3);
    // A number is refused, not turned into text, and for the hint an empty argument list is
    // refused too.
    EXPECT_NE(object_attr_setvalueof(box, gensym("annotation"), 1, &n), QERR_NONE);
    EXPECT_NE(object_attr_setvalueof(box, gensym("hint"), 0, nullptr), QERR_NONE);
}

TEST_F(BoxAccessors, ColourFormsAndBoxesWithoutAColour) {
    object *box = make();
    jrgba c{};
    ASSERT_EQ(jbox_get_color(box, &c), QERR_NONE);
    // The four channels add up to 4 when each one is 1, which is opaque white.
    EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 4.0); // white at creation
    struct Row {
        std::vector<double> given;
        qerr answer;
        jrgba expected;
    };
    // The palette entry is written as bytes, while the box stores its colour as fractions from 0
    // to 1.
    const double e5[] = {255 / 255.0, 227 / 255.0, 23 / 255.0};
    // The rows share one box, and the two refused ones expect the colour set by the four-value row
    // before them. They must stay behind it.
    const Row rows[] = {
        {{5}, QERR_NONE, {e5[0], e5[1], e5[2], 1}}, // entry 5, counted from 0
        {{20}, QERR_NONE, {1, 1, 1, 1}},            // outside: entry 0
        {{-1}, QERR_NONE, {1, 1, 1, 1}},            //
        {{0.1, 0.2, 0.3}, QERR_NONE, {0.1, 0.2, 0.3, 1}},
        {{0.1, 0.2, 0.3, 0.4}, QERR_NONE, {0.1, 0.2, 0.3, 0.4}},
        {{0.5, 0.5}, QERR_GENERIC, {0.1, 0.2, 0.3, 0.4}}, // refused, unchanged
        {{}, QERR_GENERIC, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const Row &row : rows) {
        std::vector<atom> argv(row.given.size());
        for (size_t i = 0; i < argv.size(); i++)
            atom_setfloat(&argv[i], row.given[i]);
        // A lone value is a palette index and is sent as an integer, replacing the float the loop
        // stored. Three or four values are the colour channels themselves, with alpha 1 when it is
        // left out.
        if (argv.size() == 1)
            atom_setlong(&argv[0], static_cast<qlong>(row.given[0]));
        EXPECT_EQ(object_attr_setvalueof(box, gensym("color"), static_cast<qlong>(argv.size()),
                                         argv.data()),
                  row.answer)
            << row.given.size();
        // The colour is read back after refused sets too, since a refusal must also leave the old
        // colour whole.
        jbox_get_color(box, &c);
        EXPECT_DOUBLE_EQ(c.red, row.expected.red);
        EXPECT_DOUBLE_EQ(c.green, row.expected.green);
        EXPECT_DOUBLE_EQ(c.blue, row.expected.blue);
        EXPECT_DOUBLE_EQ(c.alpha, row.expected.alpha);
    }
    // Without the class flags there is no colour and no font to read.
    static qorclass *plain_class = make_class("plain", 0, false);
    object *plain = make(plain_class, 0);
    // The 9s are a marker: a getter that fails must leave the caller's colour as it was.
    c = {9, 9, 9, 9};
    EXPECT_NE(jbox_get_color(plain, &c), QERR_NONE);
    EXPECT_EQ(c.red, 9);
    EXPECT_EQ(jbox_get_fontsize(plain), 0);
    // Nor has any box an outline of its own.
    EXPECT_EQ(jbox_get_outline(box), 0);
    // The outline reads as 0, and setting it is answered with an error rather than silently
    // ignored.
    EXPECT_NE(jbox_set_outline(box, 1), QERR_NONE);
}

TEST_F(BoxAccessors, FontfaceTakesNumbersAndItsSymbols) {
    object *box = make();
    // The atoms start empty and are filled below, as each needs its own setter to get the right
    // type.
    struct Row {
        atom value;
        char expected;
    } rows[] = {
        {{}, 1}, {{}, 2}, {{}, 3}, {{}, 0}, {{}, 2}, {{}, 2},
    };
    atom_setsym(&rows[0].value, gensym("bold"));
    atom_setsym(&rows[1].value, gensym("italic"));
    atom_setsym(&rows[2].value, gensym("bold_italic"));
    // An unknown name is not ignored: it takes the face from the 3 left by "bold_italic" down to
    // 0.
    atom_setsym(&rows[3].value, gensym("foo"));
    atom_setlong(&rows[4].value, 2);
    atom_setfloat(&rows[5].value, 3.0); // ignored: the face stays
    // One box goes through all rows, so each expected face builds on the one before. The last row
    // shows it: the integer 2 was taken, and had the float 3.0 been taken as well, the face would
    // be 3.
    for (Row &r : rows) {
        object_attr_setvalueof(box, gensym("fontface"), 1, &r.value);
        EXPECT_EQ(rec(box)->b_fontface, r.expected);
    }
}

TEST_F(BoxAccessors, ViewsHearOfWhatTheyShow) {
    object *box = make();
    std::vector<std::string> log;
    // The view is attached after the box exists and before the first change, so the log covers the
    // sets below.
    view(p, &log);
    jbox_set_hidden(box, 1);
    // Unlike background, hidden is announced even when the value stays the same, hence its two
    // lines in the expected list.
    jbox_set_hidden(box, 1);
    jbox_set_background(box, 1);
    jbox_set_background(box, 1); // unchanged: nothing to tell
    jrgba c = {0, 0, 0, 1};
    jbox_set_color(box, &c);
    jbox_set_annotation(box, "why");
    std::vector<std::string> told;
    // Only lines that begin with "boxnotify " are kept, so other messages to the view do not
    // disturb the comparison.
    for (const std::string &line : log)
        if (line.rfind("boxnotify ", 0) == 0)
            told.push_back(line);
    // The class name is generated, so the expected lines take it from the box instead of spelling
    // it out.
    std::string who = object_classname(box)->name;
    // Whole lists are compared, so a missing, extra or reordered notification fails. The first
    // background set gives two lines, with the new z-order ahead of the attribute.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "boxnotify hidden " + who,
                        "boxnotify hidden " + who,
                        "boxnotify zorder " + who, // sent to the back of its new group
                        "boxnotify background " + who,
                        "boxnotify color " + who,
                        "boxnotify annotation " + who,
                    }));
}

TEST_F(BoxAccessors, MessagesAnswerForTheBox) {
    // Capturing starts before the box is made, so anything posted while it is created counts as
    // well.
    PostCapture posts;
    object *box = make();
    EXPECT_EQ(jbox_get_understanding(box, gensym("bang")), 1);
    EXPECT_EQ(jbox_get_understanding(box, gensym("set")), 0);
    EXPECT_EQ(jbox_get_dragtarget(box, static_cast<char>(200)), box); // passed as a byte
    EXPECT_EQ(jbox_get_dragtarget(box, 1), nullptr);
    EXPECT_EQ(jbox_get_autocompletion(box), nullptr);
    static qorclass *quiet_class = make_class("quiet", 0, false);
    object *plain = make(quiet_class, 0);
    EXPECT_EQ(jbox_get_understanding(plain, gensym("bang")), 0);
    // Without a "dragtarget" method the box itself is the target, while a class that has the
    // method may answer null, as seen above for the flag 1.
    EXPECT_EQ(jbox_get_dragtarget(plain, 1), plain);
    for (const PostCapture::Line &line : posts.lines())
        ADD_FAILURE() << "posted: " << line.text; // asking is silent
}

// A plain TEST without the patcher fixture, as both calls work on a null box.
TEST(BoxHintTrack, ReportsItIsGoneInItsOwnWords) {
    PostCapture posts;
    EXPECT_EQ(jbox_get_hinttrack(nullptr), QERR_NONE);
    // The posted text spells the name with a single t, unlike the function, and the search has to
    // use the posted spelling.
    EXPECT_EQ(posts.count("jbox_get_hintrack: no longer supported"), 1u);
    // Switching the feature off succeeds without a word, since it is off anyway; only asking for
    // it to be on posts the line and fails.
    EXPECT_EQ(jbox_set_hinttrack(nullptr, 0), QERR_NONE);
    EXPECT_EQ(posts.count("jbox_set_hintrack"), 0u);
    EXPECT_EQ(jbox_set_hinttrack(nullptr, 1), QERR_GENERIC);
    EXPECT_EQ(posts.count("jbox_set_hintrack: no longer supported"), 1u);
}

} // namespace
