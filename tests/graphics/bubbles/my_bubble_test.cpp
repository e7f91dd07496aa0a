// Speech bubbles: placement beside a target on the side with most room,
// one-line and wrapped text, the lamp, painting, and their lifetime.
#include "graphics/bubbles/my_bubble_message_component.h"

#include "tests/graphics/bubbles/bubble_child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

using qor::test::in_child;

// A bubble owns itself; the tests end the ones they make.
MyBubbleMessageComponent *message_bubble() { return new MyBubbleMessageComponent(); }

// The targets are built from the area the bubble class reports, so the cases adapt to the screen
// they run on. In each one the chosen side fixes both distances: the tip lies 10 pixels off the
// target and the body 6 pixels beyond the tip.
TEST(Bubbles, TheSideWithMostRoomTakesTheBubble) {
    in_child([] {
        const juce::Rectangle<int> area = MyBubbleComponent::getAvailableSpace({100, 100});
        ASSERT_GT(area.getWidth(), 300);
        ASSERT_GT(area.getHeight(), 200);
        enum Side { Left, Right, Above, Below };
        const struct {
            const char *what;
            juce::Rectangle<int> target;
            // The side expected to win. With an area starting at x 0 the first target spans 5 to
            // 25, leaving 5 pixels on its left; the full-width targets leave 2 at either end, so
            // the choice falls between above and below.
            Side side;
        } cases[] = {
            {"near the left edge", {area.getX() + 5, area.getCentreY(), 20, 10}, Right},
            {"near the right edge", {area.getRight() - 25, area.getCentreY(), 20, 10}, Left},
            {"full width, high up", {area.getX() + 2, area.getY() + 10, area.getWidth() - 4, 10},
             Below},
            {"full width, low down", {area.getX() + 2, area.getBottom() - 20, area.getWidth() - 4, 10},
             Above},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            juce::Component::SafePointer<MyBubbleMessageComponent> b(message_bubble());
            b->showAt(c.target, "hi");
            const juce::Point<int> tip = b->getTip();
            // The content area is relative to the bubble but the tip is in screen coordinates, so
            // the body is moved by the bubble's position before they are compared.
            const juce::Rectangle<int> body =
                b->getContentArea().translated(b->getX(), b->getY()); // screen
            const juce::Rectangle<int> &t = c.target;
            switch (c.side) {
            case Right:
                EXPECT_EQ(tip, juce::Point<int>(t.getRight() + 10, t.getCentreY()));
                EXPECT_EQ(body.getX(), tip.x + 6);
                break;
            case Left:
                EXPECT_EQ(tip, juce::Point<int>(t.getX() - 10, t.getCentreY()));
                // getRight is the first column past the body, so the gap mirrors the other side: a
                // target at x 500 puts the tip at 490 and the body's end at 484.
                EXPECT_EQ(body.getRight(), tip.x - 6);
                break;
            case Below:
                EXPECT_EQ(tip, juce::Point<int>(t.getCentreX(), t.getBottom() + 10));
                EXPECT_EQ(body.getY(), tip.y + 6);
                break;
            case Above:
                EXPECT_EQ(tip, juce::Point<int>(t.getCentreX(), t.getY() - 10));
                EXPECT_EQ(body.getBottom(), tip.y - 6);
                break;
            }
            EXPECT_FALSE(b->getBounds().intersects(t));
            // The component is already freed when this call returns; the SafePointer turns null
            // where a plain pointer would dangle.
            b->fadeOutAndDelete();
            EXPECT_EQ(b.getComponent(), nullptr);
        }
    });
}

TEST(Bubbles, TextStaysOnOneLineUpTo250PixelsThenWrapsNoWiderThanThat) {
    in_child([] {
        // This bubble is never shown or faded out, so the unique_ptr is its one owner and frees
        // it.
        std::unique_ptr<MyBubbleMessageComponent> b(message_bubble());
        const juce::Font font = b->getFont();
        EXPECT_FLOAT_EQ(font.getHeight(), 13.0f);
        EXPECT_TRUE(font.isBold());
        juce::String wide;
        // Stops just before the next "m" would pass 250 pixels, which gives the longest run of
        // that letter that must still fit on one line, whatever font the machine supplies.
        while (font.getStringWidth(wide + "m") <= 250)
            wide += "m";
        ASSERT_LE(font.getStringWidth(wide), 250);
        int w = 0, h = 0;
        b->setText(wide);
        b->getContentSize(w, h);
        EXPECT_FALSE(b->isWrapped());
        // The 8 pixels are the margins on both sides of the text together; the wrapped limit below
        // allows the same 8 on top of 250.
        EXPECT_EQ(w, font.getStringWidth(wide) + 8);
        const int one_line = h;
        b->setText(wide + " and some more words to wrap");
        b->getContentSize(w, h);
        EXPECT_TRUE(b->isWrapped());
        EXPECT_LE(w, 250 + 8);
        EXPECT_GT(h, one_line);
        // Short text with line feeds is one line with blanks.
        b->setText("one\ntwo");
        EXPECT_EQ(b->getText(), "one two");
        EXPECT_FALSE(b->isWrapped());
        // A lamp takes room before the text.
        b->setUseActivityIndicator(true, juce::Colours::yellow, juce::Colours::grey, false);
        b->getContentSize(w, h);
        // 19 is the usual 8 of margin plus 11 for the lamp, so the lamp widens the content without
        // changing the text's own width.
        EXPECT_EQ(w, font.getStringWidth("one two") + 19);
    });
}

TEST(Bubbles, TheLampFlashesWhenATextArrives) {
    in_child([] {
        juce::Component::SafePointer<MyBubbleMessageComponent> b(message_bubble());
        const juce::Colour lit(255, 230, 128), unlit(153, 153, 153);
        b->setUseActivityIndicator(true, lit, unlit, false);
        // With everything else black, a lit or unlit pixel can come from the lamp alone.
        b->setColours(juce::Colours::black, juce::Colours::black, juce::Colours::black);
        ActivityIndicator *lamp = b->getActivityIndicator();
        EXPECT_FALSE(lamp->isLit());
        b->showAt({300, 300, 20, 10}, "x");
        EXPECT_TRUE(lamp->isLit());
        EXPECT_EQ(lamp->getTimerInterval(), ActivityIndicator::lit_time);
        // The lamp: a 9-pixel circle at x 4, centred on the content's height.
        auto lamp_pixel = [&] {
            const juce::Image shot = b->createComponentSnapshot(b->getLocalBounds());
            const juce::Rectangle<int> content = b->getContentArea();
            // A 9-pixel circle from x 4 covers columns 4 to 12, so column 8 is its middle, away
            // from the blended rim, and the exact colour comparison holds.
            return shot.getPixelAt(content.getX() + 8, content.getY() + content.getHeight() / 2 + 1);
        };
        EXPECT_EQ(lamp_pixel(), lit);
        // Calling the callback directly stands for the timer running out, so the test needs
        // neither a wait nor a message loop.
        lamp->timerCallback(); // 175 ms later
        EXPECT_FALSE(lamp->isLit());
        EXPECT_EQ(lamp_pixel(), unlit);
        // A new text relights the lamp on a bubble that is already showing, without another
        // showAt.
        b->setText("y");
        EXPECT_TRUE(lamp->isLit());
        b->fadeOutAndDelete();
    });
}

TEST(Bubbles, CustomColoursFillTheBoxAndNothingOutsideIt) {
    in_child([] {
        juce::Component::SafePointer<MyBubbleMessageComponent> b(message_bubble());
        // One colour for all three roles means the centre pixel is blue whichever part of the
        // painting lands there.
        b->setColours(juce::Colours::blue, juce::Colours::blue, juce::Colours::blue);
        b->showAt({300, 300, 20, 10}, "");
        const juce::Image shot = b->createComponentSnapshot(b->getLocalBounds());
        const juce::Rectangle<int> content = b->getContentArea();
        EXPECT_EQ(shot.getPixelAt(content.getCentreX(), content.getCentreY()), juce::Colours::blue);
        // The border around the outline stays clear.
        EXPECT_EQ(shot.getPixelAt(0, 0).getAlpha(), 0);
        b->fadeOutAndDelete();
    });
}

TEST(Bubbles, ADurationEndsTheBubbleUnlessThePointerRestsOnIt) {
    in_child([] {
        juce::Component::SafePointer<MyBubbleMessageComponent> b(message_bubble());
        b->setFadeTimes(0, 250);
        b->setDuration(1500);
        b->showAt({300, 300, 20, 10}, "stay");
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->getTimerInterval(), 1500);
        const juce::MouseEvent over(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 0,
                                    0, 0, 0, 0, b.getComponent(), b.getComponent(), juce::Time(),
                                    {5, 5}, juce::Time(), 0, false);
        b->mouseEnter(over);
        EXPECT_FALSE(b->isTimerRunning());
        // Leaving starts the full 1500 ms again, not what was left when the pointer came in.
        b->mouseExit(over);
        EXPECT_EQ(b->getTimerInterval(), 1500);
        // Ending by duration frees the bubble inside its own callback, so b may not be used past
        // this call.
        b->timerCallback(); // the duration has passed
        EXPECT_EQ(b.getComponent(), nullptr);

        // Without a duration it stays until ended.
        juce::Component::SafePointer<MyBubbleMessageComponent> s(message_bubble());
        s->showAt({300, 300, 20, 10}, "stay");
        EXPECT_FALSE(s->isTimerRunning());
        s->fadeOutAndDelete();
        EXPECT_EQ(s.getComponent(), nullptr);
    });
}

} // namespace
