/*
** tests/boxes/text/textfield_test.cpp
** The text field of a text box: creation and its values, the text buffer
** growing to exactly what the text needs (and keeping its text when it
** cannot), the text a view shows, measurement and its cache, the box
** following its text while the user types, attribute notifications and
** a saved line count reached by widening.
*/
#include "boxes/text/textfield_fixture.h"
#include "support/post_capture.h"

#include "boxes/base/boxes_hooks.h"
#include "core/memory/alloc_failure.h"
#include "files/preferences/preferences_internal.h"
#include "runtime/startup/startup_internal.h"

#include "qor/attrprops.h"
#include "qor/jgraphics.h"
#include "qor/preferences.h"
#include "qor/stringobj.h"
#include "qor/textfield.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Follows a text field through whole behaviours: storage, measurement, resizing, notification,
// saving and painting. A test makes a box, changes its text or attributes, and reads the outcome
// from the field's record, from the box's rectangle or from the log of the linked view. measure()
// wraps the layout query, and f->cachedfont being null or not tells whether the last measurement
// still stands. The painting tests at the end put their own drawing context behind a hook and read
// pixels back from an image surface.
object *ob(TextBox *x) { return &x->b.b_ob; }

// Makes a field that has an owner but is not the one the owner's box holds, so the caller has to
// free it. Without a dictionary the argument count is 1 and the second atom is not passed.
t_textfield *new_field(object *owner, dictionary *d = nullptr) {
    atom a[2];
    atom_setobj(a, owner);
    atom_setobj(a + 1, d);
    return static_cast<t_textfield *>(
        object_new_typed(gensym("nobox"), gensym("textfield"), d ? 2 : 1, a));
}

struct Measure {
    double width, height;
    qlong lines;
    double minwidth, minheight;
};

// The box tests boot no application object: make it and define the
// preference typing reads, once.
void define_autofixwidth() {
    // Static, so that the address given to preferences_defineoption stays valid for the rest of
    // the run.
    static char autofixwidth = 1;
    // The initialiser runs once per process, however many tests call this function.
    static bool defined = [] {
        if (!qor::preferences_object())
            qor::application_object_init();
        // An option that is already there is left alone, so its value is not replaced.
        if (!object_attr_get(qor::preferences_object(), gensym("autofixwidth")))
            preferences_defineoption("autofixwidth", nullptr, nullptr, &autofixwidth, nullptr, 0);
        return true;
    }();
    (void)defined;
}

// Width and height go in as the space on offer and come back as the measured size, which is why
// the record starts from the arguments. The line count starts at -1 so that a call that leaves it
// alone cannot pass for a real count.
Measure measure(t_textfield *f, double width, double height = 20, qlong whitespace = 1) {
    Measure m{width, height, -1, 0, 0};
    textfield_getlayoutinfo(f, whitespace, &m.width, &m.height, &m.lines, &m.minwidth,
                            &m.minheight);
    return m;
}

TEST_F(TextFieldTest, CreationNeedsAnOwnerAndStartsFromTheTable) {
    {
        PostCapture posts;
        atom a;
        // A number is no owner, and neither is an empty argument list. Both calls must return null
        // and post the same message, hence the count of 2.
        atom_setlong(&a, 3);
        EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("textfield"), 1, &a), nullptr);
        EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("textfield"), 0, nullptr), nullptr);
        EXPECT_EQ(posts.count("textfield_new: first parameter needs to be the owner."), 2u);
    }
    TextBox *x = make("");
    t_textfield *f = field(x);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(object_classname(&f->ob), gensym("textfield"));
    EXPECT_EQ(f->owner, ob(x));
    // capacity leaves out the terminator: 31 characters in a block of 32 bytes.
    EXPECT_EQ(f->capacity, 31);
    EXPECT_EQ(sysmem_ptrsize(f->text), 32);
    EXPECT_STREQ(f->text, "");
    EXPECT_EQ(std::vector<double>(f->textcolor, f->textcolor + 4),
              std::vector<double>({0, 0, 0, 1}));
    EXPECT_EQ(std::vector<double>(f->textmargins, f->textmargins + 4),
              std::vector<double>({4, 3, 4, 3}));
    EXPECT_EQ(f->emptytext, gensym(""));
    struct Flag {
        const char *name;
        long value;
    } flags[] = {{"editwhenunlocked", 0}, {"editonclick", 1}, {"selectallonedit", 1},
                 {"noactivate", 0},       {"readonly", 0},    {"wordwrap", 1},
                 {"useellipsis", 0},      {"autoscroll", 0},  {"wantsreturn", 1},
                 {"wantstab", 0},         {"autofixwidth", 0}, {"isediting", 0},
                 {"underline", 0},        {"dontsave", 0},    {"visible", 1},
                 {"ready", 1}, // the box is ready
                 {"justification", 1},    {"ownertextcolor", 0}};
    // Read by attribute name, so flags without an accessor in the table of the accessor tests,
    // such as "visible", are covered too.
    for (const Flag &fl : flags)
        EXPECT_EQ(object_attr_getlong(&f->ob, gensym(fl.name)), fl.value) << fl.name;
    // The owner, the edit view and readiness are not set from outside.
    for (const char *name : {"owner", "editview", "ready"})
        EXPECT_FALSE(object_attr_usercanset(&f->ob, gensym(name))) << name;

    // A dictionary's "text" fills a field made alone.
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("text"), "from the dictionary");
    // The box keeps its own field. This second one merely names the box as its owner, so it and
    // the dictionary are freed by hand below.
    t_textfield *alone = new_field(ob(x), d);
    ASSERT_NE(alone, nullptr);
    EXPECT_STREQ(alone->text, "from the dictionary");
    object_free(alone);
    object_free(d);
}

TEST_F(TextFieldTest, SettingTextGrowsToExactlyItsLengthAndEqualTextDoesNothing) {
    TextBox *x = make("");
    t_textfield *f = field(x);
    // Making the box may already have logged or counted something, so the log is emptied and the
    // counter's present value is taken as the base.
    log.clear();
    const qlong before = x->textchanged;
    ASSERT_EQ(textfield_settext(f, "osc 440"), QERR_NONE);
    ASSERT_EQ(textfield_settext(f, "osc 440"), QERR_NONE);
    // Two calls with the same text give one message: the second finds nothing to change and stops
    // before telling the box.
    EXPECT_EQ(x->textchanged - before, 1);
    EXPECT_EQ(told("textchanged"), 1u);
    EXPECT_EQ(f->capacity, 31); // fits the first buffer
    // 40 characters do not fit in 31. The buffer grows to just that length, 41 bytes with the
    // terminator, with no rounding up.
    const std::string longer(40, 'a');
    ASSERT_EQ(textfield_settext(f, longer.c_str()), QERR_NONE);
    EXPECT_EQ(f->capacity, 40);
    EXPECT_EQ(sysmem_ptrsize(f->text), 41);
    EXPECT_EQ(f->text, longer);
    // Shorter text stays in the buffer it has.
    ASSERT_EQ(textfield_settext(f, "b"), QERR_NONE);
    // The capacity stays at 40 for a text of one character, so a later text of up to 40 needs no
    // allocation.
    EXPECT_EQ(f->capacity, 40);
    EXPECT_STREQ(textfield_getptr(f), "b");
    EXPECT_EQ(textfield_settext(nullptr, "x"), QERR_GENERIC);
    EXPECT_EQ(textfield_settext(f, nullptr), QERR_GENERIC);
    // Through the method, as the box base calls it.
    object_method(&f->ob, gensym("settext"), "by message");
    EXPECT_STREQ(f->text, "by message");
}

TEST_F(TextFieldTest, TextThatCannotGrowKeepsTheOldTextWhole) {
    TextBox *x = make("kept");
    t_textfield *f = field(x);
    // Must be longer than the first buffer's 31 characters. A text that fits needs no allocation,
    // and the forced failure would not be met.
    const std::string longer(64, 'z');
    {
        PostCapture posts;
        qor::alloc_fail_next(1);
        // settext reports the lack of memory with its own code, while append and prepend below
        // answer QERR_GENERIC for the same failure.
        EXPECT_EQ(textfield_settext(f, longer.c_str()), QERR_OUTOFMEM);
        // Setting the count back to 0 disarms the failure, so that it cannot strike the code that
        // follows.
        qor::alloc_fail_next(0);
        EXPECT_TRUE(posts.contains("textfield_settext: out of memory"));
    }
    EXPECT_STREQ(f->text, "kept");
    for (auto add : {textfield_appendtext, textfield_prependtext}) {
        qor::alloc_fail_next(1);
        EXPECT_EQ(add(f, longer.c_str()), QERR_GENERIC);
        qor::alloc_fail_next(0);
        EXPECT_STREQ(f->text, "kept");
        // The capacity must also stay as it was. A larger number over the old block would let the
        // next text run past its end.
        EXPECT_EQ(f->capacity, 31);
    }
}

TEST_F(TextFieldTest, AppendAndPrependGrowToTheNewLengthAndItsTerminator) {
    TextBox *x = make("mid");
    t_textfield *f = field(x);
    struct Row {
        qerr (*add)(t_textfield *, const char *);
        const char *text;
        const char *expect;
    } rows[] = {
        {textfield_appendtext, "-end", "mid-end"},
        {textfield_prependtext, "start-", "start-mid-end"},
        {textfield_appendtext, "", "start-mid-end"},
    };
    // The rows build on one another: each starts from the text the last one left, and the empty
    // string must succeed and change nothing.
    for (const Row &r : rows) {
        ASSERT_EQ(r.add(f, r.text), QERR_NONE) << r.text;
        EXPECT_STREQ(f->text, r.expect);
    }
    // Past the first buffer: exactly length + 1 bytes, the text terminated.
    const std::string tail(30, 't');
    ASSERT_EQ(textfield_appendtext(f, tail.c_str()), QERR_NONE);
    // "start-mid-end" has 13 characters, and 13 + 30 = 43, so the block is 44 bytes.
    EXPECT_EQ(f->capacity, 43);
    EXPECT_EQ(sysmem_ptrsize(f->text), 44);
    EXPECT_EQ(std::string(f->text), "start-mid-end" + tail);
    const std::string head(10, 'h');
    ASSERT_EQ(textfield_prependtext(f, head.c_str()), QERR_NONE);
    // 43 + 10 = 53, again with one byte more for the terminator.
    EXPECT_EQ(f->capacity, 53);
    EXPECT_EQ(sysmem_ptrsize(f->text), 54);
    EXPECT_EQ(std::string(f->text), head + "start-mid-end" + tail);
    // The field's own text given back to it, though growing frees it.
    ASSERT_EQ(textfield_settext(f, "ab"), QERR_NONE);
    // The text doubles from 2 through 4, 8, 16 and 32 to 64. The buffer still holds 53 from
    // before, so only the last step, from 32 to 64, has to grow it while the source lies in the
    // old block.
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(textfield_appendtext(f, f->text), QERR_NONE);
    EXPECT_EQ(std::strlen(f->text), 64u);
    EXPECT_EQ(f->capacity, 64);
    ASSERT_EQ(textfield_prependtext(f, f->text), QERR_NONE);
    EXPECT_EQ(std::strlen(f->text), 128u);
    ASSERT_EQ(textfield_settext(f, "a tail"), QERR_NONE);
    // Here nothing grows: source and destination overlap in one buffer, so the copy must cope with
    // moving "tail" two places down.
    ASSERT_EQ(textfield_settext(f, f->text + 2), QERR_NONE); // a part of itself
    EXPECT_STREQ(f->text, "tail");
}

TEST_F(TextFieldTest, AnUnlockedViewShowsTheTextAsWritten) {
    TextBox *x = make("osc 440");
    t_textfield *f = field(x);
    // Without a written form every view shows the field's text.
    EXPECT_STREQ(textfield_getptr_forview(f, &view->v.ob), "osc 440");
    stringobj *written = string_new("osc #1");
    // The box class has no such attribute, so it is added to this one object. Its presence is what
    // gives the box a written form.
    object_addattr_parse(ob(x), gensym("frozen_text"), gensym("object"), 0, "");
    object_attr_setobj(ob(x), gensym("frozen_text"), written);
    // The lock of the view asked decides the answer: unlocked shows "osc #1", locked shows the
    // field's own text.
    view->locked = 0;
    EXPECT_STREQ(textfield_getptr_forview(f, &view->v.ob), "osc #1");
    view->locked = 1;
    EXPECT_STREQ(textfield_getptr_forview(f, &view->v.ob), "osc 440");
    EXPECT_STREQ(textfield_getptr_forview(f, nullptr), "osc 440");
    // The same question sent as a message with a null view must agree with the direct call.
    EXPECT_STREQ(static_cast<const char *>(
                     object_method(&f->ob, gensym("getptr_forview"), nullptr)),
                 "osc 440");
    // The written form answered keeps the measurement; the field's own
    // text may be written through its pointer, so it drops it.
    measure(f, 100);
    // Checked first, because a null further down proves something only if the measurement was
    // there before.
    ASSERT_NE(f->cachedfont, nullptr);
    view->locked = 0;
    textfield_getptr_forview(f, &view->v.ob);
    EXPECT_NE(f->cachedfont, nullptr);
    textfield_getptr_forview(f, nullptr);
    EXPECT_EQ(f->cachedfont, nullptr);
    char *buffer = nullptr;
    qlong capacity = 0;
    // The call with a null view has just dropped the measurement, so it is made again before the
    // next pointer is asked for.
    measure(f, 100);
    ASSERT_EQ(textfield_gettextptr(f, &buffer, &capacity), QERR_NONE);
    EXPECT_EQ(buffer, f->text);
    EXPECT_EQ(capacity, 31);
    EXPECT_EQ(f->cachedfont, nullptr);
    EXPECT_EQ(textfield_gettextptr(f, nullptr, &capacity), QERR_GENERIC);
}

TEST_F(TextFieldTest, MeasurementAddsMarginsRoundsUpAndCountsEdgeLineBreaks) {
    TextBox *x = make("");
    t_textfield *f = field(x);
    ASSERT_EQ(textfield_settext(f, "a few words"), QERR_NONE);
    // 500 is far more than the words need, so this gives the one-line height with which the later
    // heights are compared.
    const Measure m = measure(f, 500);
    EXPECT_EQ(m.lines, 1);
    EXPECT_EQ(m.width, std::floor(m.width)); // whole units
    EXPECT_EQ(f->emwidth, std::ceil(f->emwidth));
    EXPECT_GT(f->emwidth, 0);
    // The least width is one em plus the left and right margins, 4 + 4. The least height below
    // adds top and bottom, 3 + 3.
    EXPECT_DOUBLE_EQ(m.minwidth, f->emwidth + 8);
    EXPECT_DOUBLE_EQ(m.minheight, f->emheight + 6);
    EXPECT_GT(m.width, 8 + f->emwidth);
    EXPECT_LT(m.width, 500);

    // Two trailing line feeds: two line heights more, on the same lines.
    t_jfont *font = textfield_createfont(f);
    // The height of one line is taken from the same font the field lays out with, so the expected
    // heights need no fixed pixel numbers.
    t_jgraphics_font_extents e{};
    jfont_extents(font, &e);
    jfont_destroy(font);
    ASSERT_EQ(textfield_settext(f, "a few words\n\n"), QERR_NONE);
    const Measure trailing = measure(f, 500);
    // The tolerance of 1 allows for heights being rounded up to whole units.
    EXPECT_NEAR(trailing.height, m.height + 2 * e.height, 1.0);
    // Trailing breaks add height but are not counted as lines, so the number stays 1 although the
    // box is taller.
    EXPECT_EQ(trailing.lines, 1);
    ASSERT_EQ(textfield_settext(f, "\r\na few words\n"), QERR_NONE);
    // Three line heights more: the carriage return and the line feed at the start count
    // separately, and the trailing feed makes the third.
    EXPECT_NEAR(measure(f, 500).height, m.height + 3 * e.height, 1.0);
    ASSERT_EQ(textfield_settext(f, "\n\n"), QERR_NONE); // only breaks: each counts
    // m.height already holds one line, so two breaks alone come out as tall as one line of text
    // with two breaks after it.
    EXPECT_NEAR(measure(f, 500).height, m.height + 2 * e.height, 1.0);
    // Wrapped at a narrow width: more lines, taller.
    ASSERT_EQ(textfield_settext(f, "a few words that wrap at a narrow width"), QERR_NONE);
    const Measure narrow = measure(f, 60);
    EXPECT_GT(narrow.lines, 2);
    // Without word wrap one line however narrow.
    object_attr_setchar(&f->ob, gensym("wordwrap"), 0);
    const Measure one = measure(f, 60);
    EXPECT_EQ(one.lines, 1);
    // The width on offer is no upper bound without wrapping: the result reports what the single
    // line needs.
    EXPECT_GT(one.width, 60);
    EXPECT_LT(one.height, narrow.height);
}

TEST_F(TextFieldTest, TheSameFontFlagAndWrapWidthAreAnsweredFromTheCache) {
    TextBox *x = make("");
    t_textfield *f = field(x);
    ASSERT_EQ(textfield_settext(f, "cached words here"), QERR_NONE);
    const Measure first = measure(f, 300, 20, 1);
    ASSERT_NE(f->cachedfont, nullptr);
    // Shorten the text behind the field's back: only a new layout sees it.
    std::strcpy(f->text, "c");
    // 2 and 1 both mean true, so the flag must be compared by truth value for this call to be
    // answered from the cache. A new layout would see only "c" and give a smaller width.
    const Measure again = measure(f, 300, 20, 2); // the same truth value
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.lines, first.lines);
    struct Row {
        const char *why;
        double width;
        qlong whitespace;
    } misses[] = {{"another wrap width", 200, 1}, {"another whitespace flag", 300, 0}};
    // Each row first measures the long text at 300 with flag 1 to fill the cache, then shortens
    // the text unnoticed. A narrower result proves that the changed argument forced a new layout.
    for (const Row &r : misses) {
        std::strcpy(f->text, "cached words here");
        measure(f, 300, 20, 1);
        std::strcpy(f->text, "c");
        EXPECT_LT(measure(f, r.width, 20, r.whitespace).width, first.width) << r.why;
    }
    // Another font size is another font.
    std::strcpy(f->text, "cached words here");
    measure(f, 300);
    std::strcpy(f->text, "c");
    // Changed directly in the box, with no message to the field, so the field has to notice the
    // new font while measuring. Even at size 30 the single "c" is narrower than the three words
    // were.
    x->b.b_fontsize = 30;
    EXPECT_LT(measure(f, 300).width, first.width);
}

TEST_F(TextFieldTest, ATextChangeResizesNothingBeforeReadinessOrWhileLayoutWaits) {
    TextBox *x = make("short", {10, 10, 60, 20});
    t_textfield *f = field(x);
    object_attr_setchar(&f->ob, gensym("editwhenunlocked"), 1);
    const std::string many = "many words of text to make this box grow taller than one line";
    struct Row {
        const char *why;
        char ready;
        uint8_t deferred;
    } rows[] = {{"not ready", 0, 0}, {"deferred", 1, JBOX_STATE_DEFERRED}};
    // Taken once before the loop: neither row may alter the height, so both compare with the same
    // number.
    const double height = rect(x).height;
    for (const Row &r : rows) {
        f->ready = r.ready;
        // Clears the bit and then sets what the row asks for, leaving the box's other state bits
        // alone.
        x->b.b_boxstate = uint8_t((x->b.b_boxstate & ~JBOX_STATE_DEFERRED) | r.deferred);
        log.clear();
        const qlong before = x->textchanged;
        // The reason is added to make each row's text different. Setting an equal text does
        // nothing, so the second row would otherwise pass without testing anything.
        textfield_settext(f, (many + r.why).c_str());
        EXPECT_EQ(rect(x).height, height) << r.why;
        EXPECT_EQ(x->textchanged, before) << r.why;
        EXPECT_EQ(told("textchanged"), 0u) << r.why;
    }
    f->ready = 1;
    x->b.b_boxstate &= uint8_t(~JBOX_STATE_DEFERRED);
    // This text lacks the suffix and so differs from the last one. With the field ready and layout
    // no longer waiting, the resize and the message happen at once.
    textfield_settext(f, many.c_str());
    EXPECT_EQ(rect(x).width, 60); // never narrower, not wider while not editing
    EXPECT_GT(rect(x).height, height);
    EXPECT_EQ(told("textchanged"), 1u);
}

TEST_F(TextFieldTest, TypingWidensTheBoxUpToTheVisibleEdgeOnlyWithBothSwitches) {
    const std::string line = "a line of typed text that is quite long indeed, longer than the view";
    struct Row {
        const char *why;
        char preference, flag, editing;
        bool widens;
    } rows[] = {
        {"both switches while editing", 1, 1, 1, true},
        {"preference off", 0, 1, 1, false},
        {"field flag off", 1, 0, 1, false},
        {"not editing", 1, 1, 0, false},
    };
    // The preference must exist before its value is read and saved in the next line.
    define_autofixwidth();
    // The preference is shared by the whole process, so its value is put back at the end for other
    // tests.
    const char saved = preferences_getchar("autofixwidth");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        TextBox *x = make("", {50, 10, 60, 20});
        t_textfield *f = field(x);
        object_attr_setchar(&f->ob, gensym("editwhenunlocked"), 1);
        textfield_set_autofixwidth(&f->ob, r.flag);
        preferences_setchar("autofixwidth", r.preference);
        // Set before the text, because the visible edge limits the widening that settext does.
        view->visible = {0, 0, 300, 300};
        // Giving a view starts editing and null ends it; isediting follows from that call.
        textfield_seteditview(f, r.editing ? &view->v.ob : nullptr);
        EXPECT_EQ(f->isediting, r.editing);
        textfield_settext(f, line.c_str());
        if (r.widens) { // up to 5 short of the visible edge
            EXPECT_GT(rect(x).width, 200);
            // The visible edge is at 300, the box starts at 50 and 5 stay free, so the width may
            // reach 245.
            EXPECT_LE(rect(x).width, 300 - 50 - 5);
        } else {
            EXPECT_EQ(rect(x).width, 60);
        }
        // The line is longer than the widest box allowed, so it wraps in each row and the height
        // must grow past its first 20 even where the width does too.
        EXPECT_GT(rect(x).height, 21);
        // Shorter text never narrows it.
        const double wide = rect(x).width;
        textfield_settext(f, "x");
        EXPECT_EQ(rect(x).width, wide);
        // Removes this row's box at once, so the next row starts with its own at the same place.
        object_free(x);
    }
    // Typed in a presentation view only the presentation rectangle widens;
    // the patching one follows the text's height alone.
    preferences_setchar("autofixwidth", 1);
    TextBox *x = make("", {50, 10, 60, 20});
    t_textfield *f = field(x);
    object_attr_setchar(&f->ob, gensym("editwhenunlocked"), 1);
    textfield_set_autofixwidth(&f->ob, 1);
    // The box must take part in presentation and the view must be in that mode; the width then
    // goes to the presentation rectangle.
    jbox_setpresentation(&x->b, 1);
    view->presentation = 1;
    textfield_seteditview(f, &view->v.ob);
    textfield_settext(f, line.c_str());
    EXPECT_GT(rect(x, "presentation_rect").width, 200);
    EXPECT_EQ(rect(x).width, 60);
    EXPECT_GT(rect(x).height, 21);
    view->presentation = 0;
    preferences_setchar("autofixwidth", saved);
}

TEST_F(TextFieldTest, AttributeChangesReachThePatcherOnceReady) {
    TextBox *x = make("text");
    t_textfield *f = field(x);
    // told says whether the linked view hears of the change, and drops_cache whether the stored
    // measurement goes. Attributes that alter the layout, such as the margins or wrapping, are the
    // ones that drop it.
    struct Row {
        const char *name;
        bool told, drops_cache;
    } rows[] = {
        {"textcolor", true, false},   {"noactivate", true, false}, {"readonly", true, false},
        {"autoscroll", true, false},  {"wantsreturn", true, false}, {"wantstab", true, false},
        {"underline", true, false},   {"editonclick", true, false}, {"textmargins", true, true},
        {"wordwrap", true, true},     {"useellipsis", true, true}, {"justification", true, true},
        {"emptytext", false, false},  {"autofixwidth", false, false},
    };
    for (const Row &r : rows) {
        // Refills the cache, since a row that drops it would leave nothing for the next row to
        // show.
        measure(f, 100);
        log.clear();
        // The colour and the margins take four numbers, the empty text a symbol and the rest a
        // single char, so each needs its own way of setting.
        if (std::strcmp(r.name, "textcolor") == 0 || std::strcmp(r.name, "textmargins") == 0)
            object_attr_setparse(&f->ob, gensym(r.name), "1 1 1 1");
        else if (std::strcmp(r.name, "emptytext") == 0)
            object_attr_setsym(&f->ob, gensym(r.name), gensym("empty"));
        else
            object_attr_setchar(&f->ob, gensym(r.name), 1);
        // Some attributes, such as "wordwrap" and "wantsreturn", already hold 1, so the notice
        // comes from the setting itself and not from a difference in value.
        EXPECT_EQ(told(std::string("boxnotify ") + r.name), r.told ? 1u : 0u) << r.name;
        EXPECT_EQ(f->cachedfont == nullptr, r.drops_cache) << r.name;
    }
    // Before readiness only the cache goes.
    f->ready = 0;
    measure(f, 100);
    log.clear();
    object_attr_setchar(&f->ob, gensym("readonly"), 0);
    // In the table above "readonly" keeps the measurement. Before readiness the same attribute
    // drops it, and nothing is logged.
    EXPECT_EQ(f->cachedfont, nullptr);
    EXPECT_TRUE(log.empty());
    // A field whose owner is in no patcher says so.
    auto *orphan = static_cast<TextBox *>(object_alloc(textbox_class()));
    t_textfield *g = new_field(ob(orphan));
    ASSERT_NE(g, nullptr);
    // The field has to be made ready by hand, since before readiness a change would not get as far
    // as looking for a patcher.
    object_attr_setlong(&g->ob, gensym("ready"), 1);
    PostCapture posts;
    object_attr_setchar(&g->ob, gensym("readonly"), 1);
    EXPECT_TRUE(posts.contains("textfield_notify: no patcher."));
    // The field goes first because it still points to its owner.
    object_free(g);
    object_free(orphan);
}

TEST_F(TextFieldTest, ALoadedLineCountIsReachedByWideningInStepsOfTwo) {
    const char *text = "one two three four five six seven eight nine ten eleven twelve";
    // The narrowest whole width at which the text lays out in 4 lines.
    TextBox *probe = make(text, {10, 10, 80, 20});
    t_textfield *f = field(probe);
    // Tries whole widths upward from 40 and stops at the first one that gives exactly 4 lines.
    // Reaching 400 means there was none, and the assertion ends the test.
    double four = 40;
    while (four < 400 && measure(f, four, 20).lines != 4)
        four += 1;
    ASSERT_LT(four, 400);
    object_free(probe);

    // The saved count of 2 contradicts a width at which the text takes 4 lines, so the new box
    // must widen until both agree.
    TextBox *x = make(text, {10, 10, four, 20}, 2);
    const qrect r = rect(x);
    const Measure now = measure(field(x), r.width, r.height);
    EXPECT_EQ(now.lines, 2);
    EXPECT_GT(r.width, four);
    EXPECT_EQ(std::fmod(r.width - four, 2.0), 0.0); // reached in steps of 2
    // One step narrower gives more than 2 and at most 3 lines, so the search stopped at the first
    // width that was enough and did not overshoot.
    EXPECT_LE(measure(field(x), r.width - 2, r.height).lines, 3);
    EXPECT_GT(measure(field(x), r.width - 2, r.height).lines, 2);
    EXPECT_DOUBLE_EQ(r.height, now.height);

    // A text that two lines cannot hold at 4,800 (and that has few enough
    // lines to be searched at all) keeps its width.
    std::string endless = "word";
    ASSERT_EQ(textfield_settext(field(x), endless.c_str()), QERR_NONE);
    // Adds 25 words at a time until the text needs 3 lines even at 4,802, one step of 2 beyond the
    // limit. No width the search may try can then give 2 lines.
    while (measure(field(x), 4800 + 2, 20).lines < 3) {
        for (int i = 0; i < 25; i++)
            endless += " word";
        ASSERT_EQ(textfield_settext(field(x), endless.c_str()), QERR_NONE);
    }
    // Makes sure the unchanged width below comes from a search that failed, and not from a text
    // with too many lines to be searched.
    ASSERT_LE(measure(field(x), 400, 20).lines, 30);
    TextBox *y = make(endless.c_str(), {10, 10, 400, 20}, 2);
    EXPECT_EQ(rect(y).width, 400);
    // Only the width is kept; the height still follows the wrapped text.
    EXPECT_GT(rect(y).height, 20);
}

TEST_F(TextFieldTest, FittingARectangleStaysBetweenItsLeastAndMostWidths) {
    TextBox *x = make("", {10, 10, 100, 20});
    t_textfield *f = field(x);
    textfield_settext(f, "fits");
    // Measured with 1000 on offer, so this is the width of the unwrapped text with its margins.
    const double natural = measure(f, 1000).width;
    struct Row {
        const char *why;
        double least, most, expect;
    } rows[] = {
        {"its own width", 10, 1000, natural},
        {"raised to the least", natural + 20, 1000, natural + 20},
    };
    for (const Row &r : rows) {
        // The result is the natural width held between the two bounds: the second row's least is
        // 20 above it and therefore wins.
        ASSERT_EQ(textfield_sizeboxtofittext(f, gensym("patching_rect"), r.least, r.most),
                  QERR_NONE);
        EXPECT_EQ(rect(x).width, r.expect) << r.why;
    }
    // Below its natural width the text wraps to what the most allows.
    textfield_settext(f, "fits fits fits fits");
    // The most allowed, 60, is less than the four words need, so the missing width turns into
    // height.
    ASSERT_EQ(textfield_sizeboxtofittext(f, gensym("patching_rect"), 10, 60), QERR_NONE);
    EXPECT_LE(rect(x).width, 60);
    EXPECT_GT(rect(x).height, 21);
    // An empty text keeps the width it has.
    const double kept = rect(x).width;
    textfield_settext(f, "");
    textfield_sizeboxtofittext(f, gensym("patching_rect"), 10, 1000);
    EXPECT_EQ(rect(x).width, kept);
    // Only the rectangle's name differs from the calls that succeeded, so the error must come from
    // "rect".
    EXPECT_NE(textfield_sizeboxtofittext(f, gensym("rect"), 10, 1000), QERR_NONE);
    // The visible edge of a view, less the box's left edge and 5.
    view->visible = {20, 0, 200, 100};
    // The visible area starts at 20 and is 200 wide, so its edge is at 220; less the box's 10 and
    // the spare 5 that makes 205.
    EXPECT_EQ(textfield_onscreenwidthlimit(ob(x), &view->v.ob), 220 - 10 - 5);
    EXPECT_EQ(textfield_onscreenwidthlimit(ob(x), p), TEXTFIELD_NOLIMIT); // tells nothing
}

TEST_F(TextFieldTest, TheTextGoesIntoTheBoxDictionary) {
    TextBox *x = make("saved text");
    dictionary *d = dictionary_new();
    object_method(x->b.b_textfield, gensym("appendtodictionary"), d);
    const char *text = nullptr;
    // The string is compared before the dictionary is freed, because the pointer may lead into it.
    ASSERT_EQ(dictionary_getstring(d, gensym("text"), &text), QERR_NONE);
    EXPECT_STREQ(text, "saved text");
    object_free(d);
    textfield_appendtodictionary(field(x), nullptr); // nothing, no fault
}

} // namespace

namespace {

using namespace qor::test;

// The context a view paints with, during the test's paint.
t_jgraphics *g_painting = nullptr;
// Stands in for the hook that finds a view's context and ignores which view asks. Outside paint()
// it answers null.
t_jgraphics *painting_context(object *) { return g_painting; }

// Puts painting_context behind the hook for the length of one test, so that textfield_paint draws
// on a surface the test can read. The hook is shared by the whole process, so the old one is saved
// and put back, before the base class takes the view and the patcher down.
class TextFieldPaint : public TextFieldTest {
protected:
    void SetUp() override {
        TextFieldTest::SetUp();
        saved_ = qor::boxes_hooks().view_jgraphics;
        qor::boxes_hooks().view_jgraphics = painting_context;
    }
    void TearDown() override {
        qor::boxes_hooks().view_jgraphics = saved_;
        TextFieldTest::TearDown();
    }
    // Paints the field into a fresh transparent surface; the darkest
    // (most covered) pixel inside the rectangle.
    jrgba paint(t_textfield *f, object *into, const qrect &where) {
        // A new surface for each call keeps the pixels of an earlier paint out of the result.
        // Rectangles passed in should lie within its 200 by 60.
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 200, 60);
        g_painting = jgraphics_create(s);
        textfield_paint(f, into);
        jgraphics_destroy(g_painting);
        // The context has just been destroyed, so the pointer is cleared before the hook could
        // hand it out again.
        g_painting = nullptr;
        // Starts fully transparent, so an alpha of 0 in the result means that no pixel in the
        // rectangle was covered.
        jrgba most{0, 0, 0, 0};
        for (int y = int(where.y); y < int(where.y + where.height); y++)
            for (int x = int(where.x); x < int(where.x + where.width); x++) {
                jrgba c{};
                jgraphics_image_surface_get_pixel(s, x, y, &c);
                if (c.alpha > most.alpha)
                    most = c;
            }
        jgraphics_surface_destroy(s);
        return most;
    }
    // Where the layout puts the first character.
    static qrect first_char(t_textfield *f, object *view) {
        // If no layout can be made the rectangle stays empty, which the callers catch by asserting
        // a width above 0. A layout that was made belongs to this function and is destroyed here.
        t_jtextlayout *l = nullptr;
        qrect r{};
        if (textfield_newtextlayout(f, view, &l) == QERR_NONE) {
            jtextlayout_getcharbox(l, 0, &r);
            jtextlayout_destroy(l);
        }
        return r;
    }

private:
    t_jgraphics *(*saved_)(object *) = nullptr;
};

TEST_F(TextFieldPaint, TheTextIsPaintedInTheOwnersColourExceptWhereItIsEdited) {
    TextBox *x = make("Wm", {0, 0, 120, 30});
    t_textfield *f = field(x);
    jrgba red{1, 0, 0, 1};
    textfield_set_textcolor(&f->ob, &red);
    // The place to look at comes from the layout itself, so the test does not depend on the font's
    // size or its margins.
    const qrect at = first_char(f, &view->v.ob);
    ASSERT_GT(at.width, 0);
    const jrgba painted = paint(f, &view->v.ob, at);
    EXPECT_GT(painted.alpha, 0.5);
    // Glyph edges are blended, so the most covered pixel is judged by thresholds and not by exact
    // values.
    EXPECT_GT(painted.red, 0.8);
    EXPECT_LT(painted.green, 0.2);
    // Right of the text nothing.
    EXPECT_EQ(paint(f, &view->v.ob, {100, 0, 100, 60}).alpha, 0);
    // The view editing the text paints none; another view does.
    textfield_seteditview(f, &view->v.ob);
    EXPECT_EQ(paint(f, &view->v.ob, {0, 0, 200, 60}).alpha, 0);
    // p is simply an object other than the editing view, which is all this check needs.
    EXPECT_GT(paint(f, p, at).alpha, 0.5);
    textfield_seteditview(f, nullptr);
    // No drawing context: nothing, no fault.
    qor::boxes_hooks().view_jgraphics = nullptr;
    // The hook itself is null here, not just its answer. TearDown puts the saved one back.
    textfield_paint(f, &view->v.ob);
}

TEST_F(TextFieldPaint, AnEmptyFieldShowsItsEmptyText) {
    TextBox *x = make("", {0, 0, 120, 30});
    t_textfield *f = field(x);
    EXPECT_EQ(paint(f, &view->v.ob, {0, 0, 200, 60}).alpha, 0); // the empty text is empty
    textfield_set_emptytext(&f->ob, gensym("type here"));
    // Asked for after the empty text is set, because the layout has no character to place before
    // that.
    const qrect at = first_char(f, &view->v.ob);
    ASSERT_GT(at.width, 0);
    EXPECT_GT(paint(f, &view->v.ob, at).alpha, 0);
}

TEST_F(TextFieldPaint, TheLayoutFillsTheBoxLessItsMarginsOnOneLineWhenAsked) {
    const char *text = "several words that wrap inside a narrow box";
    TextBox *x = make(text, {0, 0, 80, 20});
    t_textfield *f = field(x);
    struct Row {
        const char *why;
        char wordwrap, useellipsis;
        bool one_line;
    } rows[] = {{"wrapped", 1, 0, false}, {"no wrap", 0, 0, true}, {"ellipsis", 1, 1, true}};
    // The members are written directly, without a notice. That is enough because each row asks for
    // a new layout, which reads them afresh. In the last row wrapping is on as well, yet the
    // ellipsis keeps the text on one line.
    for (const Row &r : rows) {
        f->wordwrap = r.wordwrap;
        f->useellipsis = r.useellipsis;
        t_jtextlayout *l = nullptr;
        ASSERT_EQ(textfield_newtextlayout(f, &view->v.ob, &l), QERR_NONE);
        int lines = 0;
        jtextlayout_measuretext(l, 0, -1, 1, nullptr, nullptr, &lines);
        EXPECT_EQ(lines == 1, r.one_line) << r.why << " " << lines;
        jtextlayout_destroy(l);
    }
    EXPECT_EQ(textfield_newtextlayout(f, &view->v.ob, nullptr), QERR_GENERIC);
}

} // namespace
