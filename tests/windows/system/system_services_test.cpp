// The platform's system services as the rest of the program reaches
// them: the legacy key calls answering from the session's keys (pressed
// through XTest on a display of the test's own), the windows front to
// back, facts and the environment, language names, and what X11 lacks
// kept as state.
#include <gtest/gtest.h>

#include "windows/system/system_services.h"

#include "patcherview/view/view_hooks.h"
#include "platform/x11/key_state.h"
#include "platform/system/user_locale.h"
#include "platform/x11/x_connection.h"
#include "runtime/application/application_hooks.h"
#include "support/boot.h"
#include "support/fake_input.h"
#include "support/private_display.h"
#include "support/scoped_env.h"
#include "qor/atom.h"
#include "qor/clipboard.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <X11/keysym.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qor::test::boot;

// Holds each group of system calls against a separate source for the same answer: input pressed on
// a private display, real JUCE windows, sysconf and /proc, or variables set for the test. The
// SystemKeys fixture points the X connection at its private display before any key is pressed, and
// TearDown hands it an empty name again. The remaining tests do without that fixture, and the
// window test skips itself when DISPLAY is unset.
class SystemKeys : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        // A skip returns from SetUp at once and the test body does not run, but GoogleTest still
        // calls TearDown.
        if (!display.started())
            GTEST_SKIP() << display.failure();
        qor::platform::x_connection_use_display(display.name());
        ASSERT_TRUE(input.ready());
    }
    void TearDown() override { qor::platform::x_connection_use_display(""); }

    // Must stay declared before input, whose initialiser reads display.name(). Members are
    // destroyed in reverse, so the fake input also goes before the display it uses.
    qor::test::PrivateDisplay display;
    qor::test::FakeInput input{display.name()};
};

TEST_F(SystemKeys, TheLegacyKeyCallsAnswerFromTheSessionsKeys) {
    EXPECT_EQ(CmdKeyDown(), 0);
    input.press(XK_Control_L);
    EXPECT_EQ(CmdKeyDown(), 1);
    EXPECT_EQ(cocoa_utils_cmddown(), 1);
    // 0x10000 | 55 differs from 55 only above bit 15, so it has to answer as key 55 does while the
    // left Control is still held.
    EXPECT_EQ(cocoa_utils_keydown(0x10000 | 55), 1); // the low 16 bits only
    input.release(XK_Control_L);

    input.press(XK_Alt_L);
    EXPECT_EQ(OptionKeyDown(), 1);
    EXPECT_EQ(cocoa_utils_optiondown(), 1);
    input.release(XK_Alt_L);

    input.press(XK_Shift_R); // only the right-hand Shift
    EXPECT_EQ(ShiftKeyDown(), 0);
    EXPECT_EQ(cocoa_utils_shiftdown(), 0);
    input.release(XK_Shift_R);

    // Control already answers as the Command key, so the control query is answered by Super. The
    // mask is compared whole, which is why the keys pressed earlier must have been released by
    // now.
    input.press(XK_Super_L);
    EXPECT_EQ(cocoa_utils_ctrldown(), 1);
    EXPECT_EQ(CurrentOptionKeysDown(), 0x1000);
    input.release(XK_Super_L);

    input.press(XK_Caps_Lock);
    EXPECT_EQ(cocoa_utils_alphalockdown(), 1);
    input.release(XK_Caps_Lock);

    EXPECT_EQ(IsLeftMouseButtonDown(), 0);
    input.button(true);
    EXPECT_EQ(IsLeftMouseButtonDown(), 1);
    EXPECT_EQ(cocoa_utils_leftmousebuttondown(), 1);
    input.button(false);
}

TEST_F(SystemKeys, CommandPeriodCountsOnlyWhileThisProcessIsInFront) {
    const Window ours = input.window_of(getpid());
    // This id only has to differ from our own process id.
    const Window theirs = input.window_of(getpid() + 100000);
    input.focus(ours);
    input.press(XK_Control_L);
    EXPECT_EQ(CmdPeriodDown(), 0); // the period is not down yet
    input.press(XK_period);
    EXPECT_EQ(CmdPeriodDown(), 1);
    EXPECT_EQ(cocoa_utils_cmdperioddown(), 1);
    // Both keys stay down and only the focus moves, so the change from 1 to 0 can come from
    // nothing else. They need no release, as each test gets a display of its own.
    input.focus(theirs); // another program in front
    EXPECT_EQ(CmdPeriodDown(), 0);
    EXPECT_EQ(cocoa_utils_cmdperioddown(), 0);
}

// Three windows brought to the front A, then B, then C stand C, B, A from
// the front; a view is the content a window shows.
TEST(SystemWindows, FrontToBackWithoutAWindowManager) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    boot();
    // The order of these declarations matters: the windows are destroyed first, then the views
    // they merely borrow, and last the JUCE initialiser, which has to outlive every component.
    juce::ScopedJuceInitialiser_GUI ui;
    juce::Component views[3];
    std::vector<std::unique_ptr<juce::ResizableWindow>> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(std::make_unique<juce::ResizableWindow>(juce::String(i), true));
        views[i].setSize(100, 80);
        windows[size_t(i)]->setContentNonOwned(&views[i], true);
        windows[size_t(i)]->setTopLeftPosition(40 * i, 40 * i);
        windows[size_t(i)]->setVisible(true);
        windows[size_t(i)]->toFront(false);
    }
    // The calls take and return these content views, not the windows. Next steps towards the back
    // and prev towards the front, and only prev wraps round.
    void *a = &views[0], *b = &views[1], *c = &views[2];
    EXPECT_EQ(cocoa_utils_topwindow(), c);
    EXPECT_EQ(cocoa_utils_bottomwindow(), a);
    EXPECT_EQ(cocoa_utils_nextwindow(c), b);
    EXPECT_EQ(cocoa_utils_nextwindow(a), nullptr); // no wrapping backwards
    EXPECT_EQ(cocoa_utils_prevwindow(b), c);
    EXPECT_EQ(cocoa_utils_prevwindow(c), a); // from the front to the backmost
    // A component outside any window has no place in the order to step from, so prev gives null
    // here too instead of wrapping to the backmost.
    juce::Component stray;
    EXPECT_EQ(cocoa_utils_nextwindow(&stray), nullptr);
    EXPECT_EQ(cocoa_utils_prevwindow(&stray), nullptr);
    EXPECT_EQ(cocoa_utils_nextwindow(nullptr), nullptr);

    windows[0]->toFront(false);
    EXPECT_EQ(cocoa_utils_topwindow(), a);
    EXPECT_EQ(cocoa_utils_nextwindow(a), c);

    cocoa_utils_zoom(c); // the toolkit's maximise, and back
    EXPECT_TRUE(windows[2]->isFullScreen());
    cocoa_utils_zoom(c);
    EXPECT_FALSE(windows[2]->isFullScreen());
    cocoa_utils_zoom(&stray); // in no window: nothing happens

    // Raising A made the order A, C, B. Hiding B, the backmost, leaves C at the back.
    windows[1]->setVisible(false); // a hidden window is in no order
    EXPECT_EQ(cocoa_utils_bottomwindow(), c);
    // The views are still alive after this, but no window shows them, so both ends of the order
    // are null.
    windows.clear();
    EXPECT_EQ(cocoa_utils_topwindow(), nullptr);
    EXPECT_EQ(cocoa_utils_bottomwindow(), nullptr);
}

TEST(SystemFacts, TheVersionTheProcessAndTheMachine) {
    boot();
    qlong major = -1, minor = -1, patch = -1;
    cocoa_utils_get_sysvers(&major, &minor, &patch);
    // Packs the last two decimal digits of a number into one byte, a digit to each half: 12
    // becomes 0x12. A version 6.8.12 is thus expected as 0x060812.
    auto bcd = [](qlong n) { return ((n / 10 % 10) << 4) | (n % 10); };
    EXPECT_EQ(cocoa_utils_get_sysv(), (bcd(major) << 16) | (bcd(minor) << 8) | bcd(patch));
    EXPECT_EQ(cocoa_utils_get_pid(), getpid());
    EXPECT_EQ(cocoa_utils_get_processorcount(), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_EQ(cocoa_utils_get_physicalmemory(),
              int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE));
    // Zero-filled and passed one byte short, so the name stays terminated even if gethostname cuts
    // it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(cocoa_utils_get_hostname(), gensym(host));
    EXPECT_EQ(cocoa_utils_get_processname(), gensym(program_invocation_short_name));
    EXPECT_NE(cocoa_utils_get_systemversion(), nullptr);
}

TEST(SystemFacts, TheArgumentsAreStringObjectsTheArrayFrees) {
    boot();
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> expected;
    // The kernel ends each argument with a NUL, so splitting there keeps spaces within an argument
    // and adds no empty entry at the end.
    for (std::string arg; std::getline(in, arg, '\0');)
        expected.push_back(arg);
    atomarray *args = cocoa_utils_get_arguments();
    ASSERT_NE(args, nullptr);
    qlong count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(args, &count, &atoms);
    // Fatal, because the loop below indexes expected with the same count.
    ASSERT_EQ(size_t(count), expected.size());
    for (qlong i = 0; i < count; ++i) {
        ASSERT_EQ(atom_gettype(atoms + i), ATOM_OBJ);
        auto *text = reinterpret_cast<stringobj *>(atom_getobj(atoms + i));
        EXPECT_EQ(std::string(string_getptr(text)), expected[size_t(i)]);
    }
    object_free(args); // frees the strings too (the leak check would tell)
}

TEST(SystemFacts, TheEnvironmentsValuesAsAtomsAllOfThem) {
    boot();
    // One quoted word, 298 plain ones and another quoted word make 300. The value begins and ends
    // with a quote, like QOR_TEST_QUOTED, yet must be split into words and not taken as one quoted
    // string.
    std::string many = "\"w0\"";
    for (int i = 1; i < 299; ++i)
        many += " w" + std::to_string(i);
    many += " \"w299\"";
    ScopedEnv long_value("QOR_TEST_MANY", many);
    // Without quotes, a space, comma or semicolon does not split a value; a pair of quotes round
    // the whole is dropped; digits alone become a long.
    ScopedEnv blank("QOR_TEST_BLANK", "two words");
    ScopedEnv quoted("QOR_TEST_QUOTED", "\"x y\"");
    ScopedEnv plain("QOR_TEST_PLAIN", "abc");
    ScopedEnv number("QOR_TEST_NUMBER", "12");
    ScopedEnv marks("QOR_TEST_MARKS", "a,b;c");
    dictionary *env = cocoa_utils_get_environment();
    ASSERT_NE(env, nullptr);
    // Longs are marked with a "long " prefix so that the number 12 cannot pass for a symbol
    // spelled 12. The texts are copied, so the results do not depend on env staying alive.
    auto atoms_of = [env](const char *key) {
        qlong count = 0;
        atom *atoms = nullptr;
        dictionary_getatoms(env, gensym(key), &count, &atoms);
        std::vector<std::string> out;
        for (qlong i = 0; i < count; ++i)
            out.push_back(atom_gettype(atoms + i) == ATOM_LONG
                              ? "long " + std::to_string(atom_getlong(atoms + i))
                              : std::string(atom_getsym(atoms + i)->name));
        return out;
    };
    const std::vector<std::string> words = atoms_of("QOR_TEST_MANY");
    ASSERT_EQ(words.size(), 300u); // not cut at 256
    EXPECT_EQ(words.front(), "w0");
    EXPECT_EQ(words.back(), "w299");
    EXPECT_EQ(atoms_of("QOR_TEST_BLANK"), std::vector<std::string>{"two words"});
    EXPECT_EQ(atoms_of("QOR_TEST_QUOTED"), std::vector<std::string>{"x y"});
    EXPECT_EQ(atoms_of("QOR_TEST_PLAIN"), std::vector<std::string>{"abc"});
    EXPECT_EQ(atoms_of("QOR_TEST_NUMBER"), std::vector<std::string>{"long 12"});
    EXPECT_EQ(atoms_of("QOR_TEST_MARKS"), std::vector<std::string>{"a,b;c"});
    object_free(env);
}

TEST(SystemLanguage, NamesComeAsBlocksOfOurOwn) {
    boot();
    char *name = nullptr;
    // Each call stores a new block that the caller must release with sysmem_freeptr, and do so
    // before reusing the pointer.
    cocoa_utils_getnameforlanguagecode("de", &name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), qor::platform::language_display_name("de"));
    EXPECT_FALSE(std::string(name).empty());
    sysmem_freeptr(name);
    // An unknown code still yields a block, holding an empty string, so it has to be freed like
    // any other.
    cocoa_utils_getnameforlanguagecode("qqq", &name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), "");
    sysmem_freeptr(name);

    char *code = nullptr;
    cocoa_utils_getpreferredlanguage(&code, &name);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(std::string(code).empty());
    sysmem_freeptr(code);
    sysmem_freeptr(name);
    // Null for both results must be accepted; returning at all is the whole check.
    cocoa_utils_getpreferredlanguage(nullptr, nullptr);
}

TEST(SystemInterface, WhatX11LacksIsKeptAndThePreferencesAreFixed) {
    boot();
    cocoa_utils_showmenubar(0);
    EXPECT_EQ(qor::system_menubar_mode(), 4);
    cocoa_utils_showmenubar(1);
    EXPECT_EQ(qor::system_menubar_mode(), 0);
    // Called twice to show that a repeated update does not add a second item.
    cocoa_utils_updatewindowsmenu();
    cocoa_utils_updatewindowsmenu();
    EXPECT_EQ(qor::system_windowsmenu_itemcount(), 1);
    EXPECT_EQ(cocoa_utils_getscrollbarpreference(), 1);
    // Fatal, since the next line calls through this pointer.
    ASSERT_NE(qor::view_hooks().scroller_preference, nullptr);
    EXPECT_EQ(qor::view_hooks().scroller_preference(), 1);
    EXPECT_EQ(cocoa_utils_runninglion(), 0);
    EXPECT_EQ(cocoa_utils_pasteboardchangenumber(), systemclip_changenumber());
    EXPECT_EQ(cocoa_utils_getfirstweekday(),
              qor::platform::first_weekday(qor::platform::user_time_locale()));
    cocoa_utils_editmenustatus();
}

// Beside a test program there is no restart helper: nothing starts and
// the application is not asked to quit.
TEST(SystemRelaunch, WithoutTheHelperNothingStarts) {
    boot();
    // The hook and the public call are checked separately, so the -1 must also reach callers of
    // cocoa_utils_relaunchqor.
    ASSERT_NE(qor::application_hooks().relaunch, nullptr);
    EXPECT_EQ(qor::application_hooks().relaunch(), -1);
    EXPECT_EQ(cocoa_utils_relaunchqor(), -1);
}

} // namespace
