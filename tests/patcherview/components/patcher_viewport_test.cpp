// The canvas's viewport: animated scrolls on an injected clock, stopping
// them, the target standing for the position meanwhile, the constraint
// the magnifier switches off, the strips past the content and the notice
// of a scroll.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <vector>

namespace {

using namespace qor::test;

// Drives the viewport through timed and immediate scrolls without waiting: a test moves g_now
// forward by hand, calls timerCallback itself and reads where the view landed. The fixture
// installs test_clock before each test and clears it afterwards, so g_now is how a test controls
// the time the viewport sees. The scroll tests rest on telling two positions apart, the target the
// viewport reports and the offset the content has really reached. The last two tests use a view
// class that counts notices and an offscreen image instead.
juce::uint32 g_now = 0;
juce::uint32 test_clock() { return g_now; }

class ViewportTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        g_now = 1000;
        // The clock is set on the class and not on one viewport, so it would outlast this test if
        // TearDown did not clear it.
        PatcherViewport::setMillisecondClock(test_clock);
        const qrect far{0, 0, 2000, 2000};
        object_attr_set_rect(view_, gensym("minimumviewspan"), &far);
    }
    void TearDown() override {
        PatcherViewport::setMillisecondClock(nullptr);
        CanvasTest::TearDown();
    }
    // Names the base class to get past PatcherViewport's own version, which answers with the
    // target while an animation runs.
    int x() const { return viewport()->juce::Viewport::getViewPositionX(); }
    int y() const { return viewport()->juce::Viewport::getViewPositionY(); }
};

TEST_F(ViewportTest, AnAnimatedScrollCoversTheRestOverTheTicksLeftAndEndsOnTheTarget) {
    viewport()->setViewPosition(0, 0, 0);
    viewport()->setViewPosition(100, 50, 330);
    EXPECT_TRUE(viewport()->isAnimating());
    EXPECT_EQ(viewport()->getViewPositionX(), 100) << "the target stands for the position";
    EXPECT_EQ(x(), 0);
    std::vector<int> steps;
    int last = x();
    // The limit of 20 ticks keeps a scroll that fails to finish from looping for ever.
    for (int tick = 1; viewport()->isAnimating() && tick < 20; tick++) {
        g_now = 1000 + juce::uint32(33 * tick);
        viewport()->timerCallback();
        steps.push_back(x() - last);
        last = x();
    }
    ASSERT_FALSE(steps.empty());
    // The first tick comes at 1033 and the deadline is 1330, so 297 ms or 9 ticks of 33 ms are
    // left, and 100 / 9 gives 11 whole pixels.
    EXPECT_EQ(steps[0], 11) << "100 pixels over 9 ticks left";
    EXPECT_EQ(x(), 100);
    EXPECT_EQ(y(), 50);
    EXPECT_FALSE(viewport()->isAnimating());
    EXPECT_LE(steps.size(), 11u);

    // A late timer lands on the target at its first tick past the deadline.
    viewport()->setViewPosition(400, 300, 100);
    // Well past the 100 ms the scroll was given, so a single callback has to cover all of the
    // remaining 300 by 250 pixels.
    g_now += 500;
    viewport()->timerCallback();
    EXPECT_EQ(x(), 400);
    EXPECT_EQ(y(), 300);
    EXPECT_FALSE(viewport()->isAnimating());
}

TEST_F(ViewportTest, AnImmediateMoveStopsAnAnimationAndAPlainMoveOnlyRetargetsIt) {
    viewport()->setViewPosition(0, 0, 0);
    viewport()->setViewPosition(300, 300, 330);
    // With no duration the running animation goes on towards a new target; a duration of 0, as
    // below, ends it and moves at once.
    viewport()->setViewPosition(120, 80);
    EXPECT_EQ(x(), 0) << "only the target changed";
    EXPECT_EQ(viewport()->getViewPositionX(), 120);
    viewport()->setViewPosition(40, 30, 0);
    EXPECT_FALSE(viewport()->isAnimating());
    EXPECT_EQ(x(), 40);
    EXPECT_EQ(y(), 30);
    g_now += 33;
    viewport()->timerCallback();
    EXPECT_EQ(x(), 40) << "a stray tick after the stop moves nothing";
}

TEST_F(ViewportTest, TheConstraintPullsATargetPastTheContentBackUnlessSwitchedOff) {
    const int max_x = content()->getWidth() - viewport()->getMaximumVisibleWidth();
    const struct {
        bool constrain;
        int target, kept;
    } cases[] = {{true, 5000, max_x}, {false, 5000, 5000}, {true, -30, 0}, {false, -30, -30}};
    for (const auto &k : cases) {
        viewport()->setConstrainViewPosition(k.constrain);
        // Ends any animation left by the case before, so each case starts at rest from the origin.
        viewport()->setViewPosition(0, 0, 0);
        viewport()->setViewPosition(k.target, 0, 330);
        // No tick runs in this test, so what is pulled back is the target and not the offset on
        // screen.
        viewport()->constrainVisibleArea();
        EXPECT_EQ(viewport()->getViewPositionX(), k.kept) << k.constrain << " " << k.target;
    }
    viewport()->setConstrainViewPosition(true);
}

// A view class that counts the notices its canvas's viewport sends.
struct Counter {
    // First in the struct, so that a pointer to the Counter also serves as a pointer to its
    // object.
    object ob;
    qlong notices;
};
void *counter_notice(Counter *x) {
    x->notices++;
    return nullptr;
}
qorclass *counter_class() {
    // A static's initialiser runs once, so the class is made and registered a single time however
    // many calls come.
    static qorclass *c = [] {
        qorclass *k = class_new("viewport_test_view", nullptr, nullptr, sizeof(Counter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(counter_notice), "visiblecanvasrectnotify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(ViewportTest, AScrollTellsTheView) {
    auto *counter = static_cast<Counter *>(object_alloc(counter_class()));
    counter->notices = 0;
    {
        // The inner scope destroys the canvas before the view it was given is freed.
        PatcherComponent canvas(p_, &counter->ob);
        canvas.setSize(200, 100);
        const qrect far{0, 0, 2000, 2000};
        object_attr_set_rect(view_, gensym("minimumviewspan"), &far);
        box_at(0, 0, 1000, 1000);
        canvas.doUpdateBounds();
        // Read after the set-up, which may send notices of its own.
        const qlong before = counter->notices;
        canvas.getViewport()->setViewPosition(50, 60, 0);
        EXPECT_GT(counter->notices, before);
    }
    object_free(counter);
}

TEST_F(ViewportTest, TheStripsBesideAndBelowTheContentTakeTheBackground) {
    jrgba locked{1, 0, 0, 1}, editing{0, 0, 1, 1};
    object_attr_setcolor(p_, gensym("locked_bgcolor"), &locked);
    object_attr_setcolor(p_, gensym("editing_bgcolor"), &editing);
    PatcherViewport *vp = viewport();
    juce::Image image(juce::Image::ARGB, vp->getWidth(), vp->getHeight(), true);
    for (char lock : {0, 1}) {
        patcherview_set_locked(view_, lock);
        // Back to transparent, so that the alpha check below does not see paint from the pass
        // before.
        image.clear(image.getBounds());
        juce::Graphics g(image);
        // Scroll bars that stay take the strips the viewport paints.
        vp->setScrollBarsShown(true, true, false, false);
        vp->paint(g);
        const int vw = vp->getMaximumVisibleWidth();
        ASSERT_LT(vw, vp->getWidth()) << "a vertical bar takes room";
        EXPECT_EQ(image.getPixelAt(vw + 1, 5), lock ? juce::Colours::red : juce::Colours::blue)
            << int(lock);
        EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0) << "the content area is left alone";
    }
}

} // namespace
