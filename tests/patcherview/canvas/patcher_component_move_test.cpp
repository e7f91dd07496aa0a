// Moving and sizing boxes headless: the aspect rule by sizing mode, the
// snap settings in force, one named step per gesture that undo takes
// back, and the drag-over badges however many boxes answer.
#include "support/held_keys.h"
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/dragover_feedback_badge_component.h"
#include "patcherview/components/box_component.h"

#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"

#include "qor/attr.h"
#include "qor/patcher.h"
#include "qor/jbox.h"
#include "qor/message.h"

#include <vector>

namespace {

using namespace qor::test;

// A box that says a dragged box would react with it.
void *reacting_test(TestBox *, object *) { return reinterpret_cast<void *>(1); }

// The class is built on the first call and kept in a static, so it is made once however many tests
// ask for it. It answers "testdragoverfeedback" but has no "drawdragoverfeedback" method, which
// makes it the kind that reacts without giving a picture.
qorclass *reacting_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("move_test_reacting", nullptr, M(testbox_free), sizeof(TestBox),
                                nullptr, 0);
        class_addmethod(k, M(reacting_test), "testdragoverfeedback", ATOM_CANT, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

class MoveAndSize : public CanvasTest {
protected:
    // Builds a box of a chosen class in p_, or of testbox_class() when k is null. The patcher is
    // stored under "#P" before the box is initialised and made ready, and the rectangle is set
    // last, on a box that is already ready.
    object *ready(double x, double y, double w, double h, qorclass *k = nullptr) {
        auto *t = static_cast<TestBox *>(object_alloc(k ? k : testbox_class()));
        object_obex_store(t, gensym("#P"), p_);
        jbox_new(&t->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        jbox_iosetup(&t->b.b_ob, &t->b.b_ob);
        t->sub = nullptr;
        jbox_ready(&t->b);
        const qrect r{x, y, w, h};
        jbox_set_patching_rect(&t->b.b_ob, &r);
        return &t->b.b_ob;
    }
    qrect rect(object *b) {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // The undo manager is reached through the controller of the patcher, not through the view, so
    // the tests count the steps the document itself recorded.
    undomanager *undo() { return jpatchercontroller_undomanager(jpatcher_get_controller(p_)); }
};

// The start box has a 2:1 ratio. Dragging one edge spreads the change of the other dimension
// evenly on both sides: a bottom edge at 30 asks for a width of 60, so the extra 20 becomes 10 on
// each side, from -10 to 50. Dragging a corner keeps the opposite corner fixed.
TEST_F(MoveAndSize, TheAspectRuleFollowsTheDraggedEdgeOrCorner) {
    const struct {
        SizingMode mode;
        double in[4], out[4]; // x1, y1, x2, y2
    } cases[] = {
        // A 40 x 20 box at (0, 0).
        {SIZING_BOTTOM, {0, 0, 40, 30}, {-10, 0, 50, 30}},
        {SIZING_RIGHT, {0, 0, 60, 20}, {0, -5, 60, 25}},
        {SIZING_BOTTOMRIGHT, {0, 0, 60, 40}, {0, 0, 80, 40}},   // taller: width follows
        {SIZING_BOTTOMRIGHT, {0, 0, 80, 25}, {0, 0, 80, 40}},   // wider: height follows
        {SIZING_TOPLEFT, {-20, -20, 40, 20}, {-40, -20, 40, 20}}, // taller
        {SIZING_NONE, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    // At a corner the dimension that is too small for the ratio grows. 60 x 40 is 1.5:1, so the
    // width becomes 80; 80 x 25 is 3.2:1, so the height becomes 40. From the top left, 60 x 40
    // also needs a width of 80, and with the right edge held at 40 the left one goes to -40.
    // SIZING_NONE leaves the numbers alone.
    for (const auto &k : cases) {
        SCOPED_TRACE(int(k.mode));
        qrect s{0, 0, 40, 20};
        double x1 = k.in[0], y1 = k.in[1], x2 = k.in[2], y2 = k.in[3];
        PatcherComponent::constrainAspectRatio(k.mode, x1, y1, x2, y2, s);
        EXPECT_DOUBLE_EQ(x1, k.out[0]);
        EXPECT_DOUBLE_EQ(y1, k.out[1]);
        EXPECT_DOUBLE_EQ(x2, k.out[2]);
        EXPECT_DOUBLE_EQ(y2, k.out[3]);
    }
}

// Command turns the grid off when it was on, and turns snapping to objects on when both were off.
// Shift turns both off, but only while a move of one box is under way; the last row holds Shift
// without a move and keeps both settings.
TEST_F(MoveAndSize, SnappingInForceFollowsCommandAndShiftOnOneMovedBox) {
    const struct {
        bool grid, objects;
        int keys;
        bool moving_one;
        bool want_grid, want_objects;
    } cases[] = {
        {true, false, 0, false, true, false},
        {true, false, juce::ModifierKeys::commandModifier, false, false, false},
        {false, false, juce::ModifierKeys::commandModifier, false, false, true},
        {true, true, juce::ModifierKeys::shiftModifier, true, false, false},
        {true, true, juce::ModifierKeys::shiftModifier, false, true, true},
    };
    object *b = ready(10, 10, 40, 20);
    for (const auto &k : cases) {
        object_attr_setlong(view_, gensym("gridsnap"), k.grid);
        object_attr_setlong(view_, gensym("snaptoobjects"), k.objects);
        atom a;
        atom_setobj(&a, b);
        canvas()->setSelectedBoxes(1, &a);
        if (k.moving_one)
            canvas()->beginMoveBoxes(1, &a, "Move", true);
        // The query takes no modifier argument, so the keys have to be held while it runs. The
        // object is local to the loop body, which gives each case its own set of keys.
        HeldKeys held(k.keys);
        bool grid = false, objects = false;
        canvas()->getEffectiveSnapSettings(grid, objects);
        EXPECT_EQ(grid, k.want_grid);
        EXPECT_EQ(objects, k.want_objects);
        // The move must end within its own case: the row after the moving one expects Shift to do
        // nothing, which holds only if no move is still in progress.
        if (k.moving_one)
            canvas()->endMoveBoxes();
    }
}

TEST_F(MoveAndSize, AMoveAndASizeAreOneNamedStepEachThatUndoTakesBack) {
    object *a = ready(10, 10, 40, 20), *b = ready(100, 10, 40, 20);
    atom both[2];
    atom_setobj(both, a);
    atom_setobj(both + 1, b);
    // Offsets count from the start of the gesture, not from the previous call. The last call
    // passes (20, 10), so a goes from x 10 to 30 and b from y 10 to 20; if the five calls added
    // up, a would end at 70.
    canvas()->beginMoveBoxes(2, both, "Move", true);
    for (int i = 1; i <= 5; i++)
        canvas()->moveBoxes(4 * i, 2 * i);
    canvas()->endMoveBoxes();
    EXPECT_DOUBLE_EQ(rect(a).x, 30);
    EXPECT_DOUBLE_EQ(rect(b).y, 20);
    // Five calls between begin and end leave a single step on the stack. The name given was
    // "Move", and the recorded one reads "Move boxes" for the two boxes.
    ASSERT_EQ(undo()->u_undostack->size(), 1u);
    EXPECT_STREQ(undo()->u_undostack->front()->c_name, "Move boxes");

    // A count of 1 takes only the first atom, so a alone is sized. Its left edge goes from 30 to
    // 20 while the right edge stays at 70, which makes the width 50.
    canvas()->beginSizeBoxes(1, both, true, SIZING_LEFT);
    canvas()->sizeBoxes(-10, 0);
    canvas()->endSizeBoxes();
    EXPECT_DOUBLE_EQ(rect(a).x, 20);
    EXPECT_DOUBLE_EQ(rect(a).width, 50);
    EXPECT_EQ(canvas()->getSizingMode(), int(SIZING_NONE));
    ASSERT_EQ(undo()->u_undostack->size(), 2u);

    // The steps come back in reverse order: the first undo restores the width of 40 with x at 30,
    // the second takes the move back and brings both boxes to where they were made.
    ASSERT_EQ(jpatchercontroller_undo(jpatcher_get_controller(p_)), 0);
    ASSERT_EQ(jpatchercontroller_undo(jpatcher_get_controller(p_)), 0);
    EXPECT_DOUBLE_EQ(rect(a).x, 10);
    EXPECT_DOUBLE_EQ(rect(a).width, 40);
    EXPECT_DOUBLE_EQ(rect(b).x, 100);
    EXPECT_DOUBLE_EQ(rect(b).y, 10);
}

// More than 256 moved boxes that understand the message: every one is
// examined, none is written past a list, and no badge outlives the drop.
TEST_F(MoveAndSize, EveryMovedBoxThatReactsIsExaminedAndNoBadgeOutlivesTheDrop) {
    // The boxes lie in 20 columns and 15 rows, 10 units apart and 8 wide, so they don't overlap
    // one another. The last one, index 299, stands at (190, 140), well inside the 400 x 400
    // target, so the target is the one box they all meet.
    std::vector<atom> moved(300);
    for (size_t i = 0; i < moved.size(); i++)
        atom_setobj(&moved[i], ready(double(i % 20) * 10, double(i / 20) * 10, 8, 8,
                                     reacting_class()));
    object *target = ready(0, 0, 400, 400, reacting_class());
    canvas()->beginMoveBoxes(long(moved.size()), moved.data(), "Move", true);
    canvas()->moveBoxes(1, 1);
    int badges = 0;
    for (juce::Component *c : canvas()->getPatchingToolsLayer()->getChildren())
        badges += dynamic_cast<DragoverFeedbackBadgeComponent *>(c) != nullptr;
    // Each moved box gets its badge, and so does the big box under them.
    EXPECT_EQ(badges, int(moved.size()) + 1);
    // A badge's component ID is made from the address of the box it marks, which lets the test
    // tell the target's badge from the 300 others.
    EXPECT_NE(canvas()->getPatchingToolsLayer()->findChildWithID(
                  juce::String::formatted("%p_dofbadge", static_cast<void *>(target))),
              nullptr);
    canvas()->endMoveBoxes();
    for (juce::Component *c : canvas()->getPatchingToolsLayer()->getChildren())
        EXPECT_EQ(dynamic_cast<DragoverFeedbackBadgeComponent *>(c), nullptr);
}

} // namespace

namespace {

using namespace qor::test;

const char *const kRedDot = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                            "<rect width=\"10\" height=\"10\" fill=\"none\"/>"
                            "<circle cx=\"5\" cy=\"5\" r=\"3\" fill=\"#ff0000\"/></svg>";

// The picture is handed back through the text argument, not as the return value. It points to a
// constant string that lives as long as the program, so it stays valid after the call and must not
// be freed.
void *drawing_feedback(TestBox *, const char **text) {
    *text = kRedDot;
    return nullptr;
}

// Differs from reacting_class() only in the extra drawing method, so any difference between the
// two passes of the badge test comes from the picture.
qorclass *drawing_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("move_test_drawing", nullptr, M(testbox_free), sizeof(TestBox),
                                nullptr, 0);
        class_addmethod(k, M(reacting_test), "testdragoverfeedback", ATOM_CANT, 0);
        class_addmethod(k, M(drawing_feedback), "drawdragoverfeedback", ATOM_CANT, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

// The badge sits on the marked box's top-right corner and shows the
// reacting box's picture in a white ring; a box that gives no picture
// leaves no mark at all.
TEST_F(MoveAndSize, TheBadgeShowsThePictureTheReactingBoxGivesAndNothingWithoutOne) {
    for (const bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "with a picture" : "without");
        // Apart, so that each pair meets only its own kind.
        const double at = picture ? 20 : 220;
        // The moved box covers x 20 to 60 and the other one x 30 to 110, and they share y 30 to
        // 40, so they still overlap after the move by one unit. The second pair starts at x 220,
        // clear of the first.
        object *moved = ready(at, 20, 40, 20, picture ? drawing_class() : reacting_class());
        ready(at + 10, 30, 80, 40, picture ? drawing_class() : reacting_class());
        atom a;
        atom_setobj(&a, moved);
        canvas()->beginMoveBoxes(1, &a, "Move", true);
        canvas()->moveBoxes(1, 1);
        auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(
            canvas()->getPatchingToolsLayer()->findChildWithID(
                juce::String::formatted("%p_dofbadge", static_cast<void *>(moved))));
        ASSERT_NE(badge, nullptr);
        // getRight() is one past the last column, so a badge 16 wide that starts at getRight() -
        // 16 ends flush with the box's right edge.
        const juce::Rectangle<int> box = canvas()->boxComponentFromBox(moved)->getBounds();
        EXPECT_EQ(badge->getBounds(), juce::Rectangle<int>(box.getRight() - 16, box.getY(), 16, 16));
        // The image starts fully transparent, so a pixel with alpha above zero was painted by the
        // badge. The Graphics object has its own scope and is gone before the pixels are read.
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        {
            juce::Graphics g(image);
            badge->paint(g);
        }
        if (picture) {
            ASSERT_NE(badge->getImage(), nullptr);
            EXPECT_EQ(image.getPixelAt(8, 8), juce::Colour(0xffff0000)) << "the picture";
            const juce::Colour ring = image.getPixelAt(8, 0);
            EXPECT_TRUE(ring.getAlpha() == 255 && ring.getRed() > 240 && ring.getGreen() > 240 &&
                        ring.getBlue() > 240)
                << "the ring: " << ring.toDisplayString(true).toStdString();
        } else {
            // The badge component exists even without a picture, so the absence of a mark has to
            // be shown by its painting: all 256 pixels stay transparent, the ring included.
            EXPECT_EQ(badge->getImage(), nullptr);
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++)
                    ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
        }
        canvas()->endMoveBoxes();
    }
}

} // namespace
