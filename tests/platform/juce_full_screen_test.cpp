// The toolkit's full-screen hook: a desktop component hears when the window
// manager puts its window into full screen or takes it out, read from the
// window's _NET_WM_STATE (full screen, or maximised both ways), and its
// peer's full-screen state follows. The test plays the window manager: it
// writes the state property as one would.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

// The toolkit's own X headers, for its window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "support/toolkit_application.h"
#include "support/window_manager_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <vector>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

struct Heard : juce::Component {
    std::vector<bool> changes;
    void fullScreenChanged(bool now) override { changes.push_back(now); }
};

int ignore_x_error(Display *, XErrorEvent *) { return 0; }

class JuceFullScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!atoms_.made())
            GTEST_SKIP() << "no display";
        // A test that used the toolkit without starting it (measuring
        // fonts) may leave a window system made before any message loop:
        // its connection was never added to the loop, so no X event of
        // this test's window would be read.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr &&
            juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
            juce::XWindowSystem::deleteInstance();
        qor::test::act_as_application();
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        window_ = std::make_unique<Heard>();
        window_->setBounds(40, 40, 200, 150);
        window_->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window_->setVisible(true);
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
        ASSERT_TRUE(on_server()) << "the toolkit never made its window";
    }
    void TearDown() override {
        if (x_)
            XCloseDisplay(x_);
        window_.reset();
        gui_.reset();
        qor::test::stop_acting_as_application();
    }
    ::Window xid() const {
        return ::Window(reinterpret_cast<uintptr_t>(window_->getPeer()->getNativeHandle()));
    }
    // The toolkit's connection sends its window to the server in its own
    // time; a property written before that would be lost.
    bool on_server() {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            XErrorHandler previous = XSetErrorHandler(ignore_x_error);
            XWindowAttributes attributes;
            const Status found = XGetWindowAttributes(x_, xid(), &attributes);
            XSync(x_, False);
            XSetErrorHandler(previous);
            if (found)
                return true;
            if (std::chrono::steady_clock::now() > bound)
                return false;
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::yield();
        }
    }
    // What a window manager writes when it changes the window's state.
    void set_state(std::initializer_list<const char *> states) {
        std::vector<Atom> atoms;
        for (const char *s : states)
            atoms.push_back(XInternAtom(x_, s, False));
        XChangeProperty(x_, xid(), XInternAtom(x_, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(atoms.data()),
                        static_cast<int>(atoms.size()));
        XSync(x_, False);
    }
    // Runs the message loop until the component has heard n changes, or
    // until the property change has surely arrived when none is expected.
    bool heard(size_t n) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (window_->changes.size() < n) {
            if (std::chrono::steady_clock::now() > bound)
                return false;
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::yield();
        }
        return true;
    }
    qor::test::WindowManagerAtoms atoms_;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
    std::unique_ptr<Heard> window_;
    Display *x_ = nullptr;
};

TEST_F(JuceFullScreen, TheWindowManagersStateIsHeardAndKept) {
    const struct {
        std::initializer_list<const char *> state;
        bool full;
    } steps[] = {
        {{"_NET_WM_STATE_FULLSCREEN"}, true},
        {{}, false},
        {{"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}, true},
        {{"_NET_WM_STATE_MAXIMIZED_VERT"}, false},
        {{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"}, true},
    };
    std::vector<bool> expected;
    for (const auto &step : steps) {
        set_state(step.state);
        expected.push_back(step.full);
        ASSERT_TRUE(heard(expected.size())) << expected.size();
        EXPECT_EQ(window_->changes, expected);
        EXPECT_EQ(window_->getPeer()->isFullScreen(), step.full);
    }
}

TEST_F(JuceFullScreen, AStateChangeThatKeepsFullScreenIsNotTold) {
    set_state({"_NET_WM_STATE_FULLSCREEN"});
    ASSERT_TRUE(heard(1));
    set_state({"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE"});
    set_state({"_NET_WM_STATE_ABOVE"});
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(window_->changes, (std::vector<bool>{true, false}))
        << "the state in between changed nothing of full screen";
    // Events arrive in order: once the last is heard, those before it were
    // handled too.
    set_state({"_NET_WM_STATE_MAXIMIZED_HORZ"});
    set_state({});
    set_state({"_NET_WM_STATE_FULLSCREEN"});
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(window_->changes, (std::vector<bool>{true, false, true}))
        << "maximised one way only is not full screen";
}

} // namespace
