// Deleting the selection: boxes and lines together in one "delete" step,
// and Shift on a lone box in a chain extracting it, joining each entering
// line to each leaving one with the entering line's colour and the
// corners of both in order.
#include "support/held_keys.h"
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/undo/undo_record.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <vector>

namespace {

using namespace qor::test;

class DeleteSelection : public CanvasTest {
protected:
    // Hides the fixture's own ready, which takes a size as well: boxes here are all 40 by 20, and
    // the TestBox is returned so that lines can be drawn between them.
    TestBox *ready(double x, double y) {
        TestBox *t = box(p_);
        jbox_ready(&t->b);
        const qrect r{x, y, 40, 20};
        jbox_set_patching_rect(&t->b.b_ob, &r);
        return t;
    }
    static object *ob(TestBox *t) { return &t->b.b_ob; }
    // Finds just a line from the first outlet to the first inlet; a line into another inlet gives
    // null here and has to be looked up directly.
    object *joined(TestBox *a, TestBox *b) {
        return jpatcher_getpatchline(p_, ob(a), 0, ob(b), 0);
    }
    void select(object *b) {
        atom a;
        atom_setobj(&a, b);
        canvas()->setSelectedBoxes(1, &a);
    }
    // The name of the step at the front of the undo stack, the latest one, or an empty string when
    // nothing has been recorded. It tells an extraction from a plain delete.
    std::string top() {
        auto *stack = jpatchercontroller_undomanager(jpatcher_get_controller(p_))->u_undostack;
        return stack->empty() ? "" : stack->front()->c_name;
    }
};

TEST_F(DeleteSelection, ShiftDeletingTheMiddleOfAChainJoinsItWithColourAndCorners) {
    TestBox *a = ready(10, 10), *b = ready(10, 100), *c = ready(10, 200);
    object *ab = line(p_, a, 0, b, 0), *bc = line(p_, b, 0, c, 0);
    const jrgba red = {0.9, 0.1, 0.1, 1.0};
    // Only the entering line is coloured, so red on the joined line can have come from nowhere
    // else.
    jpatchline_set_color(ab, &red);
    atom m1[2], m2[2];
    atom_setfloat(m1, 5);
    atom_setfloat(m1 + 1, 50);
    atom_setfloat(m2, 6);
    atom_setfloat(m2 + 1, 150);
    object_attr_setvalueof(ab, gensym("midpoints"), 2, m1);
    object_attr_setvalueof(bc, gensym("midpoints"), 2, m2);
    select(ob(b));
    {
        // Shift counts as held for the life of this object; the inner block releases it before the
        // results are checked.
        HeldKeys shift(juce::ModifierKeys::shiftModifier);
        canvas()->deleteSelection();
    }
    object *ac = joined(a, c);
    ASSERT_NE(ac, nullptr);
    jrgba got{};
    object_attr_getcolor(ac, gensym("patchlinecolor"), &got);
    EXPECT_DOUBLE_EQ(got.red, 0.9);
    // Two numbers make one corner, so each line had one, and the joined line has 1 + 1 = 2.
    EXPECT_EQ(jpatchline_get_nummidpoints(ac), 2);
    EXPECT_EQ(top(), "extract");
    // One undo must be enough to take the new line away again, as the extraction is a single step.
    ASSERT_EQ(jpatchercontroller_undo(jpatcher_get_controller(p_)), 0);
    EXPECT_EQ(jpatcher_getpatchline(p_, ob(a), 0, ob(c), 0), nullptr);
}

TEST_F(DeleteSelection, TwoSourcesAndTwoDestinationsMakeFourConnections) {
    TestBox *s1 = ready(10, 10), *s2 = ready(60, 10), *m = ready(30, 100);
    TestBox *d1 = ready(10, 200), *d2 = ready(60, 200);
    line(p_, s1, 0, m, 0);
    line(p_, s2, 0, m, 0);
    line(p_, m, 0, d1, 0);
    line(p_, m, 0, d2, 0);
    select(ob(m));
    HeldKeys shift(juce::ModifierKeys::shiftModifier);
    canvas()->deleteSelection();
    for (TestBox *s : {s1, s2})
        for (TestBox *d : {d1, d2})
            EXPECT_NE(joined(s, d), nullptr);
}

TEST_F(DeleteSelection, ALineAtAnotherInletOrASelectedLineMeansAPlainDelete) {
    TestBox *a = ready(10, 10), *b = ready(10, 100), *c = ready(10, 200);
    // This line enters at inlet 1. That alone rules out extraction, although the line leaving b
    // would qualify.
    line(p_, a, 0, b, 1);
    line(p_, b, 0, c, 0);
    select(ob(b));
    {
        HeldKeys shift(juce::ModifierKeys::shiftModifier);
        canvas()->deleteSelection();
    }
    EXPECT_EQ(joined(a, c), nullptr) << "a line at inlet 1: no extraction";

    TestBox *x = ready(100, 10), *y = ready(100, 100), *z = ready(100, 200);
    line(p_, x, 0, y, 0);
    object *yz = line(p_, y, 0, z, 0);
    // The chain x, y, z runs through first inlets and could be extracted. This extra line,
    // selected along with y, is what turns the Shift delete into a plain one.
    object *other = line(p_, x, 0, z, 1);
    select(ob(y));
    atom l;
    atom_setobj(&l, other);
    canvas()->setSelectedLines(1, &l);
    {
        HeldKeys shift(juce::ModifierKeys::shiftModifier);
        canvas()->deleteSelection();
    }
    (void)yz;
    EXPECT_EQ(top(), "delete");
    // The selected line must go together with the box. It ends at inlet 1, where joined does not
    // look.
    EXPECT_EQ(jpatcher_getpatchline(p_, ob(x), 0, ob(z), 1), nullptr);
    EXPECT_EQ(joined(x, z), nullptr);
}

} // namespace
