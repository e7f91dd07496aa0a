// The pointer and the displays as a user's screen has them: a test X
// server of known size, the pointer moved and read back through the
// server, the interface scale applied to points, and indexes out of range.
#include "support/window_grab.h"

#include "qor/jgraphics.h"

#include <gtest/gtest.h>

namespace {

using qor::test::WindowGrab;

#define NEED_DISPLAY(grab)                                                                         \
    if ((grab).failure().rfind("Xvfb could not be started", 0) == 0)                               \
        GTEST_SKIP() << (grab).failure();                                                          \
    ASSERT_TRUE((grab).ready()) << (grab).failure()

bool same(const qrect &r, double x, double y, double w, double h) {
    return r.x == x && r.y == y && r.width == w && r.height == h;
}

TEST(PointerAndDisplays, OneDisplayOfTheServersSizeAndZerosOutOfRange) {
    WindowGrab grab; // the test's own server: 1024 x 768
    NEED_DISPLAY(grab);
    ASSERT_EQ(jmonitor_getnumdisplays(), 1);
    qrect r{};
    jmonitor_getdisplayrect(0, 0, &r);
    EXPECT_TRUE(same(r, 0, 0, 1024, 768)) << r.x << " " << r.y << " " << r.width << " " << r.height;
    jmonitor_getdisplayrect_foralldisplays(0, &r);
    EXPECT_TRUE(same(r, 0, 0, 1024, 768));
    qpt inside{500.7, 300.2}, outside{5000, -40};
    jmonitor_getdisplayrect_forpoint(&inside, 0, &r);
    EXPECT_TRUE(same(r, 0, 0, 1024, 768));
    jmonitor_getdisplayrect_forpoint(&outside, 0, &r);
    EXPECT_TRUE(same(r, 0, 0, 1024, 768)) << "the nearest display";
    // The work area lies inside the whole area.
    jmonitor_getdisplayrect(1, 0, &r);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.width, 1024);
    EXPECT_GT(r.height, 0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(0), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(10, 10), 1.0);
    for (qlong index : {qlong(1), qlong(-1), qlong(1000)}) {
        r = {1, 2, 3, 4};
        jmonitor_getdisplayrect(1, index, &r);
        EXPECT_TRUE(same(r, 0, 0, 0, 0)) << index;
        EXPECT_EQ(jmonitor_getdisplayscalefactor(index), 1.0) << index;
    }
}

TEST(PointerAndDisplays, ThePointerMovesWhereItIsSentAndReadsBack) {
    WindowGrab grab;
    NEED_DISPLAY(grab);
    for (const auto &at : {juce::Point<int>(123, 456), juce::Point<int>(7, 9)}) {
        jmouse_setposition_global(at.x, at.y);
        // The toolkit reads the pointer from the server, which has it now.
        int x = -1, y = -1;
        jmouse_getposition_global(&x, &y);
        EXPECT_EQ(juce::Point<int>(x, y), at);
    }
    jmouse_getposition_global(nullptr, nullptr); // either output may be left out
}

TEST(PointerAndDisplays, PointsFollowTheInterfaceScale) {
    WindowGrab grab;
    NEED_DISPLAY(grab);
    qpt p = jmonitor_scale_pt(10.4, 20.6);
    EXPECT_EQ(p.x, 10.4) << "unchanged at scale 1";
    EXPECT_EQ(p.y, 20.6);
    juce::Desktop::getInstance().setGlobalScaleFactor(1.5f);
    p = jmonitor_scale_pt(10.5, 21.6); // 10 (ties to even) / 1.5, 22 / 1.5
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 14);
    p = jmonitor_unscale_pt(11.5, 3); // 12 * 1.5, 3 * 1.5
    EXPECT_EQ(p.x, 18);
    EXPECT_EQ(p.y, 4);
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
}

TEST(PointerAndDisplays, CurrentModifiersAreTheToolkitsLastState) {
    const juce::ModifierKeys before = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 4 | 16 | 128) << "a control-click";
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 2);
    juce::ModifierKeys::currentModifiers = before;
}

} // namespace
