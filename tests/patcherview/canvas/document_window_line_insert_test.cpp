// A lone box dragged with Shift onto a line takes the line's place, and a
// Shift drag takes it out of the chain again: each one undo step, the
// lines keeping their colour and corners.
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "support/document_window_harness.h"

#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

// Puts modifier flags into JUCE's global current-modifier state for the length of a scope, for
// canvas code that asks that state instead of the mouse event. The destructor sets no keys held,
// not the earlier value, so an inner instance would also clear the keys of an outer one.
struct HeldKeys {
    explicit HeldKeys(int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags); }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

// A copy of one patch line's ends, corners and colour, so a list taken before a drag can still be
// compared after the line has been split or rejoined. The corners are flat x, y pairs; the box
// pointers are borrowed from the patcher.
struct Line {
    object *from, *to;
    std::vector<double> corners;
    jrgba colour;
};

class DocumentWindowLineInsert : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display the test is skipped, not failed, so this check has to come before the
        // ready assertion.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/line_insert.qorpat"))
            << harness.failure();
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
    // Turns patcher coordinates into window coordinates: the canvas maps the point into its own
    // component space, then the difference between the two screen positions shifts it to the
    // top-level window's origin.
    juce::Point<float> at(double x, double y) const {
        int wx = 0, wy = 0;
        PatcherComponent *canvas = harness.canvas();
        canvas->canvasToComponentPosition(canvas, x, y, wx, wy);
        return canvas->getScreenPosition().toFloat() + juce::Point<float>(float(wx), float(wy)) -
               canvas->getTopLevelComponent()->getScreenPosition().toFloat();
    }
    size_t steps() const { return jpatchercontroller_undomanager(c)->u_undostack->size(); }
    // Name of the newest undo step, which sits at the front of the stack, or an empty string when
    // there is none.
    std::string top() const {
        auto *stack = jpatchercontroller_undomanager(c)->u_undostack;
        return stack->empty() ? "" : stack->front()->c_name;
    }
    std::vector<Line> lines() const {
        std::vector<Line> out;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l)) {
            // A line missing either end box is left out, so the sizes the test checks count
            // complete connections only.
            if (!jpatchline_get_box1(l) || !jpatchline_get_box2(l))
                continue;
            Line line{jpatchline_get_box1(l), jpatchline_get_box2(l), {}, {}};
            // Starting from zero and null leaves the array to be supplied by the call; it is freed
            // here once the values are copied out.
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
        // Has to be read before the release, because the drop clears the highlighted line.
        lit = harness.canvas()->getDragBoxOverLine() != nullptr;
        harness.release(to, shift);
    }

    DocumentWindowHarness harness;
    std::vector<object *> boxes;
    object *c = nullptr;
    bool lit = false;
};

TEST_F(DocumentWindowLineInsert, AShiftDropOntoALineSplitsItThroughTheBoxAndAShiftDragTakesItOut) {
    auto find = [this](double x, double y) -> object * {
        for (object *o : boxes)
            if (rect(o).x == x && rect(o).y == y)
                return o;
        return nullptr;
    };
    // Boxes are found by exact position while nothing has moved yet; the pointers then stay in use
    // after the drags change those positions.
    object *a = find(20, 10), *b = find(20, 260), *box = find(200, 150);
    ASSERT_TRUE(a && b && box);
    harness.click(at(240, 161));
    ASSERT_EQ(harness.canvas()->getSelectedBoxes(), std::vector<object *>{box});
    const std::vector<Line> before = lines();
    ASSERT_EQ(before.size(), 1u);

    // The box's inlet lands on the line's third segment (between the
    // corners at 100 and 220).
    shift_drag(box, -180, 0);
    EXPECT_TRUE(lit) << "the line is lit while the box is over it";
    EXPECT_EQ(harness.canvas()->getDragBoxOverLine(), nullptr) << "nothing lit after the drop";
    std::vector<Line> now = lines();
    ASSERT_EQ(now.size(), 2u);
    // The patcher's line order is not relied on: whichever line ends at the box is the upper half.
    const Line &up = now[0].to == box ? now[0] : now[1];
    const Line &down = now[0].to == box ? now[1] : now[0];
    EXPECT_EQ(up.from, a);
    EXPECT_EQ(up.to, box);
    EXPECT_EQ(down.from, box);
    EXPECT_EQ(down.to, b);
    // The drag changes only x, from 200 to 20, so the box stays at y 150. The corners at y 80 and
    // 100 go to the upper line and the one at 220 to the lower.
    EXPECT_EQ(up.corners, (std::vector<double>{29.5, 80, 29.5, 100})) << "corners before the hit";
    EXPECT_EQ(down.corners, (std::vector<double>{29.5, 220})) << "corners after it";
    for (const Line *l : {&up, &down}) {
        EXPECT_DOUBLE_EQ(l->colour.red, 0.9);
        EXPECT_DOUBLE_EQ(l->colour.green, 0.1);
    }
    EXPECT_EQ(steps(), 1u) << "the move and the insertion are one step";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    now = lines();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].corners, before[0].corners);
    EXPECT_EQ(rect(box).x, 200);
    // Redo puts the box back into the chain at x 20, the state the second drag starts from.
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    ASSERT_EQ(lines().size(), 2u);

    // A Shift drag of the box in the chain takes it out: one line again.
    shift_drag(box, 180, 0);
    now = lines();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].from, a);
    EXPECT_EQ(now[0].to, b);
    EXPECT_EQ(now[0].corners, before[0].corners);
    // The rightward drag brings x from 20 back to 200, and its move belongs to this same step: the
    // single undo below restores both lines and x 20.
    EXPECT_EQ(top(), "extract box");
    EXPECT_EQ(rect(box).x, 200);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(lines().size(), 2u) << "one undo step puts the box back into the chain";
    EXPECT_EQ(rect(box).x, 20);
}

} // namespace
