// The desktop's limit of deferred repaint rectangles: past the limit a
// window's pending areas merge into their bounding rectangle, so one
// paint covers the gap between them; without a limit the gap stays out.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "support/toolkit_application.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

// The X libraries' caches are suppressed for the whole binary in the
// event-context test.

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

const juce::Rectangle<int> k_left{10, 10, 10, 10}, k_right{220, 10, 10, 10}, k_gap{110, 10, 10, 10};

struct Canvas : juce::Component {
    int paints = 0;
    bool gap_painted = false;
    void paint(juce::Graphics &g) override {
        paints++;
        gap_painted = gap_painted || g.clipRegionIntersects(k_gap);
        g.fillAll(juce::Colours::white);
    }
};

void pump_for(std::chrono::milliseconds period) {
    const auto until = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class JuceDeferredRepaints : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        for (const char *name : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1",
                                 "libXinerama.so.1", "libXrandr.so.2", "libXrender.so.1"})
            dlopen(name, RTLD_LAZY | RTLD_NODELETE);
        qor::test::act_as_application();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override {
        juce::Desktop::setMaxDeferredRepaintRectangles(-1);
        gui.reset();
        qor::test::stop_acting_as_application();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

TEST_F(JuceDeferredRepaints, PastTheLimitPendingAreasPaintAsTheirBoundingRectangle) {
    EXPECT_LT(juce::Desktop::getMaxDeferredRepaintRectangles(), 0) << "no limit by default";
    for (int limit : {1, -1}) {
        SCOPED_TRACE(limit);
        juce::Desktop::setMaxDeferredRepaintRectangles(limit);
        EXPECT_EQ(juce::Desktop::getMaxDeferredRepaintRectangles(), limit);
        Canvas canvas;
        canvas.setBounds(20, 20, 300, 60);
        canvas.setVisible(true);
        canvas.addToDesktop(0);
        juce::ComponentPeer *peer = canvas.getPeer();
        ASSERT_NE(peer, nullptr);
        pump_for(std::chrono::milliseconds(300)); // the first exposure is painted
        canvas.paints = 0;
        canvas.gap_painted = false;
        canvas.repaint(k_left);
        canvas.repaint(k_right);
        peer->performAnyPendingRepaintsNow();
        EXPECT_EQ(canvas.paints, 1);
        EXPECT_EQ(canvas.gap_painted, limit == 1);
    }
}

} // namespace
