// Bubbles as real windows on the test's own X server, beside a component
// in a window: the bubble read back from the server, a covered target,
// and a bubble that follows its target as it moves, hides and goes, never
// calling into it once freed (the sanitizer build catches a stale call).
// Fades run on the desktop's animator until it finishes.
#include "graphics/bubbles/my_bubble_message_component.h"

#include "support/window_grab.h"
#include "support/window_settle.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qor::test::pump_until;

class Solid : public juce::Component {
public:
    explicit Solid(juce::Colour c) : colour_(c) { setOpaque(true); }
    void paint(juce::Graphics &g) override { g.fillAll(colour_); }

private:
    juce::Colour colour_;
};

class BubbleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!grab.ready())
            GTEST_SKIP() << grab.failure();
        window = std::make_unique<Solid>(juce::Colours::white);
        target = new Solid(juce::Colours::green);
        window->addAndMakeVisible(target);
        window->setBounds(100, 100, 400, 300);
        target->setBounds(150, 120, 60, 20);
        window->addToDesktop(0);
        window->setVisible(true);
        window->toFront(true);
        ASSERT_TRUE(pump_until([] { return juce::Process::isForegroundProcess(); }));
        grab.paint_now(*window);
    }
    void TearDown() override {
        delete target.getComponent();
        window.reset();
    }
    // A bubble on the desktop as the canvas makes them.
    static MyBubbleMessageComponent *bubble() {
        auto *b = new MyBubbleMessageComponent();
        b->addToDesktop(MyBubbleComponent::kDesktopFlags);
        return b;
    }

    qor::test::WindowGrab grab;
    std::unique_ptr<Solid> window;
    juce::Component::SafePointer<juce::Component> target;
};

TEST_F(BubbleWindow, ShownBesideTheComponentAndSeenOnTheServer) {
    juce::Component::SafePointer<MyBubbleMessageComponent> b(bubble());
    b->setShowArrow(true);
    b->setColours(juce::Colours::red, juce::Colours::red, juce::Colours::black);
    ASSERT_TRUE(b->showAt(target.getComponent(), "over the target"));
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getWatchedComponent(), target.getComponent());
    // More room on the right of the screen: the tip 10 pixels right of it.
    const juce::Rectangle<int> t = target->getScreenBounds();
    EXPECT_EQ(b->getTip(), juce::Point<int>(t.getRight() + 10, t.getCentreY()));
    ASSERT_TRUE(grab.paint_now(*b));
    const juce::Image seen = grab.pixels_of(*b);
    ASSERT_TRUE(seen.isValid());
    const juce::Rectangle<int> body = b->getContentArea();
    EXPECT_EQ(seen.getPixelAt(body.getRight() - 4, body.getY() + 2), juce::Colours::red);
    b->fadeOutAndDelete();
}

TEST_F(BubbleWindow, ATargetCoveredByAnotherWindowShowsNoBubble) {
    const juce::Rectangle<int> t = target->getScreenBounds();
    for (juce::Point<int> corner : {t.getTopLeft(), t.getBottomRight() - juce::Point<int>(1, 1)}) {
        SCOPED_TRACE(corner.toString());
        Solid cover(juce::Colours::blue);
        cover.setBounds(juce::Rectangle<int>(10, 10).withCentre(corner));
        cover.addToDesktop(0);
        cover.setVisible(true);
        cover.toFront(false);
        juce::Component::SafePointer<MyBubbleMessageComponent> b(bubble());
        EXPECT_FALSE(b->showAt(target.getComponent(), "hidden"));
        EXPECT_FALSE(b->isVisible());
        delete b.getComponent();
    }
    // Uncovered, and flush with nothing: the bubble shows.
    juce::Component::SafePointer<MyBubbleMessageComponent> b(bubble());
    EXPECT_TRUE(b->showAt(target.getComponent(), "seen"));
    b->fadeOutAndDelete();
}

TEST_F(BubbleWindow, ATargetFlushWithItsWindowEdgeStillGetsItsBubble) {
    target->setBounds(window->getLocalBounds().removeFromBottom(20).removeFromRight(60));
    juce::Component::SafePointer<MyBubbleMessageComponent> b(bubble());
    EXPECT_TRUE(b->showAt(target.getComponent(), "in the corner"));
    b->fadeOutAndDelete();
}

TEST_F(BubbleWindow, TheBubbleFollowsItsTargetAndGoesWithIt) {
    juce::Component::SafePointer<MyBubbleMessageComponent> b(bubble());
    ASSERT_TRUE(b->showAt(target.getComponent(), "following"));
    const juce::Point<int> tip = b->getTip();
    target->setTopLeftPosition(target->getPosition() + juce::Point<int>(30, 12));
    EXPECT_EQ(b->getTip(), tip + juce::Point<int>(30, 12));
    target->setVisible(false);
    EXPECT_EQ(b.getComponent(), nullptr) << "hidden with its target";

    target->setVisible(true);
    b = bubble();
    ASSERT_TRUE(b->showAt(target.getComponent(), "following"));
    window->removeChildComponent(target.getComponent());
    EXPECT_EQ(b.getComponent(), nullptr) << "gone when the target leaves its window";

    window->addAndMakeVisible(target.getComponent());
    b = bubble();
    ASSERT_TRUE(b->showAt(target.getComponent(), "following"));
    delete target.getComponent();
    EXPECT_EQ(b.getComponent(), nullptr) << "gone with the freed target";
}

TEST_F(BubbleWindow, ABubbleEndedFirstNeverHearsFromItsTargetAgain) {
    juce::Component::SafePointer<MyBubbleMessageComponent> b(bubble());
    ASSERT_TRUE(b->showAt(target.getComponent(), "short-lived"));
    b->fadeOutAndDelete();
    // A stale listener would be called here into freed memory.
    target->setTopLeftPosition(10, 10);
    target->setVisible(false);
    delete target.getComponent();
    SUCCEED();
}

TEST_F(BubbleWindow, FadesRunOnTheDesktopAnimatorUntilItFinishes) {
    auto &animator = juce::Desktop::getInstance().getAnimator();
    juce::Component::SafePointer<MyBubbleMessageComponent> b(bubble());
    b->setFadeTimes(150, 200);
    b->setDuration(300);
    ASSERT_TRUE(b->showAt(target.getComponent(), "fading"));
    EXPECT_TRUE(animator.isAnimating(b.getComponent()));
    ASSERT_TRUE(pump_until([&] { return !animator.isAnimating(b.getComponent()); }));
    EXPECT_TRUE(b->isVisible());
    EXPECT_FLOAT_EQ(b->getAlpha(), 1.0f);
    // The duration ends it; its image fades out on the animator after.
    ASSERT_TRUE(pump_until([&] { return b.getComponent() == nullptr; }));
    ASSERT_TRUE(pump_until([&] { return !animator.isAnimating(); }));
}

} // namespace
