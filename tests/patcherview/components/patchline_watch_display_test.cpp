// The watchpoint bubble of a line and the dot that travels along a line
// the message debugger stops at, timed by a hand-moved clock.
#include "tests/patcherview/components/patchline_component_fixture.h"

#include "qor/message.h"

#include <cmath>

namespace qor::test {
namespace {

const double kLength = std::hypot(PatchlineComponentTest::kEndX - PatchlineComponentTest::kStartX,
                                  PatchlineComponentTest::kEndY - PatchlineComponentTest::kStartY);

TEST_F(PatchlineComponentTest, AWatchpointMessageShowsItsTextInABubbleAtTheBadge) {
    PatchlineComponent *line = show_line(line_);
    // No badge yet: nothing to show at.
    line->watchpointGotMessage();
    EXPECT_EQ(line->getWatchpointDisplay(), nullptr);

    attach_wiretap(4, 1, "hello");
    line->notify_linechanged();
    ASSERT_NE(line->getBadge(), nullptr);
    line->watchpointGotMessage();
    WatchpointDisplayComponent *bubble = line->getWatchpointDisplay();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isOnDesktop());
    EXPECT_EQ(bubble->getText(), "hello");
    EXPECT_TRUE(bubble->getActivityIndicator()->isLit());
    EXPECT_EQ(bubble->getTimerInterval(), 1500);
    EXPECT_EQ(bubble->getFadeOutTime(), 250);
    // Beside the badge, not over it.
    const juce::Rectangle<int> badge = line->getBadge()->getScreenBounds();
    EXPECT_FALSE(bubble->getScreenBounds().intersects(badge));

    // The next message reuses the bubble; the stay running out ends it and
    // the line forgets it.
    tap_->message[0].a_w.w_sym = gensym("again");
    line->watchpointGotMessage();
    EXPECT_EQ(line->getWatchpointDisplay(), bubble);
    EXPECT_EQ(bubble->getText(), "again");
    bubble->timerCallback();
    EXPECT_EQ(line->getWatchpointDisplay(), nullptr);
    line->watchpointGotMessage();
    EXPECT_NE(line->getWatchpointDisplay(), nullptr);
}

TEST_F(PatchlineComponentTest, NoBubbleWithoutALastMessageToShow) {
    // A watchpoint known only from the document has no messages yet.
    set_watch(3, 1);
    PatchlineComponent *line = show_line(line_);
    ASSERT_NE(line->getBadge(), nullptr);
    line->watchpointGotMessage();
    ASSERT_NE(line->getWatchpointDisplay(), nullptr);
    EXPECT_FALSE(line->getWatchpointDisplay()->isOnDesktop());
    // A live one whose last message is empty shows nothing either.
    attach_wiretap(3, 1, "");
    line->watchpointGotMessage();
    EXPECT_FALSE(line->getWatchpointDisplay()->isOnDesktop());
}

TEST_F(PatchlineComponentTest, FreeingTheLineTakesItsComponentAndBubbleAlong) {
    attach_wiretap(1, 1, "bye");
    PatchlineComponent *line = show_line(line_);
    line->watchpointGotMessage();
    juce::Component::SafePointer<juce::Component> bubble(line->getWatchpointDisplay());
    ASSERT_NE(bubble.getComponent(), nullptr);
    reinterpret_cast<jpatchline *>(line_)->l_wiretap = nullptr;
    shown_.clear();
    object_free(line_);
    line_ = nullptr;
    EXPECT_EQ(bubble.getComponent(), nullptr);
}

// The dot's position as the distance the fixture's straight line gives
// for it: its bounds are centred on the point at the current distance.
double distance_of(PatchlineMessageAnimation *dot) {
    double x, y, w, h;
    dot->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_DOUBLE_EQ(w, 16);
    const double cx = x + 7, cy = y + 7;
    return std::hypot(cx - PatchlineComponentTest::kStartX, cy - PatchlineComponentTest::kStartY);
}

void pulsate(object *line, PatchlineComponent *c, bool on) {
    object_method(line, gensym("pulsate"), qlong(on ? 1 : 0));
    c->updatePulsation();
}

TEST_F(PatchlineComponentTest, AtABreakpointTheDotRunsToTheMiddleRestsAndRunsAgain) {
    HandClock clock;
    PatchlineComponent *line = show_line(line_);
    pulsate(line_, line, true);
    PatchlineMessageAnimation *dot = line->getMessageAnimation();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getParentComponent(), canvas()->getPatchingToolsLayer());
    EXPECT_EQ(dot->getTimerInterval(), 20);
    EXPECT_NEAR(dot->getEndDistance(), kLength / 2, 0.6);
    const struct {
        int64_t at;       // ms since the stop
        double fraction;  // of the way to the middle
        int interval;     // the timer's next wait
    } steps[] = {{20, 20.0 / 250, 20},  {125, 0.5, 20}, {240, 240.0 / 250, 20},
                 {250, 1, 500},         {750, 0, 20},   {850, 100.0 / 250, 20},
                 {1000, 1, 500}};
    const int64_t start = clock.now;
    for (const auto &s : steps) {
        SCOPED_TRACE(testing::Message() << s.at << " ms");
        clock.now = start + s.at;
        dot->timerCallback();
        EXPECT_NEAR(dot->getCurrentDistance(), s.fraction * kLength / 2, 0.7);
        EXPECT_NEAR(distance_of(dot), s.fraction * kLength / 2, 1.0);
        EXPECT_EQ(dot->getTimerInterval(), s.interval);
    }
}

TEST_F(PatchlineComponentTest, OnContinueTheDotRunsToTheEndOnceAndGoes) {
    HandClock clock;
    PatchlineComponent *line = show_line(line_);
    pulsate(line_, line, true);
    pulsate(line_, line, false);
    PatchlineMessageAnimation *dot = line->getMessageAnimation();
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->isBreakpointMode());
    EXPECT_NEAR(dot->getStartDistance(), kLength / 2, 0.6);
    EXPECT_NEAR(dot->getEndDistance(), kLength, 0.6);
    const int64_t start = clock.now;
    clock.now = start + 125;
    dot->timerCallback();
    EXPECT_NEAR(distance_of(dot), kLength * 0.75, 1.0);
    clock.now = start + 250;
    dot->timerCallback();
    EXPECT_EQ(line->getMessageAnimation(), nullptr);
}

TEST_F(PatchlineComponentTest, RemovingTheWatchpointMidRunAimsTheDotAtTheMiddle) {
    HandClock clock;
    // Routed so that the badge (middle of the longest, first leg) is not
    // half way along the line.
    set_midpoints(line_, {kStartX, 380, kEndX, 380});
    const double leg1 = 380 - kStartY, leg2 = kEndX - kStartX, leg3 = kEndY - 380;
    // The path rounds its two corners a little: its length falls short of
    // the legs' sum by under 3 units.
    const double length = leg1 + leg2 + leg3, corners = 3;
    set_watch(2, 2);
    PatchlineComponent *line = show_line(line_);
    ASSERT_NE(line->getBadge(), nullptr);
    pulsate(line_, line, true);
    PatchlineMessageAnimation *dot = line->getMessageAnimation();
    ASSERT_NE(dot, nullptr);
    EXPECT_NEAR(dot->getEndDistance(), leg1 / 2, 0.6);
    clock.now += 250;
    dot->timerCallback(); // resting at the badge
    ASSERT_TRUE(dot->isHolding());

    set_watch(0, 0);
    line->notify_linechanged(); // the badge goes
    EXPECT_EQ(line->getBadge(), nullptr);
    EXPECT_EQ(dot->getBadge(), nullptr);
    EXPECT_NEAR(dot->getEndDistance(), length / 2, corners);
    EXPECT_NEAR(dot->getCurrentDistance(), length / 2, corners);
    for (int i = 0; i < 40; i++) {
        clock.now += 20;
        dot->timerCallback();
    }
    pulsate(line_, line, false);
    EXPECT_NEAR(dot->getStartDistance(), length / 2, corners);
    clock.now += 250;
    dot->timerCallback();
    EXPECT_EQ(line->getMessageAnimation(), nullptr);
}

} // namespace
} // namespace qor::test
