// The pop-over's geometry worked out by hand from its rules, apart from
// any window: the border with the arrow, placement beside a button of
// each toolbar, keeping on screen, the animation's end rectangles, the
// frame's outline and the follower's arithmetic.
#include "windows/auxiliary/jpopupholder_component.h"
#include "windows/auxiliary/window_follower.h"

#include <gtest/gtest.h>

namespace {

using R = juce::Rectangle<int>;
using P = juce::Point<int>;
using Holder = JPopupHolderComponent;

// A thickness halfway between two whole numbers goes to the even one, so 2.5 gives 2 but 3.5 gives
// 4, and 0.5 vanishes. The arrow's 16 is then added on one side only, numbered 0 top, 1 left, 2
// bottom, 3 right: thickness 3 with the arrow on side 0 gives a top of 19. Side -1 means no side,
// so the arrow adds nothing even when it is asked for.
TEST(PopoverGeometry, TheBorderIsTheThicknessRoundedHalfToEvenWithTheArrowOnItsSide) {
    const struct {
        float thickness;
        bool arrow;
        int side;
        int top, left, bottom, right;
    } cases[] = {
        {3.0f, false, 0, 3, 3, 3, 3},  {2.5f, false, -1, 2, 2, 2, 2}, {3.5f, false, -1, 4, 4, 4, 4},
        {0.5f, false, -1, 0, 0, 0, 0}, {1.5f, false, -1, 2, 2, 2, 2}, {2.6f, false, -1, 3, 3, 3, 3},
        {3.0f, true, 0, 19, 3, 3, 3},  {3.0f, true, 1, 3, 19, 3, 3},  {1.0f, true, 2, 1, 1, 17, 1},
        {0.0f, true, 3, 0, 0, 0, 16},  {3.0f, true, -1, 3, 3, 3, 3},
    };
    for (const auto &c : cases) {
        const auto b = Holder::borderSizeFor(c.thickness, c.arrow, c.side, 16);
        EXPECT_EQ(b, juce::BorderSize<int>(c.top, c.left, c.bottom, c.right))
            << c.thickness << " arrow " << c.arrow << " side " << c.side;
    }
}

// A 200 × 100 pop-over; the owner's window (100, 100, 800, 600), its
// centre (500, 400); the arrow 16.
TEST(PopoverGeometry, PlacedBesideTheButtonOfEachToolbar) {
    const R window(100, 100, 800, 600), size(0, 0, 200, 100);
    // Without an arrow the left edge is 15 left of the button, 300 - 15 = 285. With one, 32 is
    // added both ways for placing and taken back along the button's edge, so the pop-over ends 16
    // further in at 301 while its height stays 132. Over a bottom button that gives a top of 660 -
    // 3 - 132 = 525.
    const struct {
        const char *what;
        R window;
        R button;
        // The toolbar is numbered 0 bottom, 1 top, 2 left, 3 right, which differs from the
        // numbering of the arrow's side. The offset is the gap between button and pop-over.
        int bar, offset;
        bool inside, arrow;
        R bounds;
        // The tip lies on the button's own edge, at the middle of it, so the offset moves the
        // pop-over but not the tip: with offset 3 under a top button the bounds start at 147 and
        // the tip stays at 144.
        P tip;
        // The side of the pop-over that faces the button, reported even when no arrow is drawn: a
        // pop-over to the left of its button has side 3, its right.
        int side;
    } cases[] = {
        // 232 × 132 while placed: under the button by 3, left edge at
        // most 15 left of it, then the width back and 16 in.
        {"palette under a top button",
         window,
         {300, 120, 24, 24},
         1,
         3,
         true,
         true,
         {301, 147, 200, 132},
         {312, 144},
         0},
        {"palette over a bottom button",
         window,
         {300, 660, 24, 24},
         0,
         3,
         true,
         true,
         {301, 525, 200, 132},
         {312, 660},
         2},
        {"bottom toolbar, outside: under",
         window,
         {300, 660, 24, 24},
         0,
         0,
         false,
         false,
         {285, 684, 200, 100},
         {312, 684},
         0},
        {"top toolbar, outside: over",
         window,
         {300, 120, 24, 24},
         1,
         0,
         false,
         false,
         {285, 20, 200, 100},
         {312, 120},
         2},
        {"a button wider than half: centred on it",
         window,
         {400, 120, 120, 24},
         1,
         0,
         true,
         false,
         {360, 144, 200, 100},
         {460, 144},
         0},
        {"the window's centre left of the button: 15 beyond its right end",
         {0, 0, 100, 600},
         {200, 120, 24, 24},
         1,
         0,
         true,
         false,
         {39, 144, 200, 100},
         {212, 144},
         0},
        {"left toolbar, outside: to its left",
         window,
         {100, 300, 24, 24},
         2,
         2,
         false,
         false,
         {-102, 285, 200, 100},
         {100, 312},
         3},
        {"right toolbar, inside: to its left",
         window,
         {876, 300, 24, 24},
         3,
         0,
         true,
         false,
         {676, 285, 200, 100},
         {876, 312},
         3},
        {"right toolbar, outside, arrow: to its right",
         window,
         {876, 300, 24, 24},
         3,
         0,
         false,
         true,
         {900, 301, 232, 100},
         {900, 312},
         1},
        {"left toolbar, inside: to its right",
         window,
         {100, 300, 24, 24},
         2,
         4,
         true,
         false,
         {128, 285, 200, 100},
         {124, 312},
         1},
        {"a tall button: centred on it",
         window,
         {100, 250, 24, 80},
         2,
         0,
         true,
         false,
         {124, 240, 200, 100},
         {124, 290},
         1},
    };
    for (const auto &c : cases) {
        const Holder::Placement p = Holder::placeNearButton(size, c.window, c.button, c.bar,
                                                            c.offset, c.inside, c.arrow, 16);
        EXPECT_EQ(p.bounds, c.bounds) << c.what << ": " << p.bounds.toString();
        EXPECT_EQ(p.tip, c.tip) << c.what;
        EXPECT_EQ(p.side, c.side) << c.what;
    }
}

TEST(PopoverGeometry, KeptOnScreenBeyondATolerance) {
    const R screen(0, 0, 1280, 1000);
    // An overhang of 20 is left alone (a right edge of 1300 on a screen 1280 wide), while a larger
    // one is pulled fully back, 1280 - 200 = 1080. If the pulled-back rectangle covers the button
    // it goes 5 to the right of it, 74 + 5 = 79, or where that would leave the screen 5 to the
    // left, 1100 - 5 - 200 = 895.
    const struct {
        const char *what;
        R bounds, button, kept;
    } cases[] = {
        {"inside", {100, 100, 200, 100}, {}, {100, 100, 200, 100}},
        {"off by less than 20 past the edge", {1100, 100, 200, 100}, {}, {1100, 100, 200, 100}},
        {"off the right", {1270, 100, 200, 100}, {}, {1080, 100, 200, 100}},
        {"off the bottom left", {-300, 990, 200, 100}, {}, {0, 900, 200, 100}},
        {"moved onto the button, no room right of it",
         {1270, 100, 200, 100},
         {1100, 120, 24, 24},
         {895, 100, 200, 100}},
        {"moved onto the button, room right of it",
         {-400, 100, 200, 100},
         {50, 120, 24, 24},
         {79, 100, 200, 100}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Holder::keptOnScreen(c.bounds, screen, c.button), c.kept) << c.what;
}

TEST(PopoverGeometry, TheAnimationGrowsFromTheChosenEdge) {
    const R r(10, 20, 100, 50);
    // The start is a strip one pixel thick along the chosen edge, 0 left, 1 top, 2 right, 3
    // bottom, so the right strip begins at 10 + 100 - 1 = 109. Another number gives the full
    // rectangle back, which leaves nothing to grow.
    const struct {
        int grow;
        R from;
    } cases[] = {{0, {10, 20, 1, 50}},
                 {1, {10, 20, 100, 1}},
                 {2, {109, 20, 1, 50}},
                 {3, {10, 69, 100, 1}},
                 {7, r},
                 {-1, r}};
    for (const auto &c : cases)
        EXPECT_EQ(Holder::animationBoundsFor(r, c.grow), c.from) << c.grow;
}

TEST(PopoverGeometry, TheFrameRunsRoundTheAreaThroughTheArrowTip) {
    const juce::Rectangle<float> area(3, 19, 94, 50);
    // The area spans 3 to 97 across and 19 to 69 down. The outline's bounds must reach exactly to
    // the tip and no further on the other sides: a tip at y 5 gives a height of 69 - 5 = 64. The
    // point beside the arrow is at the same distance from the area as the one inside it, so a
    // plain wider rectangle would not pass.
    const struct {
        int side;
        juce::Point<float> tip, inArrow, besideArrow;
        juce::Rectangle<float> bounds;
    } cases[] = {
        {0, {50, 5}, {50, 12}, {20, 12}, {3, 5, 94, 64}},
        {2, {50, 80}, {50, 74}, {20, 74}, {3, 19, 94, 61}},
        {1, {-10, 44}, {0, 44}, {0, 25}, {-10, 19, 107, 50}},
        {3, {110, 44}, {100, 44}, {100, 60}, {3, 19, 107, 50}},
    };
    for (const auto &c : cases) {
        // With radius 10 the top left corner turns round (13, 29), and the point tested last, (4,
        // 20), is about 12.7 away from that centre, hence outside the outline.
        juce::Path path;
        Holder::borderPathFor(path, area, 10, 16, c.tip, c.side);
        EXPECT_EQ(path.getBounds(), c.bounds) << c.side;
        EXPECT_TRUE(path.contains(c.inArrow)) << c.side;
        EXPECT_FALSE(path.contains(c.besideArrow)) << c.side;
        EXPECT_TRUE(path.contains(area.getCentre())) << c.side;
        // Rounded corners: the area's own corner lies outside.
        EXPECT_FALSE(path.contains(area.getTopLeft() + juce::Point<float>(1, 1))) << c.side;
    }
    // No arrow without a side; nothing at all under 2 pixels.
    juce::Path plain;
    // With side -1 the tip passed here is ignored: had it counted, the bounds would start at y 5
    // instead of 19.
    Holder::borderPathFor(plain, area, 0, 16, {50, 5}, -1);
    EXPECT_EQ(plain.getBounds(), area);
    EXPECT_TRUE(plain.contains(area.getTopLeft() + juce::Point<float>(0.5f, 0.5f)))
        << "square corners at radius 0";
    // One is too narrow and the other too low, since either dimension alone is enough to leave the
    // path empty.
    for (auto small :
         {juce::Rectangle<float>(0, 0, 1.5f, 40), juce::Rectangle<float>(0, 0, 40, 1)}) {
        juce::Path none;
        Holder::borderPathFor(none, small, 3, 16, {0, 0}, 0);
        EXPECT_TRUE(none.isEmpty());
    }
}

TEST(PopoverGeometry, TheFollowerKeepsItsDistanceToTheChosenEdges) {
    const R followed(100, 100, 400, 300);
    // The edges are bits, 1 left, 2 right, 4 top, 8 bottom. The distance runs from the chosen edge
    // to the follower's top left corner, so the follower's own size plays no part: for 10 the
    // right edge 500 and the bottom 400 give 450 - 500 = -50 and 380 - 400 = -20, and after the
    // change 700 - 50 = 650 and 600 - 20 = 580. An axis without a chosen edge yields 0.
    const struct {
        int edges;
        R follower;
        P offset;
        R moved;
        P place;
    } cases[] = {
        {5, {150, 50, 80, 40}, {50, -50}, {200, 300, 400, 300}, {250, 250}},
        {10, {450, 380, 80, 40}, {-50, -20}, {100, 100, 600, 500}, {650, 580}},
        {6, {450, 120, 80, 40}, {-50, 20}, {0, 0, 300, 300}, {250, 20}},
        {0, {450, 120, 80, 40}, {0, 0}, {0, 0, 300, 300}, {0, 0}},
    };
    for (const auto &c : cases) {
        const P offset = WindowFollower::offsetFor(c.follower, followed, c.edges);
        EXPECT_EQ(offset, c.offset) << c.edges;
        EXPECT_EQ(WindowFollower::placeFor(c.moved, c.edges, offset), c.place) << c.edges;
    }
}

} // namespace
