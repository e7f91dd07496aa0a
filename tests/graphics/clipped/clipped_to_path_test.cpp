// A component shown through a round outline in a window on the test's
// own X server: only points inside the outline take the pointer, and
// those reach the content at the same place, press, drag and release; the
// wheel over the content scrolls what the clipped component lies in; the
// content's pixels show inside the outline only; and the proxy peer
// answers for the clipped component.
#include "graphics/clipped/clipped_to_path_component.h"
#include "graphics/clipped/clipped_to_path_peer.h"
#include "graphics/clipped/peer_holder_comp.h"

#include "support/window_grab.h"
#include "support/window_settle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qor::test::pump_until;

// Paints itself in a colour and writes down the pointer events it hears.
class Recorder : public juce::Component {
public:
    explicit Recorder(juce::Colour c) : colour_(c) { setOpaque(true); }
    void paint(juce::Graphics &g) override { g.fillAll(colour_); }
    void mouseDown(const juce::MouseEvent &e) override { note("down", e); }
    void mouseDrag(const juce::MouseEvent &e) override { note("drag", e); }
    void mouseUp(const juce::MouseEvent &e) override { note("up", e); }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override {
        // JUCE's base handler passes the wheel on to the parent component, so a recorder that does
        // not take the wheel hands it upwards and writes nothing down.
        if (!takes_wheel) {
            juce::Component::mouseWheelMove(e, w);
            return;
        }
        note("wheel", e);
    }
    void note(const char *what, const juce::MouseEvent &e) {
        // The position is relative to the component that hears the event, so an entry such as
        // "down 100, 100" shows both who got it and where.
        heard.push_back(std::string(what) + " " + e.getPosition().toString().toStdString());
    }

    bool takes_wheel = false;
    std::vector<std::string> heard;

private:
    juce::Colour colour_;
};

// The window is 300 pixels square and the clipped component 200 square at (50, 50) in it, with a
// circle of radius 100 around its own (100, 100) as outline. A point of the clipped component is
// therefore 50 less, each way, than the same point in the window. White window and green content
// tell the two apart in pixels.
class ClippedToPath : public ::testing::Test {
protected:
    void SetUp() override {
        if (!grab.ready())
            GTEST_SKIP() << grab.failure();
        window = std::make_unique<Recorder>(juce::Colours::white);
        window->takes_wheel = true;
        content = std::make_unique<Recorder>(juce::Colours::green);
        clipped = std::make_unique<ClippedToPathComponent>();
        window->setBounds(100, 100, 300, 300);
        window->addAndMakeVisible(clipped.get());
        clipped->setBounds(50, 50, 200, 200);
        juce::Path lens;
        lens.addEllipse(0, 0, 200, 200);
        clipped->setClippingPath(lens);
        // The content stays owned by the fixture; the clipped component only borrows it.
        clipped->setContentComponent(content.get());
        window->addToDesktop(0);
        window->setVisible(true);
        window->toFront(true);
        ASSERT_TRUE(grab.paint_now(*window));
    }
    // This also runs when SetUp skipped or a test has freed the clipped component, hence the null
    // check. The content is detached while both sides still exist, and the parent window goes
    // last.
    void TearDown() override {
        if (clipped)
            clipped->setContentComponent(nullptr);
        clipped.reset();
        content.reset();
        window.reset();
    }
    // Pointer events as the server hands them to the window's peer, at a
    // point of the clipped component.
    void pointer(juce::Point<int> at, bool down) {
        // Each event gets a later time than the one before, 20 ms on, as real input would.
        now += 20;
        // Only the button state is passed; JUCE works out the event from its change. Up to down is
        // a press, down to down a drag, down to up a release. The point is shifted to window
        // coordinates, so (100, 100) is sent as (150, 150).
        window->getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, (at + clipped->getPosition()).toFloat(),
            down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
            juce::MouseInputSource::defaultPressure, 0.0f, now);
    }

    qor::test::WindowGrab grab;
    std::unique_ptr<Recorder> window, content;
    std::unique_ptr<ClippedToPathComponent> clipped;
    juce::int64 now = 1000;
};

TEST_F(ClippedToPath, OnlyPointsInsideTheOutlineHit) {
    // Distance from the centre (100, 100) decides: (100, 2) is 98 away and hits, while (20, 180)
    // is about 113 away and misses although it lies within the component's square. The last point
    // is outside the square as well.
    const struct {
        juce::Point<int> at;
        bool hit;
    } cases[] = {{{100, 100}, true}, {{100, 2}, true},  {{197, 100}, true}, {{3, 3}, false},
                 {{196, 196}, false}, {{20, 180}, false}, {{250, 100}, false}};
    ClippedToPathPeer *peer = clipped->getHolderPeer();
    ASSERT_NE(peer, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at.toString());
        // The component and its peer must agree on every point, or a press could be accepted by
        // one and refused by the other.
        EXPECT_EQ(clipped->hitTest(c.at.x, c.at.y), c.hit);
        EXPECT_EQ(peer->contains(c.at, false), c.hit);
    }
}

TEST_F(ClippedToPath, APressInsideReachesTheContentWhereItIsAndOneOutsideWhatLiesBeneath) {
    // A move with the button up comes first, so that the next event counts as a press at this
    // point.
    pointer({100, 100}, false);
    pointer({100, 100}, true);
    pointer({120, 110}, true);
    pointer({130, 115}, false);
    EXPECT_EQ(content->heard,
              (std::vector<std::string>{"down 100, 100", "drag 120, 110", "up 130, 115"}));
    EXPECT_TRUE(window->heard.empty());

    content->heard.clear();
    // About 134 pixels from the centre, so beyond the circle but inside the square: the window
    // below hears it, at 5 + 50 = 55.
    pointer({5, 5}, false);
    pointer({5, 5}, true);
    pointer({5, 5}, false);
    EXPECT_TRUE(content->heard.empty());
    EXPECT_EQ(window->heard, (std::vector<std::string>{"down 55, 55", "up 55, 55"}));
}

TEST_F(ClippedToPath, TheWheelOverTheContentScrollsTheClippedComponentsParent) {
    pointer({100, 100}, false);
    juce::MouseWheelDetails wheel{0.0f, 0.5f, false, false, false};
    // The point is in window coordinates and lies over the content at (100, 110). The content does
    // not take the wheel, so it must climb out of the holder to the window, which hears it once
    // and in its own coordinates.
    window->getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                                        juce::Point<float>(150, 160), now += 20, wheel);
    EXPECT_EQ(window->heard, (std::vector<std::string>{"wheel 150, 160"}));
}

TEST_F(ClippedToPath, TheContentShowsInsideTheOutlineOnly) {
    juce::Image seen = grab.pixels_of(*window);
    ASSERT_TRUE(seen.isValid());
    EXPECT_EQ(seen.getPixelAt(150, 150), juce::Colours::green) << "the lens's middle";
    EXPECT_EQ(seen.getPixelAt(55, 55), juce::Colours::white) << "outside the outline";

    // Without content the outline holds transparent pixels.
    clipped->setContentComponent(nullptr);
    const juce::Image empty = clipped->createComponentSnapshot(clipped->getLocalBounds());
    EXPECT_EQ(empty.getPixelAt(100, 100).getAlpha(), 0);

    // A component of no size paints nothing.
    clipped->setContentComponent(content.get());
    clipped->setSize(0, 0);
    // A black canvas makes a stray stroke or clear visible; paint is called directly because JUCE
    // would not paint an empty component.
    juce::Image canvas(juce::Image::ARGB, 20, 20, true);
    canvas.clear(canvas.getBounds(), juce::Colours::black);
    juce::Graphics g(canvas);
    clipped->paint(g);
    EXPECT_EQ(canvas.getPixelAt(10, 10), juce::Colours::black);
}

TEST_F(ClippedToPath, TheProxyPeerAnswersForTheClippedComponent) {
    ClippedToPathPeer *peer = clipped->getHolderPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer, content->getPeer()) << "the content's own peer";
    EXPECT_EQ(peer->getNativeHandle(), nullptr);
    EXPECT_EQ(peer->getStyleFlags(), 0);
    EXPECT_EQ(peer->getBounds(), clipped->getScreenBounds());
    // With the window at (100, 100) this is 100 + 50 + 10 = 160 across and 100 + 50 + 20 = 170
    // down.
    const juce::Point<float> screen = clipped->getScreenPosition().toFloat() + juce::Point<float>(10, 20);
    EXPECT_EQ(peer->localToGlobal(juce::Point<float>(10, 20)), screen);
    EXPECT_EQ(peer->globalToLocal(screen), juce::Point<float>(10, 20));
    EXPECT_EQ(content->getScreenPosition(), clipped->getScreenPosition());
    EXPECT_FALSE(peer->isMinimised());
    EXPECT_FALSE(peer->isFullScreen());
    // A false here would make JUCE take the component off the desktop and create a new peer.
    EXPECT_TRUE(peer->setAlwaysOnTop(false));
    EXPECT_TRUE(peer->getFrameSize().isEmpty());
    EXPECT_EQ(peer->getAvailableRenderingEngines(),
              window->getPeer()->getAvailableRenderingEngines());
    EXPECT_TRUE(clipped->isComponentContentComponentOrHolderComponent(content.get()));
    EXPECT_TRUE(clipped->isComponentContentComponentOrHolderComponent(clipped->getHolder()));
    EXPECT_FALSE(clipped->isComponentContentComponentOrHolderComponent(window.get()));

    // The content takes the focus in the clipped component's window.
    ASSERT_TRUE(pump_until([&] { return window->getPeer()->isFocused(); }));
    // JUCE gives the focus only to components that want it, so this has to come before the grab.
    content->setWantsKeyboardFocus(true);
    content->grabKeyboardFocus();
    EXPECT_TRUE(content->hasKeyboardFocus(false));
    EXPECT_TRUE(peer->isFocused());
}

TEST_F(ClippedToPath, FreeingItTakesTheHolderOffTheDesktopAndLeavesTheContent) {
    auto &desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    // Kept for comparing addresses only; it must not be followed once the clipped component is
    // reset.
    juce::Component *holder = clipped->getHolder();
    bool on_desktop = false;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        on_desktop = on_desktop || desktop.getComponent(i) == holder;
    EXPECT_TRUE(on_desktop);
    clipped.reset();
    EXPECT_EQ(desktop.getNumComponents(), before - 1);
    EXPECT_EQ(content->getParentComponent(), nullptr);
    EXPECT_TRUE(content->isVisible());
}

} // namespace
