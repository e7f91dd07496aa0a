// The round button at a box's left edge, in a real window: it appears
// when the pointer comes onto the box's strip, is drawn where the user
// sees it, tells the clue window what it does, and a click through the
// window's peer asks for the box's action menu and takes it away.
#include "tests/patcherview/canvas/canvas_fixture.h"
#include "tests/patcherview/canvas/document_window_editing_fixture.h"

#include "patcherview/components/box_component.h"
#include "patcherview/overlays/inspector_button_component.h"
#include "styles/colors/jcolor_juce.h"
#include "windows/clue/clue_window.h"
#include "support/menu_driver.h"

#include "qor/attr.h"

#include <cstdlib>

namespace {

using namespace qor::test;

bool near(juce::Colour a, juce::Colour b, int tolerance = 3) {
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

class InspectorButton : public DocumentWindowEditing {
protected:
    InspectorButtonComponent *button() const { return harness.canvas()->getInspectorButton(); }
    BoxComponent *component(object *b) const { return harness.canvas()->boxComponentFromBox(b); }
    juce::Colour pixel(int x, int y) {
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels().getPixelAt(x, y);
    }
};

TEST_F(InspectorButton, ShowsOnTheStripIsDrawnThereAndAClickAsksForTheMenu) {
    object *b = boxes[1]; // 80 x 22 at (20, 100)
    const juce::Colour before = pixel(10, 111);

    // Off the strip there is no button.
    harness.move(at(60, 111));
    EXPECT_EQ(button(), nullptr);

    harness.move(at(22, 111));
    ASSERT_NE(button(), nullptr);
    EXPECT_EQ(button()->getBoxComponent(), component(b));
    EXPECT_TRUE(component(b)->getHasInspectorButton());
    // 18 pixels, four fifths left of the box's edge, centred on the box.
    EXPECT_EQ(button()->getBounds().getWidth(), 18);
    EXPECT_EQ(button()->getBounds().getHeight(), 18);
    double x = 0, y = 0, w = 0, h = 0, bx = 0, by = 0, bw = 0, bh = 0;
    button()->getBoundsCanvasRelative(x, y, w, h);
    component(b)->getBoundsCanvasRelative(bx, by, bw, bh);
    EXPECT_DOUBLE_EQ(x, bx + BoxComponent::getMargin() - 0.8 * 18);
    EXPECT_DOUBLE_EQ(y + h / 2, by + bh / 2);

    // The pointer onto the button: the clue window says what it does.
    qor::jclue_setmessage("jpatcher", "inspectorbutton", "Shows its attributes.", "Inspector");
    harness.move(at(12, 111));
    EXPECT_STREQ(qor::jclue_current().headline, "Inspector");
    EXPECT_STREQ(qor::jclue_current().text, "Shows its attributes.");

    // The circle is drawn left of the box, where the canvas was bare.
    juce::Colour fill(0xffd8d8d8);
    jcolor_getjucecolor(gensym("patcher_circle_fill"), fill);
    const juce::Colour shown = pixel(10, 111);
    EXPECT_FALSE(near(shown, before)) << "the button is drawn";
    EXPECT_TRUE(near(shown, fill, 24)) << shown.toDisplayString(true).toStdString();

    const int requests = harness.canvas()->getCircleMenuRequests();
    // The menu the click opens waits for its answer: whether it stays up
    // depends on which window is active, so it is closed here when it does.
    bool up = false;
    with_menu(
        [&] {
            harness.click(at(12, 111));
            return 0;
        },
        [](juce::Component &) { juce::PopupMenu::dismissAllActiveMenus(); }, &up);
    EXPECT_EQ(harness.canvas()->getCircleMenuRequests(), requests + 1);
    EXPECT_EQ(button(), nullptr) << "the menu takes the button's place";
    EXPECT_FALSE(component(b)->getHasInspectorButton());

    // Back on the strip, then off onto the bare canvas: shown, then gone
    // with the clue window emptied.
    harness.move(at(22, 111));
    ASSERT_NE(button(), nullptr);
    harness.move(at(12, 111));
    harness.move(at(200, 250));
    EXPECT_EQ(button(), nullptr);
    EXPECT_STREQ(qor::jclue_current().headline, "");
}

TEST_F(InspectorButton, GoesWhenTheViewLocksOrItsBoxIsDeleted) {
    harness.move(at(22, 111));
    ASSERT_NE(button(), nullptr);
    object_attr_setchar(harness.view(), gensym("locked"), 1);
    EXPECT_EQ(button(), nullptr);
    object_attr_setchar(harness.view(), gensym("locked"), 0);

    harness.move(at(60, 111));
    harness.move(at(22, 111));
    ASSERT_NE(button(), nullptr);
    object_free(boxes[1]);
    EXPECT_EQ(button(), nullptr);
}

class InspectorButtonZoom : public CanvasTest {};

TEST_F(InspectorButtonZoom, KeepsEighteenPixelsAtAnyZoomAndFollowsItsBox) {
    object *b = &ready(100, 100, 60, 20)->b.b_ob;
    BoxComponent *bc = canvas()->boxComponentFromBox(b);
    ASSERT_NE(bc, nullptr);
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        ASSERT_EQ(object_attr_setfloat(view_, gensym("zoomfactor"), zoom), QERR_NONE);
        auto button = std::make_unique<InspectorButtonComponent>(bc);
        canvas()->getToolsLayer()->addAndMakeVisible(button.get());
        button->updateComponentBounds();
        EXPECT_EQ(button->getWidth(), 18);
        EXPECT_EQ(button->getHeight(), 18);
        const juce::Rectangle<int> first = button->getBounds();
        move_box(b, 140, 60, 60, 20);
        EXPECT_EQ(button->getBounds(), first.translated(int(40 * zoom), int(-40 * zoom)));
        move_box(b, 100, 100, 60, 20);
    }
}

} // namespace
