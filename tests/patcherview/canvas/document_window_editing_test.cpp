// Editing a drawn document with the pointer in its real window: a click
// selects, a drag moves (Shift keeps one axis), a rubber band selects what
// it touches, a drag from an outlet to an inlet connects; each gesture is
// one named undo step that restores the document.
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "support/document_window_harness.h"

#include "boxes/base/box_record.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"

#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/patcherview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The toolkit reads the keyboard's modifiers from its current state, not
// from the pointer event: a held key is that state for one gesture.
struct HeldKeys {
    explicit HeldKeys(int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags); }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

class DocumentWindowEditing : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("drawn_document.qorpat"))) << harness.failure();
        ASSERT_EQ(patcherview_get_locked(harness.view()), 0);
        harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            boxes.push_back(b);
        ASSERT_EQ(boxes.size(), 3u);
        c = jpatcher_get_controller(harness.patcher());
    }
    qrect rect(object *b) const {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // The window pixel of a canvas point (the origin is the top-left at
    // zoom 1 with the view at its start).
    juce::Point<float> at(double x, double y) const {
        int wx = 0, wy = 0;
        harness.canvas()->canvasToComponentPosition(harness.canvas(), x, y, wx, wy);
        return harness.canvas()->getScreenPosition().toFloat() + juce::Point<float>(float(wx), float(wy)) -
               harness.canvas()->getTopLevelComponent()->getScreenPosition().toFloat();
    }
    juce::Point<float> centre(object *b) const {
        const qrect r = rect(b);
        return at(r.x + r.width / 2, r.y + r.height / 2);
    }
    juce::Point<float> io(object *b, long i, bool outlet) const {
        qrect r = rect(b), place{};
        jbox_ioplacement(b, nullptr, i, &place, nullptr, outlet ? 1 : 0);
        return at(r.x + place.x + place.width / 2, r.y + place.y + place.height / 2);
    }
    size_t steps() const { return jpatchercontroller_undomanager(c)->u_undostack->size(); }
    std::string top() const {
        auto *stack = jpatchercontroller_undomanager(c)->u_undostack;
        return stack->empty() ? "" : stack->front()->c_name;
    }
    std::vector<object *> selected() const { return harness.canvas()->getSelectedBoxes(); }
    // Lines joined at both ends (a dropped one fades out unjoined).
    size_t lines() const {
        size_t n = 0;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) && jpatchline_get_box2(l))
                n++;
        return n;
    }
    object *last_line() const {
        object *last = nullptr;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            last = l;
        return last;
    }

    DocumentWindowHarness harness;
    std::vector<object *> boxes;
    object *c = nullptr;
};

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

} // namespace
