// The document window on a display of its own: where new windows open and
// when they give their place up, the size limits and a patcher window's
// resize measured on its canvas, the native style each window flag gives
// (read back from the X server), the background it paints, what becomes
// active, and how a window that left the screens comes back.
//
// The UI library's own X headers: its window system is restarted on the
// test's private display (see PrivateWindowSystem).
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

// Tests the native document window, QorTopLevelWindow, against an X server that belongs to the
// suite. A TestWindow supplies the native window with its record and owner; a test changes the
// native window and compares its bounds, style bits and the messages its owner heard with what is
// expected. text_property and PublishedWorkArea talk to the server over connections of their own,
// one to read what it holds, the other to stand in for a window manager. The suite shares one
// window system, and pixel() paints and reads windows through its grab. The define must come
// before the headers that bring in JUCE.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/windows/wind/top_level_window_fixture.h"

#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/window_grab.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::test::window;

// A UTF-8 text property of a window, as the server holds it.
std::string text_property(unsigned long window, const char *property) {
    std::string text;
    // A separate connection, so the answer is what the server holds and not what the toolkit
    // remembers. If it cannot be opened, the text is empty.
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return text;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length 1024 counts units of 32 bits, so up to 4096 bytes are read. The type is left open
    // because a title may be stored under more than one text type. Format 8 makes sure that count
    // is a number of bytes.
    if (XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<char *>(data), count);
    // Outside the branch above, so that data refused for its format is released as well.
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return text;
}

// The work area a window manager would publish on the test's server, for
// as long as this lives; none again at its end.
class PublishedWorkArea {
public:
    explicit PublishedWorkArea(juce::Rectangle<int> area) {
        // Xlib takes properties of format 32 as an array of long, even where a long has 64 bits.
        // An int array would be misread there.
        const long values[4] = {area.getX(), area.getY(), area.getWidth(), area.getHeight()};
        change([&](Display *d, Atom property) {
            XChangeProperty(d, DefaultRootWindow(d), property, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(values), 4);
        });
    }
    ~PublishedWorkArea() {
        change([](Display *d, Atom property) { XDeleteProperty(d, DefaultRootWindow(d), property); });
    }
    // A copy would remove the property at its own end while the first object still stands for it.
    PublishedWorkArea(const PublishedWorkArea &) = delete;
    PublishedWorkArea &operator=(const PublishedWorkArea &) = delete;

private:
    template <typename Fn> static void change(Fn fn) {
        Display *d = XOpenDisplay(nullptr);
        // Without a display nothing is changed, neither when the area is set nor when it is
        // removed.
        if (!d)
            return;
        fn(d, XInternAtom(d, "_NET_WORKAREA", False));
        // Waits until the server has carried out the request, so a window shown right after this
        // finds the new area.
        XSync(d, False);
        XCloseDisplay(d);
    }
};

class TopLevelWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qor::test::boot();
        qor::application_object_init();
        jwind_initclass();
        make_owner_class();
        system = new PrivateWindowSystem;
        // Borrowed: the window system owns the grab, so this pointer is cleared when that is
        // deleted.
        grab = system->grab.get();
    }
    static void TearDownTestSuite() {
        delete system;
        system = nullptr;
        grab = nullptr;
    }
    void SetUp() override {
        if (!grab->ready())
            GTEST_SKIP() << grab->failure();
    }
    static juce::Colour pixel(QorTopLevelWindow &w, int x, int y) {
        // Painting comes first so that the image holds the window's present content. Without a
        // valid image the result is transparent black, which fails a comparison with white and
        // does not stop the test.
        EXPECT_TRUE(grab->paint_now(w));
        const juce::Image image = grab->pixels_of(w);
        return image.isValid() ? image.getPixelAt(x, y) : juce::Colour();
    }
    static inline PrivateWindowSystem *system = nullptr;
    static inline qor::test::WindowGrab *grab = nullptr;
};

TEST_F(TopLevelWindow, NewWindowsCascadeOnTheLeastUsedOfSixPlaces) {
    std::vector<std::unique_ptr<TestWindow>> windows;
    // Seven windows for six places, so the last one has to share.
    for (int i = 0; i < 7; i++)
        windows.push_back(std::make_unique<TestWindow>());
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(windows[size_t(i)]->native->getBounds(), windows[0]->cascade(i)) << i;
        EXPECT_EQ(windows[size_t(i)]->native->getCascadeSlot(), i);
    }
    EXPECT_EQ(windows[6]->native->getBounds(), windows[0]->cascade(0)) << "all used once";

    // A moved and a hidden window give their places up; the seventh still
    // holds slot 0, so the freed slot 1 is the least used.
    windows[0]->native->setTopLeftPosition(300, 200);
    EXPECT_EQ(windows[0]->native->getCascadeSlot(), QorTopLevelWindow::noCascadeSlot);
    // Shown first, so that it is the hiding that gives the place up.
    windows[1]->native->makeVisible();
    windows[1]->native->makeInvisible();
    EXPECT_EQ(windows[1]->native->getCascadeSlot(), QorTopLevelWindow::noCascadeSlot);
    TestWindow next;
    EXPECT_EQ(next.native->getBounds(), next.cascade(1));
    // Resizing keeps the place; a window never takes one again.
    next.native->setSize(500, 400);
    EXPECT_EQ(next.native->getCascadeSlot(), 1);
    // Ends the seven windows, while next is still alive and holds slot 1. Slot 0 is free again and
    // is the first of the least used.
    windows.clear();
    TestWindow after;
    EXPECT_EQ(after.native->getBounds(), after.cascade(0)) << "the gone windows let theirs go";
}

TEST_F(TopLevelWindow, SizesStayWithinTheLimits) {
    TestWindow w;
    const auto &limits = w.native->getPatcherConstrainer();
    EXPECT_EQ(limits.getMinimumWidth(), 50);
    EXPECT_EQ(limits.getMinimumHeight(), 50);
    EXPECT_EQ(limits.getMaximumWidth(), 32768);
    EXPECT_EQ(limits.getMaximumHeight(), 32768);
    // The patcher constrainer is also the one JUCE asks, which is why setBoundsConstrained below
    // turns 10 by 20 into 50 by 50.
    EXPECT_EQ(w.native->getConstrainer(), &w.native->getPatcherConstrainer());
    w.native->setBoundsConstrained({100, 100, 10, 20});
    EXPECT_EQ(w.native->getWidth(), 50);
    EXPECT_EQ(w.native->getHeight(), 50);
}

TEST_F(TopLevelWindow, APatcherWindowsResizeIsLimitedOnItsCanvasKeepingTheOppositeEdges) {
    ToolbarFrame frame;
    TestWindow w(&frame);
    w.native->makeVisible();
    auto &constrainer = w.native->getPatcherConstrainer();
    // These limits are for the canvas. The toolbar takes 30 of the height, so the outer height may
    // run from 80 to 330 while the width runs from 50 to 400.
    constrainer.setSizeLimits(50, 50, 400, 300);
    const juce::Rectangle<int> before(100, 100, 200, 200); // canvas 200 x 170
    // The four flags name the dragged edges; the opposite ones stay. From the top-left, right and
    // bottom stay at 300, so the smallest window starts at 300 - 50 = 250 and 300 - 80 = 220.
    // Dragging the top too far up leaves the bottom at 300 and puts the top at 300 - 330 = -30.
    const struct {
        const char *drag;
        juce::Rectangle<int> proposed;
        bool top, left, bottom, right;
        juce::Rectangle<int> expected;
    } cases[] = {
        {"top-left below the minimum", {260, 260, 40, 40}, true, true, false, false,
         {250, 220, 50, 80}},
        {"bottom-right below the minimum", {100, 100, 10, 10}, false, false, true, true,
         {100, 100, 50, 80}},
        {"bottom-right above the maximum", {100, 100, 900, 900}, false, false, true, true,
         {100, 100, 400, 330}},
        {"top above the maximum", {100, -600, 200, 900}, true, false, false, false,
         {100, -30, 200, 330}},
        {"within the limits", {100, 100, 250, 250}, false, false, true, true, {100, 100, 250, 250}},
    };
    for (const auto &c : cases) {
        // checkBounds changes the rectangle it is given, so each case works on a copy.
        juce::Rectangle<int> bounds = c.proposed;
        constrainer.checkBounds(bounds, before, {}, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(bounds, c.expected) << c.drag;
    }

    // A frame that is on no desktop leaves the bounds as they are.
    w.native->makeInvisible();
    juce::Rectangle<int> bounds(100, 100, 10, 10);
    constrainer.checkBounds(bounds, before, {}, true, true, false, false);
    EXPECT_EQ(bounds, juce::Rectangle<int>(100, 100, 10, 10));
}

TEST_F(TopLevelWindow, AWindowWithoutAFrameIsConstrainedWhole) {
    TestWindow w;
    // No toolbar to allow for, so the height stops at 50 and not at 80 as in the test above.
    juce::Rectangle<int> bounds(100, 100, 10, 10);
    w.native->getPatcherConstrainer().checkBounds(bounds, {100, 100, 200, 200}, {}, false, false,
                                                  true, true);
    EXPECT_EQ(bounds.getWidth(), 50);
    EXPECT_EQ(bounds.getHeight(), 50);
}

TEST_F(TopLevelWindow, EachWindowFlagGivesItsNativeStyleAfterOneRebuild) {
    TestWindow w;
    w.native->makeVisible();
    const int standard = w.style();
    // The bits are tested one by one, so that a failure names the one that is wrong.
    for (int bit : {8, 16, 32, 64, 128, 256})
        EXPECT_NE(standard & bit, 0) << bit;
    for (int bit : {2048, 4096, 8192})
        EXPECT_EQ(standard & bit, 0) << bit;
    EXPECT_FALSE(contains(atom_property(w.xid(), "_NET_WM_WINDOW_TYPE"),
                          "_NET_WM_WINDOW_TYPE_UTILITY"));

    // present and absent are masks, and a row says nothing about bits in neither. Without a zoom
    // button, 8, 32 and 128 must still be set and 64 must be gone. Each row names its setter by a
    // member pointer, which the loop calls with value. utility is expected of the windows that
    // float, and covers both their type and their staying above others.
    const struct {
        const char *flag;
        void (QorTopLevelWindow::*set)(bool);
        bool value;
        int present, absent;
        bool utility;
    } cases[] = {
        {"floating", &QorTopLevelWindow::setFloating, true, 2048 | 256 | 8, 4096, true},
        {"no title bar", &QorTopLevelWindow::setNoTitleBar, true, 4096 | 256, 8, false},
        {"HUD", &QorTopLevelWindow::setHUD, true, 8192 | 256 | 8, 2048, true},
        {"no zoom button", &QorTopLevelWindow::setHasZoomButton, false, 8 | 32 | 128, 64, false},
        {"no close button", &QorTopLevelWindow::setHasCloseButton, false, 8 | 32 | 64, 128, false},
    };
    for (const auto &c : cases) {
        // A new window for each row, so that the flags do not add up.
        TestWindow x;
        x.native->makeVisible();
        const juce::Rectangle<int> place = x.native->getBounds();
        (x.native.get()->*c.set)(c.value);
        // Setting the flag and this call must together cause a single rebuild; the one pair of
        // messages below shows it.
        x.native->recreateDesktopWindow();
        // Stops here if the rebuild left no native window, since the style and properties below
        // are read from it.
        ASSERT_NE(x.native->getPeer(), nullptr) << c.flag;
        EXPECT_EQ(x.style() & c.present, c.present) << c.flag;
        EXPECT_EQ(x.style() & c.absent, 0) << c.flag;
        // The owner sees the window go and come back, yet it must end up visible and at the same
        // place.
        EXPECT_TRUE(x.native->isVisible()) << c.flag;
        EXPECT_EQ(x.native->getBounds(), place) << c.flag;
        EXPECT_EQ(heard(x, "recreate"), (std::vector<std::string>{"recreate_invis", "recreate_vis"}))
            << c.flag;
        // The id is asked for after the rebuild, so that the properties are read from the window
        // that was made anew.
        const auto type = atom_property(x.xid(), "_NET_WM_WINDOW_TYPE");
        const auto state = atom_property(x.xid(), "_NET_WM_STATE");
        EXPECT_EQ(contains(type, "_NET_WM_WINDOW_TYPE_UTILITY"), c.utility) << c.flag;
        EXPECT_EQ(contains(state, "_NET_WM_STATE_ABOVE"), c.utility) << c.flag;
    }
}

TEST_F(TopLevelWindow, ZoomNeedsAResizableWindowAndABatchRebuildsOnce) {
    TestWindow w;
    w.native->makeVisible();
    w.native->setResizable(false, false);
    w.native->recreateDesktopWindow();
    EXPECT_EQ(w.style() & 64, 0) << "no zoom button on a window that cannot grow";
    // The button is already gone because the window cannot grow. Taking it away by its own flag as
    // well must leave the other bits alone.
    w.native->setHasZoomButton(false);
    w.native->recreateDesktopWindow();
    EXPECT_EQ(w.style() & (8 | 32 | 128), 8 | 32 | 128) << "nothing else changes";
    EXPECT_EQ(w.style() & 64, 0);

    w.owner->heard->clear();
    // Until the deferral ends, recreateDesktopWindow causes no rebuild. Ending it carries out one
    // for both requests, and the style then has the bits of both flags.
    w.native->setDeferringRebuilds(true);
    w.native->setFloating(true);
    w.native->recreateDesktopWindow();
    w.native->setHUD(true);
    w.native->recreateDesktopWindow();
    EXPECT_TRUE(heard(w, "recreate").empty()) << "nothing is rebuilt inside the batch";
    w.native->setDeferringRebuilds(false);
    EXPECT_EQ(heard(w, "recreate"), (std::vector<std::string>{"recreate_invis", "recreate_vis"}));
    EXPECT_EQ(w.style() & (2048 | 8192), 2048 | 8192);
    w.owner->heard->clear();
    // The deferral alone must not count as a change: with no rebuild asked for in between, ending
    // it does nothing.
    w.native->setDeferringRebuilds(true);
    w.native->setDeferringRebuilds(false);
    EXPECT_TRUE(heard(w, "recreate").empty()) << "a batch without a change rebuilds nothing";
}

TEST_F(TopLevelWindow, TheTitleBarShowsTheOwnersTitle) {
    TestWindow w;
    w.native->makeVisible();
    // The percent sign must come through as plain text and not be taken for a format, and the
    // empty title must replace the one before it.
    for (const char *title : {"Sketch 3", "50%s.qorpat", ""}) {
        object_attr_setsym(&w.owner->ob, gensym("title"), gensym(title));
        EXPECT_EQ(w.native->getName(), juce::String::fromUTF8(title));
        // The title is read back over another connection, so the toolkit's own request has to get
        // through first.
        grab->settle();
        EXPECT_EQ(text_property(w.xid(), "WM_NAME"), title) << "as the server holds it";
    }
    // Must be back at 0 once the titles are set.
    EXPECT_EQ(g_qor_inside_titleset, 0);
}

TEST_F(TopLevelWindow, TheBackgroundIsTheCommandTargetsColourOpaqueUnderATitleBar) {
    // Only four values make a colour; three or none give white. The translucent row keeps its
    // alpha in the owner's colour, 0.25 * 255 = 63.75, rounded to 64, but the painted pixel is the
    // same red and green at full strength, not mixed with what lies behind.
    const struct {
        const char *what;
        std::vector<double> bgcolor;
        juce::Colour expected;
    } cases[] = {
        {"opaque", {0.2, 0.4, 0.6, 1.0}, juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.6f, 1.0f)},
        {"translucent", {0.8, 0.2, 0.0, 0.25}, juce::Colour::fromFloatRGBA(0.8f, 0.2f, 0.0f, 1.0f)},
        {"three values", {0.8, 0.2, 0.0}, juce::Colours::white},
        {"none", {}, juce::Colours::white},
    };
    for (const auto &c : cases) {
        TestWindow w;
        for (size_t i = 0; i < c.bgcolor.size(); i++)
            w.owner->bgcolor[i] = c.bgcolor[i];
        // The owner's values were written straight into its array, and this count says how many of
        // them hold. The window is then told to read the colour again.
        w.owner->bgcount = static_cast<qlong>(c.bgcolor.size());
        w.native->updateBackgroundColor();
        w.native->makeVisible();
        EXPECT_EQ(w.native->getOwnerBackgroundColor().getAlpha(),
                  c.bgcolor.size() == 4 ? juce::roundToInt(c.bgcolor[3] * 255) : 255)
            << c.what;
        const juce::Colour shown = pixel(*w.native, 400, 300);
        // One step of difference is allowed in each channel for rounding between fractions and
        // 8-bit values.
        EXPECT_NEAR(shown.getRed(), c.expected.getRed(), 1) << c.what;
        EXPECT_NEAR(shown.getGreen(), c.expected.getGreen(), 1) << c.what;
        EXPECT_NEAR(shown.getBlue(), c.expected.getBlue(), 1) << c.what;
        EXPECT_TRUE(w.native->isOpaque()) << c.what;
    }
}

TEST_F(TopLevelWindow, ActivationIsToldToTheWindowTheApplicationAndTheCommandTarget) {
    // The application object is reached through the symbol "qor".
    object *app = gensym("qor")->thing;
    ASSERT_NE(app, nullptr);
    TestWindow first, second;
    second.native->setFloating(true);
    first.native->makeVisible();
    // Focus arrives as an event from the server, so it is asked for again until the window reports
    // that it is active.
    ASSERT_TRUE(pump_until([&] {
        give_focus(first);
        return first.native->isActiveWindow();
    }));
    EXPECT_EQ(object_attr_getlong(first.record, gensym("active")), 1);
    EXPECT_EQ(object_attr_getobj(app, gensym("activewindow")), &first.record->w_ob);
    EXPECT_EQ(object_attr_getobj(app, gensym("activenonfloatingwindow")), &first.record->w_ob);
    // "activate" carries -1 when a window becomes active and 0 when it stops being so. Only the
    // last one counts here, as others may have come before it.
    EXPECT_EQ(heard(first, "activate").back(), "activate -1");

    second.native->makeVisible();
    ASSERT_TRUE(pump_until([&] {
        give_focus(second);
        return second.native->isActiveWindow();
    }));
    // The first window may learn of its loss later than the second learns of its gain, so this is
    // waited for as well.
    ASSERT_TRUE(pump_until([&] { return !first.native->isActiveWindow(); }));
    EXPECT_EQ(object_attr_getlong(first.record, gensym("active")), 0);
    EXPECT_EQ(heard(first, "activate").back(), "activate 0");
    EXPECT_EQ(heard(second, "activate").back(), "activate -1");
    EXPECT_EQ(object_attr_getobj(app, gensym("activewindow")), &second.record->w_ob);
    EXPECT_EQ(object_attr_getobj(app, gensym("activenonfloatingwindow")), &first.record->w_ob)
        << "a floating window is never the active document";

    second.native->makeInvisible();
    EXPECT_EQ(object_attr_getobj(app, gensym("activewindow")), nullptr)
        << "a hidden window is no longer the active one";
    // The first window lost the focus long ago but was still the active document, so hiding it
    // must clear that entry too.
    first.native->makeInvisible();
    EXPECT_EQ(object_attr_getobj(app, gensym("activenonfloatingwindow")), nullptr)
        << "nor the active document";
}

TEST_F(TopLevelWindow, AFreedWindowIsNeitherTheActiveWindowNorTheActiveDocument) {
    object *app = gensym("qor")->thing;
    ASSERT_NE(app, nullptr);
    // Outlives the window on purpose, but is only compared, never followed.
    object *freed = nullptr;
    {
        TestWindow window;
        window.native->makeVisible();
        ASSERT_TRUE(pump_until([&] {
            give_focus(window);
            return window.native->isActiveWindow();
        }));
        freed = &window.record->w_ob;
        ASSERT_EQ(object_attr_getobj(app, gensym("activenonfloatingwindow")), freed);
    }
    // Null or another window would do; what must not stay is the address of the freed one.
    EXPECT_NE(object_attr_getobj(app, gensym("activewindow")), freed);
    EXPECT_NE(object_attr_getobj(app, gensym("activenonfloatingwindow")), freed);
}

// Shown for the first time, a window lies wholly inside the work area:
// the screen without a window manager, else what the manager leaves
// beside its panels. It is moved in, and cut to the area where larger;
// shown again later it stays where it was left. New windows cascade from
// the work area's corner.
TEST_F(TopLevelWindow, AWindowShownTheFirstTimeLiesInsideTheWorkArea) {
    const juce::Rectangle<int> screen =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const juce::Rectangle<int> panels = screen.withTrimmedTop(40).withTrimmedBottom(30);
    for (const bool managed : {false, true}) {
        // Lives for one round of the loop, so the property is gone from the server when the round
        // ends.
        std::unique_ptr<PublishedWorkArea> published;
        if (managed)
            published = std::make_unique<PublishedWorkArea>(panels);
        const juce::Rectangle<int> area = managed ? panels : screen;
        // A window 400 wide put at right - 100 sticks out by 300 and is moved to right - 400. One
        // that reaches above the top or below the bottom is moved by just as much as it sticks
        // out. The last row is 50 wider and 20 higher than the area on each side and is cut down
        // to it.
        const struct {
            const char *where;
            juce::Rectangle<int> put, shown;
        } cases[] = {
            {"inside", {100, 200, 400, 300}, {100, 200, 400, 300}},
            {"past the right edge",
             {area.getRight() - 100, 200, 400, 300},
             {area.getRight() - 400, 200, 400, 300}},
            {"above the top", {100, area.getY() - 10, 400, 300}, {100, area.getY(), 400, 300}},
            {"past the bottom",
             {100, area.getBottom() - 50, 400, 300},
             {100, area.getBottom() - 300, 400, 300}},
            {"larger than the area", area.expanded(50, 20), area},
        };
        for (const auto &c : cases) {
            TestWindow w;
            w.native->setBounds(c.put);
            w.native->makeVisible();
            EXPECT_EQ(w.native->getBounds(), c.shown) << c.where << (managed ? " (panels)" : "");
        }
        // The windows of the cases above are gone by now, so the first place is free. No bounds
        // are set here, which leaves the window on its cascade place, 25 and 47 from the corner of
        // the area.
        TestWindow cascaded;
        EXPECT_EQ(cascaded.native->getPosition(), area.getPosition() + juce::Point<int>(25, 47));
        cascaded.native->makeVisible();
        EXPECT_EQ(cascaded.native->getCascadeSlot(), 0) << "placed inside, the place is held";

        TestWindow left;
        left.native->setBounds(100, 200, 400, 300);
        left.native->makeVisible();
        left.native->setTopLeftPosition(area.getRight() - 100, 200); // the user's hand
        // Only the first showing moves a window in. This second one must leave it sticking out by
        // 300 on the right.
        left.native->makeInvisible();
        left.native->makeVisible();
        EXPECT_EQ(left.native->getX(), area.getRight() - 100) << "shown again where it was left";
    }
}

TEST_F(TopLevelWindow, AWindowOffTheScreensComesBackUnderItsTitleStrip) {
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
    const int title = 20; // no window manager measures a frame here
    // The windows are 400 by 300. The first lies 5 below the area's top, too little for a title
    // strip of 20, and is moved down to 20. The one below the screen comes up until half its
    // height, 150, is in view. Sideways, a window is brought in by its whole width.
    const struct {
        const char *where;
        juce::Point<int> at, expected;
    } cases[] = {
        {"title above the top", {100, area.getY() + 5}, {100, area.getY() + title}},
        {"content below the bottom", {100, area.getBottom() + 40}, {100, area.getBottom() - 150}},
        {"left of the left edge", {area.getX() - 60, 200}, {area.getX(), 200}},
        {"right of the right edge", {area.getRight() - 100, 200}, {area.getRight() - 400, 200}},
        {"on the screen", {100, 200}, {100, 200}},
    };
    for (const auto &c : cases) {
        TestWindow w;
        w.native->setSize(400, 300);
        // Shown before it is moved: a first showing would pull the window into the work area and
        // undo the position under test.
        w.native->makeVisible();
        w.native->setTopLeftPosition(c.at);
        w.native->moveIfOffDisplay();
        EXPECT_EQ(w.native->getPosition(), c.expected) << c.where;
    }
}

} // namespace
