// Box snapping as the canvas drives it: tables of layouts and pointer
// offsets through the same calls a drag makes, the guides found in the
// tools layer, the read-outs in the clue window or a bubble.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/sizing_patcher_component_listener.h"
#include "patcherview/components/box_component.h"
#include "patcherview/overlays/alignment_guide_component.h"
#include "windows/clue/clue_window.h"

#include "runtime/startup/startup_internal.h"

#include "graphics/bubbles/my_bubble_message_component.h"
#include "patcher/geometry/patcher_geometry.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/preferences.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A preference set for one test; preferences live on the application
// object.
struct Pref {
    // The comma expression makes the application object before the old value is read. The name is
    // kept as a pointer, so it must outlive this object, as a string literal does.
    Pref(const char *name, qlong value)
        : name_(name), was_((qor::application_object_init(), preferences_getlong(name))) {
        preferences_setlong(name, value);
    }
    ~Pref() { preferences_setlong(name_, was_); }
    const char *name_;
    qlong was_;
};

struct Margin {
    // The margin is a static shared by every canvas, so it is put back when the scope ends, even
    // if an assertion returns early.
    explicit Margin(int64_t m) : was_(PatcherComponent::s_boxsnapmargin) {
        PatcherComponent::s_boxsnapmargin = m;
    }
    ~Margin() { PatcherComponent::s_boxsnapmargin = was_; }
    int64_t was_;
};

class CanvasSnapping : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // Object snapping on and the grid off: where a box lands then comes from alignment alone,
        // unless a test changes these settings.
        object_attr_setlong(view_, gensym("snaptoobjects"), 1);
        object_attr_setlong(view_, gensym("gridsnap"), 0);
    }
    // A box with its component on the canvas.
    TestBox *ready(double x, double y, double w, double h) {
        TestBox *t = box(p_);
        jbox_ready(&t->b);
        move_box(&t->b.b_ob, x, y, w, h);
        return t;
    }
    object *box_at(double x, double y, double w, double h) { return &ready(x, y, w, h)->b.b_ob; }
    qrect rect(object *b) {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // Searched anew on each call, because the canvas removes guides between steps; do not hold
    // these pointers across a move or an end.
    std::vector<AlignmentGuideComponent *> guides() {
        std::vector<AlignmentGuideComponent *> found;
        for (juce::Component *c : canvas()->getToolsLayer()->getChildren())
            if (auto *g = dynamic_cast<AlignmentGuideComponent *>(c))
                found.push_back(g);
        return found;
    }
    // The canvas rectangle of the guide running across (vertical: true).
    bool guide(bool vertical, qrect &r) {
        for (AlignmentGuideComponent *g : guides()) {
            g->getBoundsCanvasRelative(r.x, r.y, r.width, r.height);
            // A guide taller than wide counts as vertical, and so does a 1 x 1 one, whose shape
            // tells nothing. When none matches, r holds the last guide looked at, or its old value
            // if there was none.
            if (vertical == (r.height > r.width || (r.width == 1 && r.height == 1)))
                return true;
        }
        return false;
    }
    // Presses the box, as the pointer would, and moves it by (dx, dy).
    void drag(object *b, double dx, double dy, bool pointer = true) {
        // The gesture is left open on purpose: the box and its guides are read while it lasts, and
        // the caller ends it with endMoveBoxes. Passing false for pointer stands for arrow keys.
        atom a;
        atom_setobj(&a, b);
        canvas()->setSelectedBoxes(1, &a);
        canvas()->updateMouseNearParameters(1, canvas()->boxComponentFromBox(b), 0);
        canvas()->beginMoveBoxes(1, &a, "Move", pointer);
        canvas()->moveBoxes(dx, dy);
    }
};

TEST_F(CanvasSnapping, AMovedBoxLandsWhereItsEdgesMeetOthers) {
    // The other box is at (100, 100, 50, 20); the moved one is 40 x 20 and
    // starts at (10, 200), far from everything.
    const struct {
        const char *what;
        // The raw movement from (10, 200), before snapping. In the first case 10 + 92 = 102 is 2
        // from the left edge at 100, so x becomes 100; with 86 the box is at 96, 4 away, and
        // stays.
        double dx, dy;
        int64_t margin;
        // Centres: 10 + 97 = 107 puts the centre at 127, and 125 - 20 gives 105. Beside the
        // neighbour: 151 nears its right edge at 150, and the margin of 2 makes 152. Before it:
        // 100 - 2 - 40 = 58.
        double want_x, want_y;
        bool vertical_guide;
        // Compared only when vertical_guide is true; it is the matched edge or centre of the other
        // box, without the margin.
        double guide_x;
    } cases[] = {
        {"left edges within 3", 92, -50, 2, 100, 150, true, 100},
        {"left edges 4 apart stay", 86, -50, 2, 96, 150, false, 0},
        {"centres within 3", 97, -50, 2, 105, 150, true, 125},
        {"right edges within 3", 101, -50, 2, 110, 150, true, 150},
        {"beside a neighbour: the margin away", 141, -96, 2, 152, 104, true, 150},
        {"margin 0: touching", 141, -96, 0, 150, 104, true, 150},
        {"before a neighbour: the margin left of it", 49, -96, 2, 58, 104, true, 100},
        {"tops within 3", -5, -98, 2, 5, 100, false, 0},
    };
    object *other = box_at(100, 100, 50, 20);
    object *b = box_at(10, 200, 40, 20);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Margin margin(k.margin);
        // A drag moves from where the box stands, so each case first undoes the previous one.
        move_box(b, 10, 200, 40, 20);
        drag(b, k.dx, k.dy);
        EXPECT_DOUBLE_EQ(rect(b).x, k.want_x);
        EXPECT_DOUBLE_EQ(rect(b).y, k.want_y);
        EXPECT_DOUBLE_EQ(rect(b).width, 40);
        qrect g{};
        EXPECT_EQ(guide(true, g), k.vertical_guide);
        if (k.vertical_guide) {
            EXPECT_DOUBLE_EQ(g.x, k.guide_x);
            // From the higher top to the lower bottom of the two boxes.
            EXPECT_DOUBLE_EQ(g.y, std::min(rect(b).y, 100.0));
            EXPECT_DOUBLE_EQ(g.y + g.height, std::max(rect(b).y + 20, 120.0));
        }
        canvas()->endMoveBoxes();
        EXPECT_TRUE(guides().empty()) << "a pointer gesture's guides go at its end";
    }
    (void)other;
}

TEST_F(CanvasSnapping, TheGridTakesAnAxisNothingElseSnappedAndArrowKeysMoveExactly) {
    object_attr_setlong(view_, gensym("gridsnap"), 1);
    object_attr_setlong(view_, gensym("snaptoobjects"), 0);
    object *b = box_at(10, 200, 40, 20);
    drag(b, 22, 3); // (32, 203) to the grid
    const qrect gridded = rect(b);
    canvas()->endMoveBoxes();
    double gx = 32, gy = 203;
    // The expected point is asked of the patcher, so the test holds for whatever grid size it has.
    jpatcher_snappointtogrid(p_, &gx, &gy);
    EXPECT_DOUBLE_EQ(gridded.x, gx);
    EXPECT_DOUBLE_EQ(gridded.y, gy);

    // Arrow keys: tolerance 0 and nothing applied, but an exact alignment
    // shows its guide until the delay after the last key.
    object_attr_setlong(view_, gensym("gridsnap"), 0);
    object_attr_setlong(view_, gensym("snaptoobjects"), 1);
    object *other = box_at(100, 100, 50, 20);
    move_box(b, 99, 150, 40, 20);
    // From 99 one unit reaches exactly 100, the other box's left edge.
    drag(b, 1, 0, false);
    EXPECT_DOUBLE_EQ(rect(b).x, 100);
    qrect g{};
    EXPECT_TRUE(guide(true, g));
    canvas()->endMoveBoxes();
    EXPECT_FALSE(guides().empty()) << "kept between key presses";
    // A new gesture, counted from 100. A pointer would be drawn back from 101, which is within 3;
    // a key press must not be, or the box could never leave the edge in single steps.
    drag(b, 1, 0, false); // one more unit: no longer aligned, not pulled back
    EXPECT_DOUBLE_EQ(rect(b).x, 101);
    EXPECT_TRUE(guides().empty());
    canvas()->endMoveBoxes();
    (void)other;
}

TEST_F(CanvasSnapping, AnOutletLinesUpWithTheInletItIsConnectedTo) {
    TestBox *upper = ready(100, 100, 60, 20), *lower = ready(40, 200, 60, 20);
    ASSERT_NE(line(p_, upper, 0, lower, 0), nullptr);
    qpt start{}, end{};
    object *connection = jpatcher_get_firstline(p_);
    object_attr_getpt(connection, gensym("startpoint"), &start);
    object_attr_getpt(connection, gensym("endpoint"), &end);
    // Both boxes are 60 wide and use their first outlet and inlet, so the shift equals the
    // difference of their left edges, 40 - 100. Adding 2 leaves the line that far from straight.
    const double shift = end.x - start.x; // -60
    drag(&upper->b.b_ob, shift + 2, 0);   // within 3 of straight
    // The start point is read again because it moved with the upper box; the end point still
    // holds, as the lower box did not move.
    object_attr_getpt(connection, gensym("startpoint"), &start);
    EXPECT_DOUBLE_EQ(start.x, end.x);
    qrect g{};
    ASSERT_TRUE(guide(true, g));
    EXPECT_DOUBLE_EQ(g.x, end.x + 4);
    // The guide runs between the boxes, from 4 below the start point to 4 above the end point.
    EXPECT_DOUBLE_EQ(g.y, start.y + 4);
    EXPECT_DOUBLE_EQ(g.y + g.height, end.y - 4);
    canvas()->endMoveBoxes();
}

TEST_F(CanvasSnapping, SizingFromTheBottomRightSnapsOnlyThoseEdges) {
    object *other = box_at(100, 100, 50, 40);
    object *b = box_at(20, 102, 40, 20); // its top 2 from the other's
    atom a;
    atom_setobj(&a, b);
    canvas()->setSelectedBoxes(1, &a);
    canvas()->updateMouseNearParameters(1, canvas()->boxComponentFromBox(b), 0);
    canvas()->beginSizeBoxes(1, &a, true, SIZING_BOTTOMRIGHT);
    // 20 + 40 + 88 = 148 snaps to 150 by widening the box to 130, with x left at 20. The top is
    // also 2 from an edge but must not follow.
    canvas()->sizeBoxes(88, 0); // right edge to 148, 2 short of the other's
    EXPECT_DOUBLE_EQ(rect(b).y, 102) << "the top is not in the set";
    EXPECT_DOUBLE_EQ(rect(b).x, 20);
    EXPECT_DOUBLE_EQ(rect(b).x + rect(b).width, 150);
    canvas()->endSizeBoxes();
    EXPECT_EQ(SizingPatcherComponentListener::edgesForSizingMode(SIZING_BOTTOMRIGHT),
              SizingPatcherComponentListener::EdgeRight | SizingPatcherComponentListener::EdgeBottom);
    EXPECT_EQ(SizingPatcherComponentListener::edgesForSizingMode(SIZING_TOPLEFT),
              SizingPatcherComponentListener::EdgeLeft | SizingPatcherComponentListener::EdgeTop);
    (void)other;
}

TEST_F(CanvasSnapping, ReadOutsGoToTheClueWindowOrABubbleBesideTheBoxes) {
    // Restores the user's value at the end of the test, including after the direct change to 1
    // further down.
    Pref bubbles("layoutbubbles", 0);
    // Without snapping the read-out shows exactly the distances passed in: 100 + 12 = 112 and 50 -
    // 3 = 47.
    object_attr_setlong(view_, gensym("snaptoobjects"), 0);
    object *b = box_at(100, 50, 40, 20);
    drag(b, 12, -3);
    symbol *d = object_attr_getsym(b, gensym("description"));
    const std::string want = std::string(d ? d->name : "") + "\nΔx: 12 Δy: -3, x: 112 y: 47";
    EXPECT_STREQ(qor::jclue_current().headline, "Move Object");
    EXPECT_EQ(std::string(qor::jclue_current().text), want);
    canvas()->endMoveBoxes();
    EXPECT_STREQ(qor::jclue_current().text, "");

    object *c = box_at(200, 50, 40, 20);
    atom both[2];
    atom_setobj(both, b);
    atom_setobj(both + 1, c);
    canvas()->setSelectedBoxes(2, both);
    canvas()->beginSizeBoxes(2, both, true, SIZING_RIGHT);
    canvas()->sizeBoxes(5, 0);
    EXPECT_STREQ(qor::jclue_current().headline, "Size Objects");
    // Two boxes share no single position or description, so only the change is shown.
    EXPECT_STREQ(qor::jclue_current().text, "Δw: 5 Δh: 0");
    canvas()->endSizeBoxes();

    // With layout bubbles, a bubble on the desktop carries the text.
    preferences_setlong("layoutbubbles", 1);
    canvas()->setSelectedBoxes(2, both);
    canvas()->updateMouseNearParameters(1, canvas()->boxComponentFromBox(b), 0);
    canvas()->beginMoveBoxes(2, both, "Move", true);
    canvas()->moveBoxes(4, 4);
    MyBubbleMessageComponent *bubble = nullptr;
    // The bubble is a desktop window of its own and not a child of the canvas, so it is looked for
    // among the desktop's components.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        if (auto *m = dynamic_cast<MyBubbleMessageComponent *>(
                juce::Desktop::getInstance().getComponent(i)))
            bubble = m;
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getText(), juce::String::fromUTF8("Δx: 4 Δy: 4"));
    canvas()->endMoveBoxes();
}

} // namespace
