// The tests share one display with other test programs: a window the
// toolkit asks about can be gone by the time it asks. The test binary runs
// under the X error handler the application runs under, so such an answer
// is an error the run survives, not the end of it.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "support/window_manager_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <memory>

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

} // namespace
