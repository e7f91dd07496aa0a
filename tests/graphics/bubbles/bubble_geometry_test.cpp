// Where a bubble goes and what its outline is, computed from the
// placement rules: beside a rectangle on the side with most room, at a
// point of a target with the bias, the arrow or rounded box and the
// window around it, the circle marker, and balanced lines from 251
// pixels.
#include "graphics/bubbles/my_bubble_message_component.h"

#include "tests/graphics/bubbles/bubble_child.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qor::test::in_child;

// The body in screen coordinates.
juce::Rectangle<int> body_of(const MyBubbleComponent &b) {
    // The content area is relative to the bubble's own window. Adding the window position makes it
    // comparable with the targets, which are given on the screen.
    return b.getContentArea().translated(b.getX(), b.getY());
}

TEST(BubbleGeometry, RectanglePlacementPutsTheTipDistanceAwayAndTheBody6Beyond) {
    in_child([] {
        // The targets are laid out from the edges of this area, so the expected side does not
        // depend on the size of the display.
        const juce::Rectangle<int> area = MyBubbleComponent::getAvailableSpace({200, 200});
        // A failed ASSERT only leaves this lambda. in_child then sees the failure and exits with
        // 1, which fails the test in the parent.
        ASSERT_GT(area.getWidth(), 400);
        enum Side { Left, Right, Above, Below };
        // A small target near one edge leaves the most room on the opposite side. The wide ones
        // leave 2 pixels at either side, so just above and below remain, and their height on the
        // screen decides between the two.
        const struct {
            const char *what;
            juce::Rectangle<int> target;
            Side side;
            int distance;
        } cases[] = {
            {"near the left edge", {area.getX() + 5, area.getCentreY(), 20, 11}, Right, 10},
            {"near the right edge", {area.getRight() - 25, area.getCentreY(), 20, 11}, Left, 10},
            {"wide, high up", {area.getX() + 2, area.getY() + 10, area.getWidth() - 4, 10}, Below, 10},
            {"wide, low down", {area.getX() + 2, area.getBottom() - 20, area.getWidth() - 4, 10},
             Above, 10},
            {"distance 1 (the print pop-up)", {area.getX() + 5, area.getCentreY(), 20, 11}, Right, 1},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            std::unique_ptr<MyBubbleMessageComponent> b(new MyBubbleMessageComponent());
            b->setShowArrow(true);
            b->setDistance(c.distance);
            b->setMargins(16, 16, 4);
            // A circle marker does not survive rectangle placement.
            b->setUseCircle(true, 6, 2, MyBubbleComponent::circleAtTip, false);
            b->showAt(c.target, "a bubble");
            EXPECT_FALSE(b->getUseCircle());
            EXPECT_TRUE(b->getCircleOutline().isEmpty());
            const juce::Rectangle<int> body = body_of(*b), &t = c.target;
            // The 4 is the third value given to setMargins: extra height below the body that
            // counts when the bubble is placed.
            const int H = body.getHeight() + 4, d = c.distance;
            juce::Point<int> tip;
            juce::Point<int> top_left;
            switch (c.side) {
            case Left:
                tip = {t.getX() - d, t.getCentreY()};
                // The body's right edge ends 6 before the tip. Centring uses H, so the body sits 2
                // pixels high: with a height of 20, H is 24 and the top is 12 above the tip.
                top_left = {tip.x - body.getWidth() - 6, tip.y - H / 2};
                break;
            case Right:
                // For the first row the target ends 25 pixels into the area, so with a distance of
                // 10 the tip is at 35 and the body starts at 41.
                tip = {t.getRight() + d, t.getCentreY()};
                top_left = {tip.x + 6, tip.y - H / 2};
                break;
            case Above:
                tip = {t.getCentreX(), t.getY() - d};
                // Here the extra height lies between the body and the tip, so the body ends 10
                // above the tip, 6 plus 4. In the case below it falls on the far side, and the gap
                // is just 6.
                top_left = {tip.x - body.getWidth() / 2, tip.y - H - 6};
                break;
            case Below:
                tip = {t.getCentreX(), t.getBottom() + d};
                top_left = {tip.x - body.getWidth() / 2, tip.y + 6};
                break;
            }
            EXPECT_EQ(b->getTip(), tip);
            EXPECT_EQ(body.getPosition(), top_left);
        }
    });
}

TEST(BubbleGeometry, PointPlacementGoesAboveOrBelowTheTargetAndBesideThePointByBias) {
    in_child([] {
        const juce::Rectangle<int> area = MyBubbleComponent::getAvailableSpace({200, 200});
        const int cx = area.getCentreX(), cy = area.getCentreY();
        // Points at 30 either side of the centre and 8 above or below it stay inside this 80 by 20
        // target, so each one picks a clear half.
        const juce::Rectangle<int> mid(cx - 40, cy - 10, 80, 20);
        const juce::Rectangle<int> top(cx - 40, area.getY() + 2, 80, 20);
        // The target is 20 high and starts 22 above the bottom, leaving 2 pixels under it, as the
        // top one has 2 above.
        const juce::Rectangle<int> bottom(cx - 40, area.getBottom() - 22, 80, 20);
        const int right_x = area.getRight() - 20;
        // This target runs up to the right edge of the area. A body right of the point would start
        // 15 further on and have 5 pixels left, so even a bias of 1 cannot keep it there.
        const juce::Rectangle<int> at_right(right_x - 40, cy - 10, 60, 20);
        // With a bias of 0 the point's half of the target picks the side, and 1 or -1 overrides it
        // horizontally. Lack of room overrides both. The last row's point lies exactly on the
        // vertical centre and goes below, so the centre counts as the lower half.
        const struct {
            const char *what;
            juce::Rectangle<int> target;
            juce::Point<int> point;
            int bias;
            bool above, left;
        } cases[] = {
            {"upper half, room above, left of centre", mid, {cx - 30, cy - 8}, 0, true, true},
            {"bias 1 turns it right", mid, {cx - 30, cy - 8}, 1, true, false},
            {"right of centre goes right", mid, {cx + 30, cy - 8}, 0, true, false},
            {"bias -1 goes left with room on the right", mid, {cx + 30, cy - 8}, -1, true, true},
            {"lower half goes below", mid, {cx + 30, cy + 8}, 0, false, false},
            {"no room above goes below", top, {cx + 30, top.getY() + 2}, 0, false, false},
            {"no room below goes above", bottom, {cx + 30, bottom.getBottom() - 2}, 0, true, false},
            {"the right edge sends it left whatever the bias", at_right, {right_x, cy}, 1, false,
             true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            std::unique_ptr<MyBubbleMessageComponent> b(new MyBubbleMessageComponent());
            b->setBias(c.bias);
            b->showAt(c.point.x, c.point.y, c.target, "a point bubble");
            const juce::Rectangle<int> body = body_of(*b);
            const int w = body.getWidth(), h = body.getHeight();
            // The vertical gap of 8 is measured from the target but the horizontal gap of 15 from
            // the point, so moving the point within one half shifts the body sideways only.
            EXPECT_EQ(body.getY(), c.above ? c.target.getY() - h - 8 : c.target.getBottom() + 8);
            EXPECT_EQ(body.getX(), c.left ? c.point.x - 15 - w : c.point.x + 15);
            // The tip lies 5 pixels from the point on both axes, towards the body. For the first
            // row that is (cx - 35, cy - 13).
            EXPECT_EQ(b->getTip(), c.point.translated(c.left ? -5 : 5, c.above ? -5 : 5));
            // A point bubble starts no duration.
            EXPECT_FALSE(b->isTimerRunning());
        }
    });
}

TEST(BubbleGeometry, TheWindowIsTheOutlineRoundedAndGrownByTheBorder) {
    in_child([] {
        const juce::Rectangle<int> target(400, 300, 30, 12);
        const struct {
            const char *what;
            bool arrow, at_point;
            double circle;
        } cases[] = {
            {"arrow beside the target", true, false, 0},
            {"rounded box beside the target", false, false, 0},
            {"rounded box at a point with its circle", false, true, 9.5},
            {"rounded box at a point", false, true, 0},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            std::unique_ptr<MyBubbleMessageComponent> b(new MyBubbleMessageComponent());
            b->setShowArrow(c.arrow);
            b->setMargins(16, 16, 6);
            b->setUseCircle(c.circle != 0, c.circle, 3, MyBubbleComponent::circleAtTip, true);
            if (c.at_point)
                b->showAt(target.getCentreX(), target.getBottom() - 2, target, "outline");
            else
                b->showAt(target, "outline");
            const juce::Rectangle<int> body = body_of(*b);
            const juce::Point<int> tip = b->getTip();
            // The outline, back in screen coordinates.
            juce::Path outline = b->getOutline();
            outline.applyTransform(
                juce::AffineTransform::translation(float(b->getX()), float(b->getY())));
            // The outline has fractional coordinates, while windows and bodies sit on whole
            // pixels, so the box is rounded before it is compared.
            const juce::Rectangle<float> o = outline.getBounds();
            juce::Rectangle<int> expect = o.toNearestInt();
            if (c.arrow) {
                // The arrow reaches the tip; the body holds the extra height.
                EXPECT_TRUE(outline.contains(juce::Point<float>(tip.toFloat()) +
                                             (body.getCentre() - tip).toFloat() * 0.05f));
                // The arrow may leave the body on any side, so the outer edge is the tip or the
                // body, whichever lies further out. The tolerance of one pixel allows for
                // fractions in the path.
                EXPECT_NEAR(o.getX(), float(juce::jmin(tip.x, body.getX())), 1.0f);
                EXPECT_NEAR(o.getRight(), float(juce::jmax(tip.x, body.getRight())), 1.0f);
                // The extra height is the 6 passed to setMargins above, and the outline includes
                // it under the body.
                EXPECT_EQ(juce::roundToInt(o.getBottom()), body.getBottom() + 6);
            } else {
                // Without an arrow the box is the body itself, and the extra height of 6 adds
                // nothing.
                EXPECT_EQ(expect, body);
            }
            if (c.circle != 0) {
                EXPECT_EQ(b->getCircleColour(), juce::Colours::blue.withAlpha(0.3f));
                juce::Path circle = b->getCircleOutline();
                circle.applyTransform(
                    juce::AffineTransform::translation(float(b->getX()), float(b->getY())));
                EXPECT_EQ(circle.getBounds().getCentre().roundToInt(), tip);
                // The value passed to setUseCircle is a radius, so 9.5 gives a circle 19 wide.
                EXPECT_FLOAT_EQ(circle.getBounds().getWidth(), float(2 * c.circle));
                // The circle can stick out of the box. The point is (415, 310), so for a bubble
                // below the target the tip is at height 315 and the circle spans 305.5 to 324.5,
                // while the body starts at 320. The window has to cover both.
                expect = expect.getUnion(circle.getBounds().toNearestInt());
            } else {
                EXPECT_TRUE(b->getCircleOutline().isEmpty());
            }
            // The border is added after rounding and after the union, 3 pixels on all four sides.
            EXPECT_EQ(b->getBounds(), expect.expanded(3));
        }
    });
}

TEST(BubbleGeometry, From251PixelsTheTextWrapsIntoBalancedLinesNoWiderThan250) {
    in_child([] {
        std::unique_ptr<MyBubbleMessageComponent> b(new MyBubbleMessageComponent());
        const juce::Font font = b->getFont();
        // Words until the line is just past 250 pixels.
        juce::String text;
        // Measuring with the bubble's own font keeps the test valid whatever font the system
        // supplies.
        while (font.getStringWidth(text) < 251)
            text += "word ";
        text = text.trimEnd();
        // Trimming the last space can bring the width back under 251. A narrow letter then
        // restores it in small steps, so the text ends close to the limit and tests the threshold
        // itself.
        while (font.getStringWidth(text) < 251)
            text += "i";
        b->setText(text);
        ASSERT_GE(b->getTextWidth(), 251);
        EXPECT_TRUE(b->isWrapped());
        const juce::TextLayout &layout = b->getTextLayout();
        ASSERT_GE(layout.getNumLines(), 2);
        // The large start value lets the first line set narrowest. It would remain if there were
        // no lines, which the ASSERT above rules out.
        float widest = 0, narrowest = 1e9f;
        for (int i = 0; i < layout.getNumLines(); ++i) {
            const auto range = layout.getLine(i).getLineBoundsX();
            widest = std::max(widest, range.getLength());
            narrowest = std::min(narrowest, range.getLength());
        }
        EXPECT_LE(widest, 250.0f);
        // Balanced: the lines are of like lengths, not one full and a stub.
        EXPECT_GT(narrowest, widest / 3);
        // The content size rounds the layout up to whole pixels and adds 8 to the width but
        // nothing to the height. A layout 130.2 wide and 30.5 high gives 139 by 31.
        int w = 0, h = 0;
        b->getContentSize(w, h);
        EXPECT_EQ(w, int(std::ceil(layout.getWidth())) + 8);
        EXPECT_EQ(h, int(std::ceil(layout.getHeight())));
    });
}

} // namespace
