// Editing a drawn document with the pointer in its real window: a click
// selects, a drag moves (Shift keeps one axis), a rubber band selects what
// it touches, a drag from an outlet to an inlet connects; each gesture is
// one named undo step that restores the document.
#include "tests/patcherview/canvas/document_window_editing_fixture.h"

#include <algorithm>

namespace {

using namespace qor::test;

TEST_F(DocumentWindowEditing, AClickSelectsAndAShiftDragMovesAlongOneAxisAsOneUndoStep) {
    object *b = boxes[2];
    const qrect start = rect(b);
    harness.click(centre(b));
    EXPECT_EQ(selected(), std::vector<object *>{b});
    EXPECT_EQ(steps(), 0u) << "a click records nothing";

    const struct {
        const char *why;
        double dx, dy, want_dx, want_dy;
    } cases[] = {{"40 right, 6 down: horizontal", 40, 6, 40, 0},
                 {"40 right, 12 down: diagonal", 40, 12, 40, 12}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        const size_t before = steps();
        const juce::Point<float> from = centre(b);
        const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
        HeldKeys held(juce::ModifierKeys::shiftModifier);
        harness.press(from, shift);
        harness.drag(from + juce::Point<float>(float(k.dx / 2), float(k.dy / 2)), shift);
        harness.drag(from + juce::Point<float>(float(k.dx), float(k.dy)), shift);
        harness.release(from + juce::Point<float>(float(k.dx), float(k.dy)), shift);
        EXPECT_DOUBLE_EQ(rect(b).x, start.x + k.want_dx);
        EXPECT_DOUBLE_EQ(rect(b).y, start.y + k.want_dy);
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(top(), "Move box");
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_DOUBLE_EQ(rect(b).x, start.x);
        EXPECT_DOUBLE_EQ(rect(b).y, start.y);
        // A click on the selected box would begin its text edit: the next
        // gesture starts from the box selected anew.
        harness.wait(1000);
        harness.click(at(300, 250));
        harness.wait(1000);
        harness.click(centre(b));
    }
}

TEST_F(DocumentWindowEditing, ARubberBandSelectsWhatItTouchesAndShiftTogglesAgainstItsStart) {
    // From empty canvas below and left of the two lower boxes to inside
    // both: they are touched, the upper box is not.
    const qrect r2 = rect(boxes[1]), r3 = rect(boxes[2]);
    const juce::Point<float> from = at(r2.x - 10, r2.y + r2.height + 20);
    const juce::Point<float> to = at(r3.x + 20, r3.y + 10);
    harness.press(from);
    harness.drag((from + to) / 2);
    harness.drag(to);
    EXPECT_TRUE(harness.canvas()->isRubberBandActive());
    harness.release(to);
    EXPECT_FALSE(harness.canvas()->isRubberBandActive());
    auto sel = selected();
    std::sort(sel.begin(), sel.end());
    std::vector<object *> want{boxes[1], boxes[2]};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sel, want);
    EXPECT_EQ(steps(), 0u) << "selecting records nothing";

    // With Shift a band over the second box only takes it out again.
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    HeldKeys held(juce::ModifierKeys::shiftModifier);
    const juce::Point<float> from3 = at(r3.x + r3.width + 10, r3.y + r3.height + 20);
    const juce::Point<float> to3 = at(r3.x + r3.width - 10, r3.y + 10);
    harness.press(from3, shift);
    harness.drag(to3, shift);
    harness.release(to3, shift);
    EXPECT_EQ(selected(), std::vector<object *>{boxes[1]});
}

TEST_F(DocumentWindowEditing, ADragFromAnOutletToAnInletConnectsInOneUndoStep) {
    const size_t before = lines();
    object *src = boxes[1], *dst = boxes[2];
    const juce::Point<float> from = io(src, 1, true), to = io(dst, 0, false);
    harness.press(from);
    EXPECT_EQ(harness.canvas()->getPendingLines().size(), 1u);
    harness.drag((from + to) / 2);
    harness.drag(to);
    EXPECT_EQ(harness.canvas()->getMouseNearType(), 2) << "the inlet is the target";
    harness.release(to);
    EXPECT_TRUE(harness.canvas()->getPendingLines().empty());
    ASSERT_EQ(lines(), before + 1);
    object *made = nullptr;
    for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == src && jpatchline_get_outletnum(l) == 1)
            made = l;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jpatchline_get_box1(made), src);
    EXPECT_EQ(jpatchline_get_outletnum(made), 1);
    EXPECT_EQ(jpatchline_get_box2(made), dst);
    EXPECT_EQ(jpatchline_get_inletnum(made), 0);
    EXPECT_EQ(top(), "connect");
    EXPECT_EQ(steps(), 1u) << "one step for the whole gesture";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(lines(), before) << "undo takes the line away";
}

TEST_F(DocumentWindowEditing, ALineDroppedOnEmptyCanvasConnectsNothingAndLeavesNoStep) {
    const size_t before = lines(), undo = steps();
    const juce::Point<float> from = io(boxes[1], 1, true);
    const juce::Point<float> to = at(300, 250);
    harness.press(from);
    harness.drag(to);
    harness.release(to);
    EXPECT_TRUE(harness.canvas()->getPendingLines().empty());
    EXPECT_EQ(steps(), undo);
    EXPECT_EQ(lines(), before);
}

// A lone box dragged with Shift onto a line takes the line's place, and a
// Shift drag takes it out of the chain again: each one undo step, the
// lines keeping their colour and corners.
struct Line {
    object *from, *to;
    std::vector<double> corners;
    jrgba colour;
};

class DocumentWindowLineInsert : public DocumentWindowEditing {
protected:
    const char *document() const override { return "line_insert.qorpat"; }
    std::vector<Line> joined() const {
        std::vector<Line> out;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l)) {
            if (!jpatchline_get_box1(l) || !jpatchline_get_box2(l))
                continue;
            Line line{jpatchline_get_box1(l), jpatchline_get_box2(l), {}, {}};
            qlong n = 0;
            atom *av = nullptr;
            atom_setattrval(&n, &av, gensym("midpoints"), l);
            for (qlong i = 0; av && i < n; i++)
                line.corners.push_back(atom_getfloat(av + i));
            if (av)
                sysmem_freeptr(av);
            object_attr_getcolor(l, gensym("patchlinecolor"), &line.colour);
            out.push_back(line);
        }
        return out;
    }
    // A Shift drag of the box's body by (dx, dy) in two steps.
    void shift_drag(object *b, double dx, double dy) {
        const qrect r = rect(b);
        const juce::Point<float> from = at(r.x + r.width / 2, r.y + r.height / 2);
        const juce::Point<float> to = at(r.x + r.width / 2 + dx, r.y + r.height / 2 + dy);
        const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
        HeldKeys held(juce::ModifierKeys::shiftModifier);
        harness.press(from, shift);
        harness.drag((from + to) / 2, shift);
        harness.drag(to, shift);
        lit = harness.canvas()->getDragBoxOverLine() != nullptr;
        harness.release(to, shift);
    }

    bool lit = false;
};

TEST_F(DocumentWindowLineInsert, AShiftDropOntoALineSplitsItThroughTheBoxAndAShiftDragTakesItOut) {
    auto find = [this](double x, double y) -> object * {
        for (object *o : boxes)
            if (rect(o).x == x && rect(o).y == y)
                return o;
        return nullptr;
    };
    object *a = find(20, 10), *b = find(20, 260), *box = find(200, 150);
    ASSERT_TRUE(a && b && box);
    harness.click(at(240, 161));
    ASSERT_EQ(harness.canvas()->getSelectedBoxes(), std::vector<object *>{box});
    const std::vector<Line> before = joined();
    ASSERT_EQ(before.size(), 1u);

    // The box's inlet lands on the line's third segment (between the
    // corners at 100 and 220).
    shift_drag(box, -180, 0);
    EXPECT_TRUE(lit) << "the line is lit while the box is over it";
    EXPECT_EQ(harness.canvas()->getDragBoxOverLine(), nullptr) << "nothing lit after the drop";
    std::vector<Line> now = joined();
    ASSERT_EQ(now.size(), 2u);
    const Line &up = now[0].to == box ? now[0] : now[1];
    const Line &down = now[0].to == box ? now[1] : now[0];
    EXPECT_EQ(up.from, a);
    EXPECT_EQ(up.to, box);
    EXPECT_EQ(down.from, box);
    EXPECT_EQ(down.to, b);
    EXPECT_EQ(up.corners, (std::vector<double>{29.5, 80, 29.5, 100})) << "corners before the hit";
    EXPECT_EQ(down.corners, (std::vector<double>{29.5, 220})) << "corners after it";
    for (const Line *l : {&up, &down}) {
        EXPECT_DOUBLE_EQ(l->colour.red, 0.9);
        EXPECT_DOUBLE_EQ(l->colour.green, 0.1);
    }
    EXPECT_EQ(steps(), 1u) << "the move and the insertion are one step";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    now = joined();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].corners, before[0].corners);
    EXPECT_EQ(rect(box).x, 200);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    ASSERT_EQ(joined().size(), 2u);

    // A Shift drag of the box in the chain takes it out: one line again.
    shift_drag(box, 180, 0);
    now = joined();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].from, a);
    EXPECT_EQ(now[0].to, b);
    EXPECT_EQ(now[0].corners, before[0].corners);
    EXPECT_EQ(top(), "extract box");
    EXPECT_EQ(rect(box).x, 200);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(joined().size(), 2u) << "one undo step puts the box back into the chain";
    EXPECT_EQ(rect(box).x, 20);
}

} // namespace
