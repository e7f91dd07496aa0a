// The toolkit's loop and the X events a reply brings in: a request that
// waits for a reply (the pointer's state, as a pop-up menu asks twenty
// times a second) reads every event the server sent before the reply into
// Xlib's queue, and the socket then stays quiet. The loop still dispatches
// those events; it used to leave a click waiting until the server sent
// something else, so a click in a menu did nothing until the pointer moved.
#include <gtest/gtest.h>

#include "support/window_grab.h"
#include "support/window_settle.h"

#include "support/fake_input.h"

#include <cstdlib>

namespace qor::test {
namespace {

struct Pad : juce::Component {
    int downs = 0;
    void mouseDown(const juce::MouseEvent &) override { downs++; }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::darkgrey); }
};

TEST(JuceQueuedXEvents, AClickReadWithAReplyIsDispatchedThoughTheServerSendsNothingMore) {
    WindowGrab grab;
    if (grab.failure().rfind("Xvfb could not be started", 0) == 0)
        GTEST_SKIP() << grab.failure();
    ASSERT_TRUE(grab.ready()) << grab.failure();
    FakeInput hand(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    ASSERT_TRUE(hand.ready());
    Pad pad;
    pad.setSize(120, 90);
    ASSERT_TRUE(grab.show(pad)) << grab.failure();
    hand.move(60, 45);
    ASSERT_TRUE(pump_until([&] { return pad.isMouseOver(); }));

    // Once the hand's connection has its answer, the server has sent the
    // press to the program; the program's own request reads it on the way
    // to its reply.
    hand.button(true);
    (void)juce::ComponentPeer::getCurrentModifiersRealtime();
    EXPECT_TRUE(pump_until([&] { return pad.downs == 1; })) << "the press stayed in the queue";
    hand.button(false);
}

} // namespace
} // namespace qor::test
