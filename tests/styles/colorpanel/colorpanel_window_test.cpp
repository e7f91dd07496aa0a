// The program's own colour panel window reaches the hub through the
// styles' hook slots: a proxy shows it, a drag through its colour space
// reaches the proxy as phases 1 and 2, the button's release (the timer
// stepped directly) as phase 3, and closing the window detaches it.
#include "styles/colorpanel/color_panel_mouse_track_timer.h"
#include "styles/colorpanel/colorpanel.h"
#include "styles/colorpanel/colorpanel_record.h"
#include "styles/colorpanel/colorproxy.h"

#include "core/legacy/legacy_keystate.h"
#include "qor/object.h"
#include "support/window_manager_atoms.h"
#include "support/window_settle.h"
#include "windows/dialogs/color_panel.h"
#include "windows/dialogs/color_panel_window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Heard = std::vector<std::pair<qlong, jrgba>>;

// Phases are kept in the order they arrive. A null colour becomes four -1 components, so a phase
// sent without a colour still counts as an entry.
void hear(void *owner, qlong phase, jrgba *colour) {
    static_cast<Heard *>(owner)->push_back({phase, colour ? *colour : jrgba{-1, -1, -1, -1}});
}

// Stands in for the real mouse button. It lives at namespace scope so that the captureless lambda
// given to the key-state source can read it.
bool g_down = false;

// The largest child of the selector: its saturation and brightness area.
juce::Component *colour_space(juce::Component &selector) {
    juce::Component *best = nullptr;
    // The comparison is strict, so of two equally large children the first one wins. A selector
    // without children gives null, which the caller asserts against.
    for (juce::Component *c : selector.getChildren())
        if (!best || c->getWidth() * c->getHeight() > best->getWidth() * best->getHeight())
            best = c;
    return best;
}

TEST(ColorPanelWindowHub, ADragThroughTheWindowReachesTheProxyAsOneGesture) {
    qor::test::WindowManagerAtoms atoms;
    if (!atoms.made())
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI ui;
    colorpanel_initclass();
    qor::KeyStateSource keys{};
    keys.leftmousedown = [] { return g_down; };
    const qor::KeyStateSource saved = qor::keystate_setsource(keys);

    Heard heard;
    object *proxy = colorproxy_new(hear, &heard);
    const jrgba grey{0.5, 0.5, 0.5, 1};
    colorproxy_enable(proxy, &grey, 1);
    qor::ColorPanelWindow *w = qor::colorpanel_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(qor::test::pump_until([&] { return w->isShowing() && w->getPeer(); }));
    EXPECT_TRUE(w->selector().getCurrentColour() ==
                juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1))
        << "shown with the proxy's colour";
    // Enabling the proxy put grey into the selector. An echo of that colour would be recorded here
    // and shift the three phases counted below.
    EXPECT_TRUE(heard.empty()) << "the hub's own colour does not come back";

    juce::Component *space = colour_space(w->selector());
    ASSERT_NE(space, nullptr);
    juce::int64 clock = juce::Time::currentTimeMillis();
    auto pointer = [&](juce::Point<int> p, bool down) {
        clock += 30;
        // Set before the event goes out, so code that polls the button while handling it sees the
        // same state as the modifiers carry.
        g_down = down;
        w->getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, w->getLocalPoint(space, p).toFloat(),
            down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)
                 : juce::ModifierKeys(),
            juce::MouseInputSource::defaultPressure, 0.0f, clock);
    };
    const juce::Point<int> start(space->getWidth() - 4, 4); // saturated, bright
    // A move with the button up comes first, so the next event at the same point is a fresh press.
    pointer(start, false);
    pointer(start, true);
    ASSERT_TRUE(qor::test::pump_until([&] { return !heard.empty(); }));
    // Half the width left and half the height down lowers both saturation and brightness. At hue
    // 0, red minus blue is their product: near 1 at the start, about 0.25 here.
    pointer(start + juce::Point<int>(-space->getWidth() / 2, space->getHeight() / 2), true);
    ASSERT_TRUE(qor::test::pump_until([&] { return heard.size() >= 2; }));
    pointer(start + juce::Point<int>(-space->getWidth() / 2, space->getHeight() / 2), false);
    // The release above has already cleared g_down, which this step needs to see in order to end
    // the gesture.
    qor::colorpanel_record()->timer->timerCallback();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].first, 1);
    EXPECT_EQ(heard[1].first, 2);
    EXPECT_EQ(heard[2].first, 3);
    EXPECT_GT(heard[0].second.red - heard[0].second.blue, 0.5) << "a saturated colour first";
    EXPECT_LT(heard[1].second.red - heard[1].second.blue,
              heard[0].second.red - heard[0].second.blue)
        << "then a paler one";

    w->closeButtonPressed();
    EXPECT_EQ(heard.back().first, 4);
    EXPECT_EQ(qor::colorpanel_record()->client, nullptr);
    EXPECT_FALSE(w->isVisible());

    // The proxy goes before the hub it was attached to, and the saved key-state source comes back
    // last.
    object_free(proxy);
    qor::colorpanel_free();
    qor::keystate_setsource(saved);
}

} // namespace
