// The event probe on a message line: nothing with event probing off; with
// it on, after the pause, a bubble with the last message that follows new
// ones, cut after ten atoms, gone when the line goes.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/event_probe_patcher_component_listener.h"
#include "patcherview/components/patchline_component.h"

#include "graphics/bubbles/my_bubble_message_component.h"
#include "runtime/startup/startup_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/patcher.h"
#include "qor/preferences.h"

namespace {

using namespace qor::test;

// Drives the probe by hand: the test calls its listener methods and timer callback directly, so
// nothing waits on a message loop or a real pointer. The canvas's mouse-near state is pointed at
// the line first, then the probe hears that the pointer entered, its timer fires, and messages
// sent from the outlet change the bubble's text. The test overwrites the eventprobing preference,
// so the fixture saves it before and puts it back after.
class EventProbe : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        qor::application_object_init();
        was_ = preferences_getlong("eventprobing");
    }
    void TearDown() override {
        preferences_setlong("eventprobing", was_);
        CanvasTest::TearDown();
    }
    TestBox *ready(double x, double y) {
        TestBox *t = box(p_);
        jbox_ready(&t->b);
        move_box(&t->b.b_ob, x, y, 60, 20);
        return t;
    }
    qlong was_ = 0;
};

TEST_F(EventProbe, TheBubbleShowsTheLastMessageAndFollowsNewOnes) {
    object_attr_setsym(p_, gensym("classnamespace"), gensym("box"));
    EventProbePatcherComponentListener probe(canvas());
    TestBox *a = ready(40, 40), *b = ready(40, 140);
    object *l = line(p_, a, 0, b, 0);
    PatchlineComponent *lc = canvas()->lineComponentFromLine(l);
    ASSERT_NE(lc, nullptr);

    preferences_setlong("eventprobing", 0);
    canvas()->updateMouseNearParameters(5, lc, 0);
    probe.mouseEnterLine(canvas());
    EXPECT_FALSE(probe.isTimerRunning());
    EXPECT_EQ(probe.getProbedLine(), nullptr);

    // The mouse-near state still names the line from the first half, so entering it again is
    // enough to start the 100 ms timer.
    preferences_setlong("eventprobing", 1);
    probe.mouseEnterLine(canvas());
    EXPECT_EQ(probe.getTimerInterval(), 100);
    probe.timerCallback();
    ASSERT_NE(probe.getBubble(), nullptr);
    EXPECT_EQ(probe.getBubble()->getText(), "no data");

    outlet *o = outlet_nth(a, 0);
    ASSERT_NE(o, nullptr);
    const struct {
        const char *what;
        symbol *selector;
        int count;
        const char *want;
    } cases[] = {
        {"an int without its selector", gensym("int"), 1, "0"},
        {"a list cut after ten atoms", gensym("list"), 12, "0 1 2 3 4 5 6 7 8 9 ..."},
        {"a message with its selector", gensym("set"), 2, "set 0 1"},
        {"a bare selector", gensym("clear"), 0, "clear"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Filled with 0, 1, 2 and so on up to the row's count: the list of twelve holds 0 to 11
        // and shows 0 to 9, then the dots.
        atom av[12];
        for (int i = 0; i < k.count; i++)
            atom_setlong(av + i, i);
        // Int and list have outlet calls of their own; other selectors go out with their atoms, so
        // "set" with two reads "set 0 1".
        if (k.selector == gensym("int"))
            outlet_int(o, 0);
        else if (k.selector == gensym("list"))
            outlet_list(o, nullptr, k.count, av);
        else
            outlet_anything(o, k.selector, k.count, av);
        probe.lineWatchpointGotMessage(canvas(), lc);
        EXPECT_EQ(probe.getBubble()->getText(), k.want);
    }

    // A safe pointer turns null when its component is deleted, so the check below proves the
    // bubble destroyed, not just forgotten by the probe.
    juce::Component::SafePointer<juce::Component> bubble(probe.getBubble());
    probe.freeingLine(canvas(), lc);
    EXPECT_EQ(bubble.getComponent(), nullptr);
    EXPECT_EQ(probe.getProbedLine(), nullptr);
    canvas()->updateMouseNearParameters(0, nullptr, 0);
    // The fading image of the bubble goes before the toolkit does.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
}

} // namespace
