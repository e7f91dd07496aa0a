// The scaling overlay driven by pointer events on its handles: positions
// and sizes scaled from the frame at the press (Command swapping the
// mode), line corners from the list saved at the first step, one undo
// step per drag, the read-out and the hit test.
#include "support/held_keys.h"
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/components/box_scaling_component.h"
#include "windows/clue/clue_window.h"

#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"
#include "runtime/startup/startup_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

using namespace qor::test;

juce::MouseEvent event_at(juce::Component *c, juce::Point<float> at, juce::Point<float> down,
                          bool dragged) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, c, c, now, down, now, 1, dragged);
}

class Scaling : public CanvasTest {
protected:
    qrect rect(object *b) {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // Presses at a handle's centre and drags it by (dx, dy) canvas units,
    // in the given number of equal steps, then releases.
    void drag_handle(BoxScalingComponent &s, int handle, double dx, double dy, int steps = 1,
                     bool release = true) {
        const double zoom = canvas()->getZoomFactor();
        const juce::Point<float> down =
            handle == BoxScalingComponent::kMovePosition
                ? s.getLocalBounds().getCentre().toFloat()
                : ((s.getRectangleBounds(handle).getCentre() + juce::Point<double>(6, 6)) * zoom)
                      .toFloat();
        s.mouseDown(event_at(&s, down, down, false));
        for (int i = 1; i <= steps; i++) {
            const juce::Point<float> to =
                down + juce::Point<float>(float(dx * zoom), float(dy * zoom));
            s.mouseDrag(event_at(&s, to, down, true));
        }
        if (release)
            s.mouseUp(event_at(&s, down, down, true));
    }
    undomanager *undo() { return jpatchercontroller_undomanager(jpatcher_get_controller(p_)); }
};

TEST_F(Scaling, TheRightHandleScalesSpacingAndSizesOrOnlySpacingWithCommand) {
    object *a = &ready(100, 100, 20, 20)->b.b_ob, *b = &ready(130, 100, 20, 20)->b.b_ob;
    atom both[2];
    atom_setobj(both, a);
    atom_setobj(both + 1, b);
    const struct {
        const char *what;
        BoxScalingComponent::Mode mode;
        int keys;
        double want_bx, want_w, want_h;
    } cases[] = {
        {"scale: spacing and sizes doubled", BoxScalingComponent::Scale, 0, 160, 40, 40},
        {"scale with Command: spacing only", BoxScalingComponent::Scale,
         juce::ModifierKeys::commandModifier, 160, 20, 20},
        {"space: spacing only", BoxScalingComponent::Space, 0, 160, 20, 20},
        {"space with Command: sizes too", BoxScalingComponent::Space,
         juce::ModifierKeys::commandModifier, 160, 40, 40},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        move_box(a, 100, 100, 20, 20);
        move_box(b, 130, 100, 20, 20);
        const size_t steps = undo()->u_undostack->size();
        BoxScalingComponent s(canvas(), k.mode, 2, both, true);
        double x, y, w, h;
        s.getBoundsCanvasRelative(x, y, w, h);
        EXPECT_DOUBLE_EQ(w, 50 + 12) << "the frame is the span grown by the margin";
        HeldKeys held(k.keys);
        drag_handle(s, SIZING_RIGHT, 50, 0, 2);
        EXPECT_DOUBLE_EQ(rect(a).x, 100);
        EXPECT_DOUBLE_EQ(rect(b).x, k.want_bx);
        EXPECT_DOUBLE_EQ(rect(b).width, k.want_w);
        EXPECT_DOUBLE_EQ(rect(b).height, k.want_h);
        // One step for the whole drag (a step may merge with the last
        // one of the same name).
        ASSERT_GE(undo()->u_undostack->size(), 1u);
        EXPECT_LE(undo()->u_undostack->size(), steps + 1);
        EXPECT_EQ(std::string(undo()->u_undostack->front()->c_name).rfind("Scale", 0), 0u);
    }
}

// The corners lie off the columns of the outlet and the inlet and off each
// other's height: a corner level with its neighbour or near an end's
// column is pulled onto that column by the line itself, which would hide
// whether the overlay moved it.
TEST_F(Scaling, LineCornersScaleFromTheListSavedAtTheFirstStep) {
    TestBox *a = ready(100, 100, 20, 20), *b = ready(130, 100, 20, 20);
    object *l = line(p_, a, 0, b, 0);
    ASSERT_NE(l, nullptr);
    atom corners[4];
    atom_setfloat(corners, 60);
    atom_setfloat(corners + 1, 150);
    atom_setfloat(corners + 2, 200);
    atom_setfloat(corners + 3, 170);
    object_attr_setvalueof(l, gensym("midpoints"), 4, corners);
    qlong n = 0;
    atom *points = nullptr;
    object_attr_getvalueof(l, gensym("midpoints"), &n, &points);
    ASSERT_EQ(n, 4);
    ASSERT_DOUBLE_EQ(atom_getfloat(points), 60) << "the layout must leave the corners free";
    ASSERT_DOUBLE_EQ(atom_getfloat(points + 2), 200);
    sysmem_freeptr(points);
    atom both[2];
    atom_setobj(both, &a->b.b_ob);
    atom_setobj(both + 1, &b->b.b_ob);
    BoxScalingComponent s(canvas(), BoxScalingComponent::Space, 2, both, true);
    // The frame spans the boxes and the line as drawn, inside the margin.
    double fx, fy, fw, fh;
    s.getBoundsCanvasRelative(fx, fy, fw, fh);
    fx += 6;
    fw -= 12;
    const double sx = (fw + 50) / fw;
    // Three steps to the same point: scaling each step's corners again
    // would carry them further every step.
    drag_handle(s, SIZING_RIGHT, 50, 0, 3);
    n = 0;
    points = nullptr;
    object_attr_getvalueof(l, gensym("midpoints"), &n, &points);
    ASSERT_EQ(n, 4);
    // The right edge went 50 further: x scales from the frame's left, y stays.
    const double want[4] = {fx + (60 - fx) * sx, 150, fx + (200 - fx) * sx, 170};
    for (int k = 0; k < 4; k++)
        EXPECT_DOUBLE_EQ(atom_getfloat(points + k), want[k]) << "coordinate " << k;
    sysmem_freeptr(points);
}

TEST_F(Scaling, TheReadOutAndTheHitTestFollowTheHandles) {
    qor::application_object_init();
    const qlong was = preferences_getlong("layoutbubbles");
    preferences_setlong("layoutbubbles", 0);
    object *a = &ready(100, 100, 20, 20)->b.b_ob, *b = &ready(130, 100, 20, 20)->b.b_ob;
    atom both[2];
    atom_setobj(both, a);
    atom_setobj(both + 1, b);
    BoxScalingComponent s(canvas(), BoxScalingComponent::Scale, 2, both, true);
    drag_handle(s, SIZING_RIGHT, 50, 0, 1, false);
    EXPECT_STREQ(qor::jclue_current().headline, "Scale Objects");
    EXPECT_STREQ(qor::jclue_current().text, "width=200.0% height=200.0%");
    s.mouseUp(event_at(&s, {0, 0}, {0, 0}, true));

    // Inside the frame: a move, with the distance read out whole.
    drag_handle(s, BoxScalingComponent::kMovePosition, 12.4, -3, 1, false);
    EXPECT_STREQ(qor::jclue_current().headline, "Move Objects");
    EXPECT_STREQ(qor::jclue_current().text, "Δx=12 Δy=-3");
    s.mouseUp(event_at(&s, {0, 0}, {0, 0}, true));
    preferences_setlong("layoutbubbles", was);

    // Handles take presses first; inside the frame only while moving is
    // allowed.
    const double zoom = canvas()->getZoomFactor();
    const juce::Point<int> corner = ((s.getRectangleBounds(SIZING_TOPLEFT).getCentre() +
                                      juce::Point<double>(6, 6)) * zoom).toInt();
    EXPECT_EQ(s.sizingModeForPosition(corner.x, corner.y), int(SIZING_TOPLEFT));
    const juce::Point<int> inside(s.getWidth() / 3, s.getHeight() / 2);
    EXPECT_TRUE(s.hitTest(inside.x, inside.y));
    s.setAllowMoveSizingMode(false);
    EXPECT_FALSE(s.hitTest(inside.x, inside.y));
    EXPECT_EQ(s.getRectangleBounds(12), juce::Rectangle<double>());
}

} // namespace
