/*
** tests/boxes/base/jbox_hittest_test.cpp
** Which part of a box a point hits in views of every mode: inlets and
** outlets only while editing the patching view, the hot margins and
** their zoom, patch-line priority, the margin around selected and
** autolocked boxes, a box's own hit test in interaction mode, rounded
** corners; and the draw parameters from the patcher's box look.
*/
#include "boxes/base/box_view_fixture.h"

#include "qor/preferences.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

// A box that takes clicks, and one that decides them itself: hit left of
// x = 10 only.
void *clicker_mousedown(TestBox *, object *, double, double, qlong) { return nullptr; }
// x is measured from the box's left edge. For a box at 100, the point 105 arrives as 5 and hits,
// and 120 arrives as 20 and misses.
qlong picky_hittest(TestBox *, object *, double x, double) { return x < 10; }

// Any stem other than "clicker" gets the hit test. Each call makes a new class, so the tests keep
// the result in a static.
qorclass *box_class(const char *stem) {
    std::string name = unique_name("hittest_", stem);
    qorclass *k = class_new(name.c_str(), nullptr, M(testbox_free), sizeof(TestBox), nullptr, 0);
    if (std::string(stem) == "clicker")
        class_addmethod(k, M(clicker_mousedown), "mousedown", ATOM_CANT, 0);
    else
        class_addmethod(k, M(picky_hittest), "hittest", ATOM_CANT, 0);
    jbox_initclass(k, 0);
    return k;
}

class HitTest : public BoxTest {
protected:
    // The rectangle is set only after jbox_new has initialised the record.
    jbox *make(qorclass *c, double x, double y, double w, double h) {
        auto *t = static_cast<TestBox *>(object_alloc(c));
        object_obex_store(t, gensym("#P"), p);
        jbox_new(&t->b, 0, 0, nullptr);
        object_attr_set_xywh(&t->b.b_ob, gensym("patching_rect"), x, y, w, h);
        return &t->b;
    }
    static qlong hit(jbox *b, BoxView *v, double x, double y, qlong *index = nullptr,
                     qlong flags = 0) {
        // Both start at -1, so an output that was never written does not pass for a valid code or
        // index.
        qlong code = -1, k = -1;
        EXPECT_EQ(jbox_hittest(&b->b_ob, &v->ob, flags, &code, &k, x, y), QERR_NONE);
        if (index)
            *index = k;
        return code;
    }
    // The placement is relative to the box. Adding the box's corner gives patcher coordinates, the
    // ones hit() takes.
    static qrect place(jbox *b, qlong k, bool outlet) {
        qrect r{};
        EXPECT_EQ(jbox_ioplacement(&b->b_ob, nullptr, k, &r, nullptr, outlet), QERR_NONE);
        r.x += b->b_patching_rect[0];
        r.y += b->b_patching_rect[1];
        return r;
    }
};

// The box spans x 100 to 160, and the height 115 is its middle, so only the distance from the left
// edge counts. A selected box reaches 3 units out, an autolocked view 6.
TEST_F(HitTest, AroundTheBoxTheMarginFollowsSelectionAndAutolock) {
    jbox *b = at(100, 100, 60, 30);
    BoxView *v = boxview();
    struct Case {
        const char *what;
        bool selected, autolock;
        double x;
        qlong code;
    } cases[] = {
        {"2 left, unselected", false, false, 98, 0},
        {"2 left, selected", true, false, 98, 7},
        {"3 left, selected", true, false, 97, 7},
        {"4 left, selected", true, false, 96, 0},
        {"6 left, autolock", false, true, 94, 7},
        {"6.5 left, autolock", false, true, 93.5, 0},
    };
    for (const Case &c : cases) {
        // Cleared for each case, or a selection would carry over into the unselected ones.
        v->selected->clear();
        if (c.selected)
            v->selected->push_back(&b->b_ob);
        v->autolock = c.autolock;
        EXPECT_EQ(hit(b, v, c.x, 115), c.code) << c.what;
    }
    v->selected->push_back(&b->b_ob);
    // Autolock is still on from the last case and the box is selected. Either one would give 7
    // here, so the 0 shows that locking drops the margin.
    v->locked = 1;
    EXPECT_EQ(hit(b, v, 98, 115), 0) << "outside in interaction mode";
}

TEST_F(HitTest, InsideTheContentOrTheEditableItemByModeAndClicks) {
    jbox *plain = at(100, 100, 60, 30);
    static qorclass *clicker = box_class("clicker");
    jbox *active = make(clicker, 100, 200, 60, 30);
    BoxView *v = boxview();
    // Code 1 is the box's content and 7 the box as an item to edit. Under autolock it depends on
    // the box: only one with a "mousedown" method gets the click.
    struct Case {
        const char *what;
        char locked, interaction, autolock;
        jbox *b;
        qlong code;
    } cases[] = {
        {"unlocked", 0, 0, 0, plain, 7},
        {"locked", 1, 0, 0, plain, 1},
        {"unlocked interaction", 0, 1, 0, plain, 1},
        {"autolock, no mousedown: passive", 0, 0, 1, plain, 7},
        {"autolock, mousedown", 0, 0, 1, active, 1},
        {"unlocked, mousedown", 0, 0, 0, active, 7},
    };
    for (const Case &c : cases) {
        v->locked = c.locked;
        v->interaction = c.interaction;
        v->autolock = c.autolock;
        // Half of 60 by 30, so the point is the centre of whichever box is tested, far from inlets
        // and corners.
        EXPECT_EQ(hit(c.b, v, c.b->b_patching_rect[0] + 30, c.b->b_patching_rect[1] + 15), c.code)
            << c.what;
    }
    v->locked = 0;
    v->autolock = 1;
    // The same box and view mode gave 1 in the table, so the flag alone turns the answer to 7.
    active->b_ignoreclick = 1;
    EXPECT_EQ(hit(active, v, 130, 215), 7) << "a box that ignores clicks is passive";
}

TEST_F(HitTest, InletsAndOutletsOnlyWhileEditingThePatchingView) {
    jbox *b = at(100, 100, 60, 30, 2, 1);
    BoxView *v = boxview();
    const qrect in1 = place(b, 1, false), out0 = place(b, 0, true);
    // Centres are used so that the width of the hot margin plays no part here.
    const double inx = in1.x + in1.width / 2, iny = in1.y + in1.height / 2;
    const double outx = out0.x + out0.width / 2, outy = out0.y + out0.height / 2;
    qlong k = -1;
    EXPECT_EQ(hit(b, v, inx, iny, &k), 2);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(hit(b, v, outx, outy, &k), 3);
    EXPECT_EQ(k, 0);

    v->locked = 1;
    EXPECT_EQ(hit(b, v, inx, iny), 1) << "locked: the content";
    v->locked = 0;
    v->autolock = 1;
    static qorclass *clicker = box_class("clicker");
    jbox *active = make(clicker, 100, 200, 60, 30);
    inlet_append(&active->b_ob, nullptr, nullptr, nullptr);
    // The inlet was added after the box was created, so the box has to be set up again before the
    // inlet has a place.
    jbox_iosetup(&active->b_ob, &active->b_ob);
    const qrect a1 = place(active, 1, false);
    EXPECT_EQ(hit(active, v, a1.x + 1, a1.y + 1), 1) << "autolocked, unselected: no inlets";
    // Selecting the box brings its inlets back, though the view is still autolocked.
    v->selected->push_back(&active->b_ob);
    EXPECT_EQ(hit(active, v, a1.x + 1, a1.y + 1), 2) << "selected: inlets again";
    v->autolock = 0;

    object_attr_setchar(&b->b_ob, gensym("presentation"), 1);
    // The same rectangle as in the patching view, so the two points still lie on the box and only
    // the mode can change the answer.
    object_attr_set_xywh(&b->b_ob, gensym("presentation_rect"), 100, 100, 60, 30);
    v->presentation = 1;
    EXPECT_EQ(hit(b, v, inx, iny), 7) << "presentation: no inlets";
    EXPECT_EQ(hit(b, v, outx, outy), 7) << "presentation: no outlets";
}

TEST_F(HitTest, TheHotRectangleShrinksAboveAZoomOfOneAndAQuarter) {
    jbox *b = at(100, 100, 60, 30, 0, 1);
    BoxView *v = boxview();
    const qrect in = place(b, 1, false);
    // Points are tried just within and just beyond each margin. At zoom 1 that is 1.99 and 2.01 to
    // the right of the inlet, at zoom 2 it is 1.49 and 1.51.
    const double inside = 0.01;
    struct Case {
        // 1.25 itself still has the wide margins; only a larger zoom narrows them.
        double zoom, dx, dy; // widening on each side
    } cases[] = {{1, 2, 1.5}, {1.25, 2, 1.5}, {2, 1.5, 1}};
    for (const Case &c : cases) {
        v->zoom = c.zoom;
        const double cy = in.y + in.height / 2, cx = in.x + in.width / 2;
        EXPECT_EQ(hit(b, v, in.x + in.width + c.dx - inside, cy), 2) << c.zoom;
        EXPECT_NE(hit(b, v, in.x + in.width + c.dx + inside, cy), 2) << c.zoom;
        EXPECT_EQ(hit(b, v, cx, in.y + in.height + c.dy - inside), 2) << c.zoom;
        EXPECT_NE(hit(b, v, cx, in.y + in.height + c.dy + inside), 2) << c.zoom;
    }
}

TEST_F(HitTest, PatchLinePriorityCutsTheHotRectanglesAtTheEdges) {
    jbox *b = at(100, 100, 60, 30, 1);
    BoxView *v = boxview();
    // Read from the preferences, so the test holds whichever way the setting stands.
    const bool preferred = preferences_getchar("prioritizepatchlines") != 0;
    const qrect in = place(b, 0, false), out = place(b, 0, true);
    const double above = 99.5, below = 131.2; // the box spans y 100 to 130
    // These two checks make sure that both points lie within the uncut hot rectangles. Otherwise a
    // miss would say nothing about priority.
    ASSERT_LT(in.y - 1.5, above);
    ASSERT_GT(out.y + out.height + 1.5, below);
    for (qlong flags : {qlong(0), qlong(JBOX_HITTEST_FLIPPRIORITY)}) {
        // The flag inverts the preference, so the two rounds cover both priorities, in an order
        // that depends on the setting.
        const bool priority = preferred != (flags != 0);
        EXPECT_EQ(hit(b, v, in.x + 1, above, nullptr, flags), priority ? 0 : 2) << flags;
        // At 130.9 the point is less than one unit below the box, so the outlet keeps it under
        // either priority. At 131.2 it goes to the patch line when lines have priority.
        EXPECT_EQ(hit(b, v, out.x + 1, 130.9, nullptr, flags), 3) << "within one unit";
        EXPECT_EQ(hit(b, v, out.x + 1, below, nullptr, flags), priority ? 0 : 3) << flags;
    }
}

TEST_F(HitTest, AnOwnHitTestAndTheRoundedOutlineDecideInteraction) {
    static qorclass *picky = box_class("picky");
    jbox *own = make(picky, 100, 100, 60, 30);
    jbox *plain = at(100, 200, 60, 30);
    BoxView *v = boxview();
    v->locked = 1;
    EXPECT_EQ(hit(own, v, 105, 115), 1) << "its own test, in box units, says yes";
    EXPECT_EQ(hit(own, v, 120, 115), 0) << "and no";
    t_jboxdrawparams look{};
    jbox_getdrawparams(plain, nullptr, &look);
    ASSERT_GT(look.d_cornersize, 1);
    // With a radius of 5, a point 0.2 in from both edges lies about 6.8 from the centre of the
    // corner's arc, so it is within the rectangle but outside the outline.
    EXPECT_EQ(hit(plain, v, 100.2, 200.2), 0) << "outside the rounded corner";
    // One radius along the top edge the arc has ended, so the same 0.2 below the edge is now
    // inside.
    EXPECT_EQ(hit(plain, v, 100 + look.d_cornersize, 200.2), 1) << "the straight edge";
    qlong code = -1;
    EXPECT_EQ(jbox_hittest(nullptr, &v->ob, 0, &code, nullptr, 0, 0), QERR_GENERIC);
    // The call fails for a null box, yet the code is still set to 0, so a caller that ignores the
    // error sees no hit.
    EXPECT_EQ(code, 0);
}

TEST_F(HitTest, DrawParametersComeFromTheBoxLookWithoutABorderWhenNoneIsDrawn) {
    jbox *b = at(0, 0, 20, 20);
    t_jboxdrawparams d{};
    // A marker that shows the reserved field is not overwritten.
    d.d_reserved = 42;
    jbox_getdrawparams(b, nullptr, &d);
    EXPECT_FLOAT_EQ(d.d_inletheight, 3);
    EXPECT_FLOAT_EQ(d.d_inletvoffset, 1.5);
    EXPECT_FLOAT_EQ(d.d_outletheight, 3);
    EXPECT_FLOAT_EQ(d.d_outletvoffset, 1.5);
    EXPECT_FLOAT_EQ(d.d_cornersize, 5);
    EXPECT_FLOAT_EQ(d.d_bordersize, 1);
    EXPECT_FLOAT_EQ(d.d_reserved, 42) << "left alone";
    EXPECT_DOUBLE_EQ(d.d_boxfillcolor.alpha, 1);
    // A box that draws no outline reports a border of 0 instead of the 1 from the look.
    b->b_drawsbox = 0;
    jbox_getdrawparams(b, nullptr, &d);
    EXPECT_FLOAT_EQ(d.d_bordersize, 0);
}

TEST_F(HitTest, HiddenForAViewByLockAndPresentation) {
    jbox *b = at(0, 0, 20, 20);
    BoxView *v = boxview();
    // An answer of -1 means hidden. The hidden flag counts only in a locked view, so an editor can
    // still reach the box, and a presentation view leaves out boxes that are not in presentation.
    struct Case {
        char locked, presentation, hidden, inpresentation;
        qlong answer;
    } cases[] = {
        {0, 0, 1, 0, 0}, {1, 0, 1, 0, -1}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, -1}, {0, 1, 0, 1, 0},
    };
    for (const Case &c : cases) {
        v->locked = c.locked;
        v->presentation = c.presentation;
        b->b_hidden = c.hidden;
        b->b_presentation = c.inpresentation;
        EXPECT_EQ(jbox_hiddenforview(&b->b_ob, &v->ob), c.answer)
            << int(c.locked) << int(c.presentation) << int(c.hidden) << int(c.inpresentation);
    }
}

} // namespace
