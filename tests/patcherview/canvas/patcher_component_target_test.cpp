// Which inlet a pending patch line would join: the pointer's history and
// drag line, the mouse-near reports in order, and the target search as
// tables of box layouts and pointer histories.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/components/box_component.h"

#include "boxes/base/box_record.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Every report of the canvas a test listens to, in order.
class Recorder : public PatcherComponentListener {
public:
    // The log is borrowed from the fixture. The canvas owns the recorder and may still report
    // while it is torn down, so the log must outlive it.
    explicit Recorder(std::vector<std::string> *log) : log_(log) {}
    // All kinds of report go into one log, which lets a test check the order between an exit and
    // the enter that follows it.
    void mouseEnterBox(PatcherComponent *) override { log_->push_back("enter box"); }
    void mouseExitBox(PatcherComponent *) override { log_->push_back("exit box"); }
    void mouseEnterInletArea(PatcherComponent *) override { log_->push_back("enter inlet"); }
    void mouseExitInletArea(PatcherComponent *) override { log_->push_back("exit inlet"); }
    void mouseEnterLine(PatcherComponent *) override { log_->push_back("enter line"); }
    void mouseExitLine(PatcherComponent *) override { log_->push_back("exit line"); }
    void mouseConnectBegin(PatcherComponent *) override { log_->push_back("connect begin"); }
    void mouseConnectEnd(PatcherComponent *) override { log_->push_back("connect end"); }

private:
    std::vector<std::string> *log_;
};

class Target : public CanvasTest {
protected:
    // Several tests end with a line still being drawn, so it is abandoned here while the canvas
    // and its boxes still exist.
    void TearDown() override {
        canvas()->abandonPendingLine(true);
        CanvasTest::TearDown();
    }
    // A box with the given numbers of inlets and outlets.
    object *io_box(double x, double y, double w, double h, int inlets, int outlets) {
        TestBox *t = box(p_);
        object *b = &t->b.b_ob;
        // Inlets and outlets are added until the wanted number is reached, and before the box is
        // made ready. The numbers are minimums: a box that already had more would keep them.
        while (jbox_numinlets(b) < inlets)
            inlet_append(t, t, nullptr, nullptr);
        while (jbox_numoutlets(b) < outlets)
            outlet_append(t, nullptr, nullptr);
        jbox_ready(&t->b);
        const qrect r{x, y, w, h};
        jbox_set_patching_rect(b, &r);
        return b;
    }
    // The centre of an inlet in canvas coordinates.
    static qpt inlet_centre(object *b, long i) {
        qrect r, io;
        jbox_get_patching_rect(b, &r);
        // The placement is relative to the box, so the box's corner is added to reach canvas
        // coordinates.
        jbox_ioplacement(b, nullptr, i, &io, nullptr, 0);
        return {r.x + io.x + io.width / 2, r.y + io.y + io.height / 2};
    }
    // Pointer history from the oldest point to the newest, then the search
    // at the newest.
    void pointer(std::vector<qpt> path) {
        // Clearing first makes the direction depend on this path alone. The last point serves both
        // as the end of the history and as the search position, so the path must not be empty.
        canvas()->clearMouseHistory();
        for (const qpt &p : path)
            canvas()->addCanvasPointToHistory(p.x, p.y);
        canvas()->updateHighlightedInletOrOutlet(path.back().x, path.back().y);
    }
    // What the listeners heard; it outlives every call the canvas makes.
    std::vector<std::string> log;
    object *near_box() const {
        // The nearest component may be missing or something other than a box; both give null.
        auto *c = dynamic_cast<BoxComponent *>(canvas()->getMouseNearComponent());
        return c ? c->getBox() : nullptr;
    }
};

TEST_F(Target, TheHistoryKeepsTenPointsAndTheDragLineNeedsFourUnitsOfMovement) {
    PatcherComponent *c = canvas();
    juce::Line<float> line;
    EXPECT_FALSE(c->getMouseDragLine(line)) << "no history";
    c->addCanvasPointToHistory(0, 0);
    EXPECT_FALSE(c->getMouseDragLine(line)) << "one point";
    c->addCanvasPointToHistory(3, 2);
    EXPECT_FALSE(c->getMouseDragLine(line)) << "moved 3.6 units";
    // The movement is measured from the oldest point to the newest: (0, 0) to (4, 0) is exactly 4
    // and is enough. The line starts at the newest point and runs 200 units onward, to 204; the
    // middle point (3, 2) does not tilt it.
    c->addCanvasPointToHistory(4, 0);
    ASSERT_TRUE(c->getMouseDragLine(line));
    EXPECT_EQ(line.getStart(), juce::Point<float>(4, 0));
    EXPECT_EQ(line.getEnd(), juce::Point<float>(204, 0));
    // Twelve points: the two oldest fall out, so the line runs from the
    // third.
    c->clearMouseHistory();
    // The points run from y = 0 to y = 110. The ten newest, 20 to 110, are kept, so the line
    // starts at 110 and ends at 110 + 200 = 310.
    for (int i = 0; i < 12; i++)
        c->addCanvasPointToHistory(100, 10.0 * i);
    EXPECT_EQ(c->getMouseHistorySize(), 10);
    ASSERT_TRUE(c->getMouseDragLine(line));
    EXPECT_EQ(line.getStart(), juce::Point<float>(100, 110));
    EXPECT_EQ(line.getEnd(), juce::Point<float>(100, 310));
}

TEST_F(Target, ExitReportsComeBeforeEnterReportsAndAnUnchangedStateReportsNothing) {
    canvas()->addListener(std::make_unique<Recorder>(&log));
    object *b = box_at(10, 10, 50, 20);
    BoxComponent *bc = canvas()->boxComponentFromBox(b);
    // Type 1 is a box, 2 an inlet and 0 nothing. The repeated call adds no entry, and the move
    // from box to inlet logs the exit first.
    canvas()->updateMouseNearParameters(1, bc, 0);
    canvas()->updateMouseNearParameters(1, bc, 0);
    canvas()->updateMouseNearParameters(2, bc, 1);
    canvas()->updateMouseNearParameters(0, nullptr, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter box", "exit box", "enter inlet",
                                             "exit inlet"}));
}

// From the outlet of a source at the top left, aiming at a target box.
TEST_F(Target, TheSearchHonoursTheSourceTheWedgeTheVerticalRuleAndTies) {
    struct Case {
        const char *why;
        qrect target;            // the target box's rectangle
        std::vector<qpt> path;   // pointer history, oldest first
        bool segmented;
        long hits;               // the target's inlet found, or -1
    };
    // The source ends at y = 30 and every target has two inlets. Creeping from 198 to 200 is under
    // 4 units, so there is no drag line and the nearer inlet, index 1, wins. Moving right, the
    // line runs from 200 to 400, away from the box. At y = 320 the inlets are about 120 units up,
    // beyond the 100 the square reaches. The last two cases share a target whose top, 20, lies
    // above the source's bottom; it counts only with the pointer on it.
    const Case cases[] = {
        {"pointer right over the inlet", {200, 200, 60, 20}, {{205, 203}}, false, 0},
        {"inlet 80 to the left while moving steadily right", {120, 200, 60, 20},
         {{160, 205}, {180, 205}, {200, 205}}, false, -1},
        {"the same inlet while creeping", {120, 200, 60, 20},
         {{198, 205}, {199, 205}, {200, 205}}, false, 1},
        {"the same inlet while moving towards it", {120, 200, 60, 20},
         {{260, 205}, {230, 205}, {200, 205}}, false, 1},
        {"segmented: near but not under the pointer", {200, 200, 60, 20}, {{195, 195}}, true, -1},
        {"segmented: right under the pointer", {200, 200, 60, 20}, {{205, 205}}, true, 0},
        {"out of the 200-unit square", {200, 200, 60, 20}, {{200, 320}}, false, -1},
        {"pointer below the source, target's top above the source's bottom",
         {80, 20, 60, 20}, {{85, 60}}, false, -1},
        {"the same target with the pointer on it", {80, 20, 60, 20}, {{85, 25}}, false, 0},
    };
    object *src = io_box(10, 10, 50, 20, 1, 1);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        object *dst = io_box(k.target.x, k.target.y, k.target.width, k.target.height, 2, 0);
        // The mode is set before the connection starts, so the line is drawn in that mode from its
        // beginning.
        canvas()->setSegmentedCordMode(k.segmented);
        ASSERT_NE(canvas()->startConnecting(src, 0, true), nullptr);
        pointer(k.path);
        if (k.hits >= 0) {
            EXPECT_EQ(canvas()->getMouseNearType(), 2);
            EXPECT_EQ(near_box(), dst);
            EXPECT_EQ(canvas()->getMouseNearIndex(), k.hits);
        } else {
            // A miss must leave the target neither as an inlet nor as the box under the pointer.
            EXPECT_NE(near_box(), dst);
            EXPECT_NE(canvas()->getMouseNearType(), 2);
        }
        canvas()->abandonPendingLine(true);
        canvas()->setSegmentedCordMode(false);
        // The target is freed after the line is abandoned, so it cannot compete as a candidate in
        // the next case.
        object_free(dst);
    }
}

TEST_F(Target, BackOverTheSourceHighlightsTheSourceAndNoInlet) {
    object *src = io_box(10, 10, 50, 20, 1, 1);
    io_box(10, 100, 50, 20, 1, 0);
    ASSERT_NE(canvas()->startConnecting(src, 0, true), nullptr);
    // The pointer moves up and ends at y = 15, inside the source's 10 to 30. The second box gives
    // the search another inlet it could have chosen wrongly.
    pointer({{30, 50}, {30, 15}});
    EXPECT_EQ(canvas()->getMouseNearType(), 1);
    EXPECT_EQ(near_box(), src);
}

TEST_F(Target, ABackgroundBoxIsNoTargetWhileTheBackgroundIsLocked) {
    object *src = io_box(10, 10, 50, 20, 1, 1);
    object *bg = io_box(100, 100, 60, 20, 1, 0);
    object_attr_setlong(bg, gensym("background"), 1);
    // Both settings are needed to exclude the box: its own background flag and the patcher's lock.
    // Lifting the lock alone, with the same line still pending, makes it a target again.
    object_attr_setlong(p_, gensym("bglocked"), 1);
    ASSERT_NE(canvas()->startConnecting(src, 0, true), nullptr);
    pointer({{inlet_centre(bg, 0).x, inlet_centre(bg, 0).y}});
    EXPECT_NE(near_box(), bg);
    object_attr_setlong(p_, gensym("bglocked"), 0);
    // The pointer is sent again because the highlight is worked out on pointer updates, not when
    // the attribute changes.
    pointer({{inlet_centre(bg, 0).x, inlet_centre(bg, 0).y}});
    EXPECT_EQ(near_box(), bg);
}

TEST_F(Target, TwoInletsAtTheSameDistanceGoToTheFirstCandidateAndTheLowerInlet) {
    object *src = io_box(10, 10, 50, 20, 1, 1);
    object *a = io_box(100, 100, 60, 20, 2, 0);
    object *b = io_box(100, 140, 60, 20, 2, 0);
    ASSERT_NE(canvas()->startConnecting(src, 0, true), nullptr);
    // Halfway between the two boxes' first inlets and equally far from
    // box a's two inlets' row.
    const qpt ia = inlet_centre(a, 0), ib = inlet_centre(b, 0);
    // The boxes are 40 units apart, so the point lies 20 below one first inlet and 20 above the
    // other.
    pointer({{ia.x, (ia.y + ib.y) / 2}});
    // Candidates come in the patcher's order of boxes.
    object *first = nullptr;
    // The expected winner is found by walking the patcher instead of assuming that creation order
    // and patcher order agree.
    for (object *o = jpatcher_get_firstobject(p_); o && !first; o = jbox_get_nextobject(o))
        if (o == a || o == b)
            first = o;
    EXPECT_EQ(near_box(), first);
    EXPECT_EQ(canvas()->getMouseNearIndex(), 0);
    // Between two inlets of one box: the lower inlet.
    const qpt i0 = inlet_centre(a, 0), i1 = inlet_centre(a, 1);
    // Five units above the row and midway between the inlets, both distances are equal, so index 0
    // shows that a later inlet must be strictly nearer to win.
    pointer({{(i0.x + i1.x) / 2, i0.y - 5}});
    EXPECT_EQ(near_box(), a);
    EXPECT_EQ(canvas()->getMouseNearIndex(), 0);
}

TEST_F(Target, StartingAndAbandoningReportsAndLeavesNoLine) {
    canvas()->addListener(std::make_unique<Recorder>(&log));
    object *src = io_box(10, 10, 50, 20, 1, 1);
    object *line = canvas()->startConnecting(src, 0, true);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(canvas()->getPendingLines().size(), 1u);
    EXPECT_EQ(jpatchline_get_box1(line), src);
    // While the line is pending it has a source but no destination box.
    EXPECT_EQ(jpatchline_get_box2(line), nullptr);
    canvas()->abandonPendingLine(true);
    EXPECT_TRUE(canvas()->getPendingLines().empty());
    // Abandoning removes the line from the patcher as well, not just from the canvas's list.
    EXPECT_EQ(jpatcher_get_firstline(p_), nullptr);
    // The size check guards front() and back(), which are undefined on an empty log. Only the two
    // ends are compared, so reports in between are allowed.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "connect begin");
    EXPECT_EQ(log.back(), "connect end");
}

} // namespace
