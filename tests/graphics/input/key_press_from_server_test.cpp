// Key presses as the X server delivers them to a toolkit window: each
// carries the key's X code, and a press of a key already down (a held
// key, with or without the server's release between repeats) is marked
// as a repeat, which reaches the program's modifier bits as 512. Key
// presses made by code know neither.
#include "graphics/input/modifier_keys.h"
#include "support/window_grab.h"
#include "support/x_key_events.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

namespace {

using qor::test::WindowGrab;
using qor::test::XKeyEvents;

struct Recorder : juce::KeyListener {
    std::vector<juce::KeyPress> presses;
    bool keyPressed(const juce::KeyPress &key, juce::Component *) override {
        presses.push_back(key);
        return true;
    }
};

TEST(KeyPressFromServer, CarriesTheXKeyCodeAndMarksRepeatsOfAKeyStillDown) {
    WindowGrab grab;
    if (grab.failure().rfind("Xvfb could not be started", 0) == 0)
        GTEST_SKIP() << grab.failure();
    ASSERT_TRUE(grab.ready()) << grab.failure();
    juce::Component content;
    content.setSize(120, 80);
    ASSERT_TRUE(grab.show(content)) << grab.failure();
    juce::Component::unfocusAllComponents();
    Recorder recorder;
    juce::Component *window = content.getTopLevelComponent();
    window->addKeyListener(&recorder);

    XKeyEvents x;
    ASSERT_TRUE(x.ready());
    const int a = x.keycode(XK_a), left = x.keycode(XK_Left);
    ASSERT_GT(a, 0);
    ASSERT_GT(left, 0);

    unsigned long t = 1000;
    enum What { Press, Release, ServerRepeat };
    const struct {
        const char *why;
        unsigned long keysym;
        What what;
        bool repeat; // of the press it makes
    } steps[] = {
        {"a first press", XK_a, Press, false},
        {"a press with no release between", XK_a, Press, true},
        {"the server's release and press at one time", XK_a, ServerRepeat, true},
        {"the key comes up", XK_a, Release, false},
        {"a release, then a press", XK_a, Press, false},
        {"another key while a is held", XK_Left, Press, false},
        {"that key held", XK_Left, ServerRepeat, true},
        {"its release", XK_Left, Release, false},
        {"a's release", XK_a, Release, false},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.why);
        const size_t before = recorder.presses.size();
        t += 40;
        if (s.what == ServerRepeat)
            x.repeat(*window, s.keysym, t);
        else
            x.send(*window, s.keysym, s.what == Press, t);
        if (s.what == Release) {
            EXPECT_EQ(recorder.presses.size(), before) << "a release is no press";
            continue;
        }
        ASSERT_EQ(recorder.presses.size(), before + 1);
        const juce::KeyPress &key = recorder.presses.back();
        EXPECT_EQ(key.getPlatformKeyCode(), s.keysym == XK_a ? a : left);
        EXPECT_EQ(key.isAutoRepeat(), s.repeat);
        EXPECT_EQ(key.getKeyCode(), s.keysym == XK_a ? int('a') : juce::KeyPress::leftKey);
        EXPECT_EQ(qor_modifiers_from_juce_modifier_keys(key.getModifiers(), key.isAutoRepeat()) &
                      512,
                  s.repeat ? 512 : 0);
    }
    EXPECT_FALSE(juce::KeyPress::isKeyCurrentlyDown('a')) << "every key came up";
    window->removeKeyListener(&recorder);

    for (const juce::KeyPress &made :
         {juce::KeyPress('a', {}, 'a'), juce::KeyPress(juce::KeyPress::leftKey)}) {
        EXPECT_EQ(made.getPlatformKeyCode(), -1);
        EXPECT_FALSE(made.isAutoRepeat());
    }
    // What the platform adds is not part of the key's identity: a held
    // key still matches the shortcut it was defined as.
    EXPECT_EQ(juce::KeyPress('a', {}, 'a', a, true), juce::KeyPress('a', {}, 'a'));
}

} // namespace
