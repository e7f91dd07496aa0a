// The assistance bubble of an inlet or outlet: a ring of 3 × zoom pixels
// on the inlet's or outlet's centre, the body clear of the box (below it
// for an outlet, above for an inlet), leaning away from a line being
// drawn.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/assistance_component.h"
#include "patcherview/components/box_component.h"

#include "graphics/bubbles/my_bubble_message_component.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/preferences.h"

namespace {

using namespace qor::test;

// Turns the assistance preference on for each test and puts the saved value back afterwards. One
// test drives the whole path: the canvas is told which inlet or outlet the mouse is near, an
// AssistanceComponent shows the bubble for it, and the bubble's geometry is compared in screen
// pixels. The other test places a bubble directly, with no canvas state involved.
class AssistanceBubble : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        was_ = preferences_getlong("assistance");
        preferences_setlong("assistance", 1);
    }
    void TearDown() override {
        preferences_setlong("assistance", was_);
        // The near state is cleared while the view still exists: canvas() reads through view_,
        // which the base TearDown frees.
        canvas()->updateMouseNearParameters(0, nullptr, 0);
        CanvasTest::TearDown();
    }
    qlong was_ = 0;
};

TEST_F(AssistanceBubble, TheRingMarksTheInletOrOutletAndTheBodyStaysClearOfTheBox) {
    TestBox *t = ready(120, 120, 80, 22);
    // One inlet and one outlet, so that index 0, used for both the hit and the placement below,
    // exists on either side.
    inlet_append(t, t, nullptr, nullptr);
    outlet_append(t, nullptr, nullptr);
    BoxComponent *bc = canvas()->boxComponentFromBox(&t->b.b_ob);
    ASSERT_NE(bc, nullptr);
    const struct {
        const char *what;
        double zoom;
        int hit; // 2 inlet, 3 outlet
        bool below;
    } cases[] = {
        {"an inlet", 1.0, 2, false},
        {"an outlet", 1.0, 3, true},
        {"an outlet at 200%", 2.0, 3, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(object_attr_setfloat(view_, gensym("zoomfactor"), k.zoom), QERR_NONE);
        canvas()->updateMouseNearParameters(k.hit, bc, 0);
        AssistanceComponent assistance(canvas());
        assistance.show();
        MyBubbleMessageComponent *bubble = assistance.getBubble();
        ASSERT_NE(bubble, nullptr);
        EXPECT_TRUE(bubble->getUseCircle());
        EXPECT_FLOAT_EQ(bubble->getCircleRadius(), float(3 * k.zoom));

        qrect io{};
        // The placement is relative to the box's corner, hence the 120 added to both coordinates
        // before converting to the screen.
        jbox_ioplacement(&t->b.b_ob, nullptr, 0, &io, nullptr, k.hit == 3 ? 1 : 0);
        juce::Point<int> centre, top_left, bottom_right;
        canvas()->canvasToScreen(120 + io.x + io.width / 2, 120 + io.y + io.height / 2, centre.x,
                                 centre.y);
        canvas()->canvasToScreen(120, 120, top_left.x, top_left.y);
        // The box's far corner in canvas units: 120 + 80 and 120 + 22.
        canvas()->canvasToScreen(200, 142, bottom_right.x, bottom_right.y);
        EXPECT_EQ(bubble->getTip(), centre);
        // The window holds the ring round the point.
        const juce::Rectangle<int> window = bubble->getScreenBounds();
        // The ring's leftmost and rightmost points, 3 pixels from the centre at 100% and 6 at
        // 200%.
        EXPECT_TRUE(window.contains(centre.translated(-int(3 * k.zoom), 0)));
        EXPECT_TRUE(window.contains(centre.translated(int(3 * k.zoom), 0)));
        // The text's body lies wholly outside the box.
        const juce::Rectangle<int> body =
            bubble->getContentArea().translated(window.getX(), window.getY());
        const auto box =
            juce::Rectangle<int>::leftTopRightBottom(top_left.x, top_left.y, bottom_right.x,
                                                     bottom_right.y);
        EXPECT_FALSE(body.intersects(box)) << body.toString() << " over " << box.toString();
        if (k.below)
            EXPECT_GE(body.getY(), box.getBottom());
        else
            EXPECT_LE(body.getBottom(), box.getY());
    }
}

TEST_F(AssistanceBubble, ABiasLeansTheBodyAwayFromThePoint) {
    // This rectangle covers y 400 to 421, so its bottom is 422 and the tip lies on its last row,
    // near the left end, as an outlet's would.
    const juce::Rectangle<int> avoid(400, 400, 80, 22);
    const juce::Point<int> tip(410, 421);
    for (int bias : {1, 0, -1}) {
        SCOPED_TRACE(bias);
        // The pointer turns null if the bubble is deleted elsewhere, so the delete at the end of
        // the loop cannot free it twice.
        juce::Component::SafePointer<MyBubbleMessageComponent> bubble(new MyBubbleMessageComponent);
        bubble->setUseCircle(true, 3, true, false);
        bubble->setBias(bias);
        bubble->showAt(tip, avoid, "a long enough assistance text");
        const juce::Rectangle<int> body =
            bubble->getContentArea().translated(bubble->getX(), bubble->getY());
        // A positive bias puts the body's centre right of the tip, a negative one left; zero
        // centres it, give or take a pixel of rounding.
        if (bias > 0)
            EXPECT_GT(body.getCentreX(), tip.x);
        else if (bias < 0)
            EXPECT_LT(body.getCentreX(), tip.x);
        else
            EXPECT_NEAR(body.getCentreX(), tip.x, 1);
        EXPECT_GE(body.getY(), avoid.getBottom());
        delete bubble.getComponent();
    }
}

} // namespace
