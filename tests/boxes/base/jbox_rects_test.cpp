/*
** tests/boxes/base/jbox_rects_test.cpp
** A box's rectangles through the size rules, the presentation switch,
** fitting a text box to its text (with a text field whose layout is a
** formula: 7 units a character, wrapped at the width, 15 a line), font
** sizes and justification.
*/
#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"

#include "boxes/base/jbox_rects.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/systhread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test;

// The stand-in text field.
struct FakeField {
    object ob;
    jbox *owner; // when set, characters and lines scale with its font size
    char text[64];
    qlong chars;
    qlong useellipsis;
    qlong justification;
    qlong isediting;
    qlong textchanged;
};

void *fakefield_layout(FakeField *f, void *, double *w, double *h, qlong *lines, double *minw,
                       double *minh) {
    const double scale = f->owner ? f->owner->b_fontsize / 12 : 1;
    const double char_width = 7 * scale;
    const qlong per_line = std::max<qlong>(1, qlong(std::floor(*w / char_width)));
    const qlong n = std::max<qlong>(1, (f->chars + per_line - 1) / per_line);
    *w = double(std::min(f->chars, per_line)) * char_width;
    *h = double(n) * 15 * scale;
    if (lines)
        *lines = n;
    if (minw)
        *minw = 14; // two characters
    if (minh)
        *minh = 15;
    return nullptr;
}

void fakefield_textchanged(FakeField *f) { f->textchanged++; }

const char *fakefield_getptr(FakeField *f) { return f->chars ? "x" : ""; }

void *fakefield_settext(FakeField *f, const char *text) {
    std::snprintf(f->text, sizeof f->text, "%s", text);
    return nullptr;
}

qorclass *fakefield_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("boxes_rects_field", nullptr, nullptr, sizeof(FakeField),
                                nullptr, 0);
        class_addmethod(k, M(fakefield_layout), "getlayoutinfo", ATOM_CANT, 0);
        class_addmethod(k, M(fakefield_textchanged), "textchanged", 0);
        class_addmethod(k, M(fakefield_getptr), "getptr", 0);
        class_addmethod(k, M(fakefield_settext), "settext", ATOM_CANT, 0);
        for (const char *name : {"useellipsis", "justification", "isediting"}) {
            const size_t at = std::strcmp(name, "useellipsis") == 0     ? offsetof(FakeField, useellipsis)
                              : std::strcmp(name, "justification") == 0 ? offsetof(FakeField, justification)
                                                                         : offsetof(FakeField, isediting);
            class_addattr(k, attr_offset_new(gensym(name), gensym("long"), 0, nullptr, nullptr,
                                             qlong(at)));
        }
        return k;
    }();
    return c;
}

struct RectBox {
    jbox b;
    FakeField *field;
    std::vector<std::string> *said;
};

// The box owns its text field and frees it.
void rectbox_free(RectBox *x) { jbox_free(&x->b); }

qorclass *make_rectbox_class(const char *name) {
    qorclass *k = class_new(name, nullptr, M(rectbox_free), sizeof(RectBox), nullptr, 0);
    jbox_initclass(k, JBOX_TEXTFIELD);
    return k;
}

qorclass *rectbox_class() {
    static qorclass *c = make_rectbox_class("boxes_rects_box");
    return c;
}

// Sizes between 10 x 10 and 300 x 40.
qorclass *limited_class() {
    static qorclass *c = [] {
        qorclass *k = make_rectbox_class("boxes_rects_limited");
        symbol *size = gensym("patching_size"), *float64 = gensym("float64");
        class_attr_addattr_parse(k, size, gensym("min"), float64, 0, "10 10");
        class_attr_addattr_parse(k, size, gensym("zod"), float64, 0, "300 40");
        return k;
    }();
    return c;
}

// Its prototype gives a patching size, no presentation size.
qorclass *prototyped_class(const char *name, const char *prototype) {
    qorclass *k = make_rectbox_class(name);
    class_extra_store(k, gensym("prototype"), &dictionary_fromtext(prototype)->d_ob);
    return k;
}

class BoxRects : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
        view(p, &log);
        jpatcher_addvisibleview(p, 1); // shown: boxes lay their text out at once
    }
    RectBox *box(qrect at, qlong chars = -1, qorclass *c = rectbox_class()) {
        auto *x = static_cast<RectBox *>(object_alloc(c));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        if (chars >= 0) {
            x->field = static_cast<FakeField *>(object_alloc(fakefield_class()));
            x->field->chars = chars;
            x->field->justification = 0xF0 | 1;
            x->b.b_textfield = &x->field->ob;
        }
        jbox_setrect(&x->b, gensym("patching_rect"), at.x, at.y, at.width, at.height);
        x->b.b_boxstate |= JBOX_STATE_READY;
        return x;
    }
    qrect rect(RectBox *x, const char *which = "patching_rect") {
        qrect r{};
        jbox_getrect(&x->b.b_ob, gensym(which), &r);
        return r;
    }
    size_t told(const char *what) {
        return size_t(std::count_if(log.begin(), log.end(), [&](const std::string &s) {
            return s.find(what) != std::string::npos;
        }));
    }
    object *p = nullptr;
    std::vector<std::string> log;
};

object *ob(RectBox *x) { return &x->b.b_ob; }

TEST_F(BoxRects, TheSetterAppliesTheSizeRulesAndTellsOnlyChanges) {
    RectBox *x = box({10, 10, 50, 20});
    symbol *patching = gensym("patching_rect");
    // Unchanged: nobody is told.
    log.clear();
    jbox_setrect(&x->b, patching, 10, 10, 50, 20);
    EXPECT_EQ(told("patching_rect"), 0u);
    jbox_setrect(&x->b, patching, 12, 10, 50, 20);
    EXPECT_EQ(told("patching_rect"), 1u);
    // The patching size's "min" and "zod" bound both dimensions.
    x = box({10, 10, 50, 20}, -1, limited_class());
    struct Row {
        double w, h, ew, eh;
    };
    for (const Row &r : {Row{4, 4, 10, 10}, Row{500, 500, 300, 40}, Row{60, 30, 60, 30}}) {
        jbox_setrect(&x->b, patching, 0, 0, r.w, r.h);
        EXPECT_DOUBLE_EQ(rect(x).width, r.ew) << r.w;
        EXPECT_DOUBLE_EQ(rect(x).height, r.eh) << r.h;
    }
    // A pure move of a ready box skips the rules; validation runs them.
    x->b.b_patching_rect[2] = 4;
    jbox_setrect(&x->b, patching, 5, 5, 4, 30);
    EXPECT_DOUBLE_EQ(rect(x).width, 4);
    jbox_validaterects(&x->b);
    EXPECT_DOUBLE_EQ(rect(x).width, 10);
    // While layout waits for a view everything is taken as given.
    x->b.b_boxstate |= JBOX_STATE_DEFERRED;
    jbox_setrect(&x->b, patching, 0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(rect(x).width, 1);
    // Other names select nothing.
    jbox_setrect(&x->b, gensym("rect"), 0, 0, 99, 99);
    EXPECT_DOUBLE_EQ(rect(x).width, 1);
    qrect r{};
    EXPECT_NE(jbox_getrect(ob(x), gensym("rect"), &r), QERR_NONE);
}

TEST_F(BoxRects, PresentationStartsFromThePatchingRectangleAndEndsAtZero) {
    RectBox *x = box({10, 20, 50, 30});
    log.clear();
    jbox_setpresentation(&x->b, 1);
    EXPECT_EQ(told("presentation"), 2u); // the rectangle, then the switch
    qrect r = rect(x, "presentation_rect");
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}),
              std::vector<double>({10, 20, 50, 30}));
    log.clear();
    jbox_setpresentation(&x->b, 1); // unchanged: only stored
    EXPECT_TRUE(log.empty());
    jbox_setpresentation(&x->b, 0);
    r = rect(x, "presentation_rect");
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}),
              std::vector<double>({0, 0, 0, 0}));
    // The attribute goes the same way.
    object_attr_setlong(ob(x), gensym("presentation"), 1);
    EXPECT_DOUBLE_EQ(rect(x, "presentation_rect").width, 50);
}

TEST_F(BoxRects, QueriesAndTheRectangleAMessageNames) {
    RectBox *x = box({10, 10, 20, 20});
    symbol *patching = gensym("patching_rect");
    const qpt inside = {10, 29.9}, edge = {30, 10};
    EXPECT_TRUE(jbox_intersectspt(ob(x), patching, &inside));
    EXPECT_FALSE(jbox_intersectspt(ob(x), patching, &edge));
    const qrect overlap = {29, 29, 5, 5}, apart = {30, 0, 5, 5};
    EXPECT_TRUE(jbox_intersectsrect(ob(x), patching, &overlap));
    EXPECT_FALSE(jbox_intersectsrect(ob(x), patching, &apart));
    atom a;
    object *view = nullptr;
    atom_setsym(&a, gensym("presentation_rect"));
    EXPECT_EQ(jbox_whichviewrect(1, &a, &view), gensym("presentation_rect"));
    atom_setlong(&a, 3);
    EXPECT_EQ(jbox_whichviewrect(1, &a, &view), patching);
    EXPECT_EQ(jbox_whichviewrect(0, nullptr, &view), patching);
    EXPECT_EQ(view, nullptr);
}

TEST_F(BoxRects, ATextBoxIsAtLeastItsMinimumWidthAndAsHighAsItsText) {
    // 20 characters: at 70 wide, 2 lines of 10.
    RectBox *x = box({0, 0, 70, 5}, 20);
    EXPECT_DOUBLE_EQ(rect(x).width, 70);
    EXPECT_DOUBLE_EQ(rect(x).height, 30);
    // Past the box base's least size 10 x 10, the text's minimum width.
    jbox_setrect(&x->b, gensym("patching_rect"), 0, 0, 3, 100);
    EXPECT_DOUBLE_EQ(rect(x).width, 14);
    EXPECT_DOUBLE_EQ(rect(x).height, 150); // two characters a line
    x->b.b_growboth = 1; // keeps what it is given, within the least size
    jbox_setrect(&x->b, gensym("patching_rect"), 0, 0, 70, 5);
    EXPECT_DOUBLE_EQ(rect(x).height, 10);
}

TEST_F(BoxRects, RelineFitsTheWantedLineCount) {
    struct Row {
        qlong chars;
        double width;
        qlong wanted;
        double ew, eh;
    };
    const Row rows[] = {
        // 40 characters at 70: 4 lines; 2 wanted: widened by 2 until 20 a line.
        {40, 70, 2, 140, 30},
        // Narrowed: 3 lines at 210 from 60 characters, 6 wanted: 10 a line.
        {60, 210, 6, 82, 90}, // 11 a line
        // No count: 3 lines at 70 with a single line of 175 < 1.2 x 70 + 100,
        // then as high as one line.
        {25, 70, 0, 175, 15},
        // No count and a single line too wide: it only grows to fit.
        {60, 70, 0, 70, 90},
        // The count asked is already there.
        {20, 70, 2, 70, 30},
        // One line would need 5600, beyond 4800: the width stays.
        {800, 200, 1, 200, 15 * 29},
        // More than 30 lines: it only grows.
        {2000, 70, 1, 70, 15 * 200},
    };
    for (const Row &r : rows) {
        RectBox *x = box({0, 0, r.width, 15}, r.chars);
        log.clear();
        jbox_reline(&x->b, gensym("patching_rect"), r.wanted);
        EXPECT_DOUBLE_EQ(rect(x).width, r.ew) << r.chars << " / " << r.wanted;
        EXPECT_DOUBLE_EQ(rect(x).height, r.eh) << r.chars << " / " << r.wanted;
        if (r.wanted && r.ew != r.width) {
            EXPECT_EQ(told("textchanged"), 1u) << r.chars;
        }
    }
    // A text cut with an ellipsis is left as it is.
    RectBox *x = box({0, 0, 70, 15}, 40);
    x->field->useellipsis = 1;
    jbox_reline(&x->b, gensym("patching_rect"), 2);
    EXPECT_DOUBLE_EQ(rect(x).width, 70);
}

TEST_F(BoxRects, FixingTheWidthStaysBetweenTheIoletsAndSixHundred) {
    // 10 characters need 70; 200 need 1400, cut at 600.
    struct Row {
        qlong chars;
        double ew, eh;
    };
    // Empty text keeps its width.
    for (const Row &r : {Row{10, 70, 15}, Row{200, 595, 15 * 3}, Row{0, 300, 15}}) {
        RectBox *x = box({0, 0, 300, 15}, r.chars);
        jbox_bfixwidth(&x->b, nullptr, 0, nullptr);
        EXPECT_DOUBLE_EQ(rect(x).width, r.ew) << r.chars;
        EXPECT_DOUBLE_EQ(rect(x).height, r.eh) << r.chars;
    }
    // A presentation rectangle of a box not in presentation is left alone.
    RectBox *x = box({0, 0, 300, 15}, 10);
    atom a;
    atom_setsym(&a, gensym("presentation_rect"));
    jbox_bfixwidth(&x->b, nullptr, 1, &a);
    EXPECT_DOUBLE_EQ(rect(x, "presentation_rect").width, 0);
}

TEST_F(BoxRects, JustificationAndFontSizes) {
    RectBox *x = box({0, 0, 70, 15}, 5);
    struct Row {
        char value;
        char field;
        qlong bits;
    };
    for (const Row &r : {Row{2, 2, 0xF2}, Row{1, 1, 0xF4}, Row{0, 0, 0xF1}, Row{7, 0, 0xF1}}) {
        jbox_settextjustification(&x->b, r.value);
        EXPECT_EQ(x->b.b_textjustification, r.field) << int(r.value);
        EXPECT_EQ(x->field->justification, r.bits) << int(r.value);
    }
    EXPECT_EQ(x->field->textchanged, 0);
    x->field->isediting = 1;
    jbox_settextjustification(&x->b, 1);
    EXPECT_EQ(x->field->textchanged, 1);
    jbox_setfontsize(&x->b, 2);
    EXPECT_DOUBLE_EQ(x->b.b_fontsize, 4);
    jbox_setfontsize(&x->b, 13);
    EXPECT_DOUBLE_EQ(x->b.b_fontsize, 13);
}

TEST_F(BoxRects, AFontChangeKeepsTheLinesAndTheShareOfTheWidth) {
    // 20 characters, 140 wide at 12 points, in a box 200 wide: 70 percent.
    RectBox *x = box({0, 0, 200, 15}, 20);
    x->b.b_fontsize = 12;
    x->field->owner = &x->b;
    jbox_setfontsize(&x->b, 24);
    // At 24 points one line is 280 wide, 70 percent of 400.
    EXPECT_DOUBLE_EQ(x->b.b_fontsize, 24);
    EXPECT_DOUBLE_EQ(rect(x).width, 400);
    EXPECT_DOUBLE_EQ(rect(x).height, 30);
    void *left = nullptr;
    object_obex_lookup(ob(x), gensym("boxtextmeasurements"), &left);
    EXPECT_EQ(left, nullptr) << "the measurements go once used";
    // Scaling the box scales the font with its height, keeping one line.
    const qrect taller = {0, 0, 400, 60};
    jbox_setrect_scalefontsize(ob(x), gensym("patching_rect"), &taller);
    EXPECT_DOUBLE_EQ(x->b.b_fontsize, 48);
    EXPECT_DOUBLE_EQ(rect(x).width, 560);
    EXPECT_DOUBLE_EQ(rect(x).height, 60);
}

TEST_F(BoxRects, DefaultSizesComeFromTheClassPrototype) {
    static qorclass *both = prototyped_class(
        "boxes_rects_proto", "@patching_rect 0 0 44 22 @presentation_rect 0 0 0 0 @rect 0 0 55 33");
    static qorclass *old = prototyped_class("boxes_rects_oldproto", "@rect 0 0 55 33");
    static qorclass *none = make_rectbox_class("boxes_rects_noproto");
    RectBox *x = box({5, 5, 100, 100}, -1, both);
    jbox_set_to_defaultsize(&x->b, 0, nullptr);
    EXPECT_EQ(std::vector<double>({rect(x).x, rect(x).width, rect(x).height}),
              std::vector<double>({5, 44, 22}));
    // A presentation request falls back to the patching size.
    jbox_setpresentation(&x->b, 1);
    jbox_setrect(&x->b, gensym("presentation_rect"), 1, 1, 100, 100);
    atom a;
    atom_setsym(&a, gensym("presentation_rect"));
    jbox_set_to_defaultsize(&x->b, 1, &a);
    EXPECT_DOUBLE_EQ(rect(x, "presentation_rect").width, 44);
    RectBox *y = box({5, 5, 100, 100}, -1, old);
    jbox_set_to_defaultsize(&y->b, 0, nullptr);
    EXPECT_DOUBLE_EQ(rect(y).width, 55);
    RectBox *z = box({5, 5, 100, 100}, -1, none);
    jbox_set_to_defaultsize(&z->b, 0, nullptr);
    EXPECT_DOUBLE_EQ(rect(z).width, 100);
}

TEST_F(BoxRects, LegacyFontMessageAndTheTextFromTheBuffer) {
    RectBox *x = box({0, 0, 70, 15}, 5);
    symbol *name = x->b.b_fontname;
    jbox_bfont(&x->b, 3, 18);
    EXPECT_DOUBLE_EQ(x->b.b_fontsize, 18);
    EXPECT_EQ(x->b.b_fontname, name) << "no legacy font table: the name stays";
    jbox_bfont(&x->b, 3, 0);
    EXPECT_DOUBLE_EQ(x->b.b_fontsize, 18);

    atom words[2];
    atom_setsym(words, gensym("hello"));
    atom_setlong(words + 1, 3);
    x->b.b_boxatoms = atombuf_new(2, words);
    jbox_updatetextfield(&x->b);
    EXPECT_STREQ(x->field->text, "hello 3");
    jbox_updatetextfield_safe(&x->b, 1); // inside the scheduler's region
    EXPECT_STREQ(x->field->text, "hello 3");

    // A thread replaces the buffer under the mutex while the text is read.
    systhread_mutex mutex = nullptr;
    ASSERT_EQ(systhread_mutex_new(&mutex, 0), QERR_NONE);
    std::thread writer([&] {
        for (qlong i = 0; i < 300; i++) {
            atom n;
            atom_setlong(&n, i);
            atombuf *fresh = atombuf_new(1, &n);
            systhread_mutex_lock(mutex);
            atombuf *old = x->b.b_boxatoms;
            x->b.b_boxatoms = fresh;
            systhread_mutex_unlock(mutex);
            atombuf_free(old);
        }
    });
    for (int i = 0; i < 300; i++)
        jbox_updatetextfield_lockmutex(&x->b, mutex);
    writer.join();
    jbox_updatetextfield_lockmutex(&x->b, mutex);
    EXPECT_STREQ(x->field->text, "299");
    systhread_mutex_free(mutex);
}

} // namespace
