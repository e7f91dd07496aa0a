// The tests share one display with other test programs: a window the
// toolkit asks about can be gone by the time it asks. The test binary runs
// under the X error handler the application runs under, so such an answer
// is an error the run survives, not the end of it.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/x11/x_connection.h"
#include "support/window_manager_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

TEST(XErrors, AskingTheToolkitsDisplayAboutAWindowOfAnotherProgramThatIsGoneIsSurvived) {
    qor::test::WindowManagerAtoms atoms;
    if (!atoms.made())
        GTEST_SKIP() << "no display";
    juce::ScopedJuceInitialiser_GUI gui;
    ::Display *toolkit = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE(toolkit, nullptr);

    // Another program's window, made and destroyed on its own connection.
    ::Display *other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XSync(other, False);
    XDestroyWindow(other, gone);
    XSync(other, False);
    XCloseDisplay(other);

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    Status found = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        found = XQueryTree(toolkit, gone, &root, &parent, &children, &n);
        XSync(toolkit, False);
    }
    if (children)
        XFree(children);
    EXPECT_EQ(found, 0);
}

// A window another connection made and destroyed: asking about it is an error.
Window gone_window() {
    ::Display *other = XOpenDisplay(nullptr);
    if (!other)
        return 0;
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XSync(other, False);
    XDestroyWindow(other, gone);
    XSync(other, False);
    XCloseDisplay(other);
    return gone;
}

// Exits 0 when three errors on another connection were survived and told
// on standard error once.
[[noreturn]] void meet_errors_elsewhere() {
    XSetErrorHandler(nullptr);
    qor::platform::x_connection_use_display("");
    if (!qor::platform::with_x_connection([](void *) {}))
        _exit(2);
    int told[2];
    if (pipe(told) != 0 || dup2(told[1], STDERR_FILENO) < 0)
        _exit(3);
    close(told[1]);
    ::Display *toolkit = XOpenDisplay(nullptr);
    const Window gone = gone_window();
    for (int i = 0; toolkit && gone && i < 3; ++i) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        XQueryTree(toolkit, gone, &root, &parent, &children, &n);
        XSync(toolkit, False);
    }
    std::fflush(stderr);
    close(STDERR_FILENO);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(told[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    const bool once = text == "qor: X error 3 on request 15.0 ignored\n";
    _exit(once ? 0 : 4);
}

// Without a handler of its own, a process runs under Xlib's, which ends it
// at the first error. The program's own connection sets one when it opens:
// an error on another connection is told once and survived, however often
// it comes.
TEST(XErrorsDeathTest, UnderXlibsOwnHandlerAnErrorElsewhereIsToldOnceAndSurvived) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // A process of its own, so that the connection opens in it for the first time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(meet_errors_elsewhere(), ::testing::ExitedWithCode(0), "");
}

} // namespace
