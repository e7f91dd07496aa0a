// Rectangles with a chosen set of rounded corners: where the sub-path
// starts, which way it turns, and which corners are cut by a quarter
// ellipse of the corner size.
#include "graphics/lookandfeel/rounded_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test builds a path with createRoundedPath from one fixed rectangle and corner size, then
// reads it back in two ways: element by element for order and start point, and by hit tests for
// shape. The rectangle spans x 10 to 110 and y 20 to 80, well clear of the origin, so swapped or
// dropped offsets show up. Flags go in the order top-left, top-right, bottom-left, bottom-right,
// and the corner tables in the tests follow the same order.
constexpr float X = 10, Y = 20, W = 100, H = 60, C = 12;

juce::Path rounded(bool tl, bool tr, bool bl, bool br) {
    juce::Path p;
    createRoundedPath(p, X, Y, W, H, C, tl, tr, bl, br);
    return p;
}

// Twice the signed area; positive for a clockwise turn on the screen,
// where y grows downwards.
double turning(const juce::Path &p) {
    // Shoelace sum over the flattened edges. The plain rectangle gives -2000 + 6600 + 8000 - 600 =
    // 12000, twice 100 by 60. The sum means an area just because the outline is closed.
    double sum = 0;
    juce::PathFlatteningIterator it(p, {}, 0.05f);
    while (it.next())
        sum += double(it.x1) * it.y2 - double(it.x2) * it.y1;
    return sum;
}

TEST(RoundedPath, NoRoundedCornerIsThePlainRectangle) {
    const juce::Path p = rounded(false, false, false, false);
    juce::Path::Iterator it(p);
    const struct {
        juce::Path::Iterator::PathElementType type;
        float x, y;
    } want[] = {{juce::Path::Iterator::startNewSubPath, X, Y},
                {juce::Path::Iterator::lineTo, X + W, Y},
                {juce::Path::Iterator::lineTo, X + W, Y + H},
                {juce::Path::Iterator::lineTo, X, Y + H},
                {juce::Path::Iterator::closePath, 0, 0}};
    for (const auto &w : want) {
        ASSERT_TRUE(it.next());
        EXPECT_EQ(it.elementType, w.type);
        // A close element carries no point, so the zeros in the table are fillers and are not
        // compared.
        if (w.type != juce::Path::Iterator::closePath) {
            EXPECT_FLOAT_EQ(it.x1, w.x);
            EXPECT_FLOAT_EQ(it.y1, w.y);
        }
    }
    // Exactly five elements: a repeated corner or a second sub-path would fail here.
    EXPECT_FALSE(it.next());
    EXPECT_EQ(p.getBounds(), juce::Rectangle<float>(X, Y, W, H));
}

TEST(RoundedPath, EachFlagRoundsItsOwnCorner) {
    // Just inside each corner point, and just inside each arc's middle.
    const juce::Point<float> corner[] = {
        {X + 1, Y + 1}, {X + W - 1, Y + 1}, {X + 1, Y + H - 1}, {X + W - 1, Y + H - 1}};
    // 12 - 8.49 + 0.3 is about 3.81, which puts the point about 11.58 from the arc's centre,
    // within the radius of 12. The corner points lie 11 * sqrt(2), about 15.56, from it, so
    // rounding cuts them off.
    const float in = C - C * std::sqrt(0.5f) + 0.3f; // past the arc's middle, inwards
    const juce::Point<float> on_arc[] = {
        {X + in, Y + in}, {X + W - in, Y + in}, {X + in, Y + H - in}, {X + W - in, Y + H - in}};
    for (int mask = 0; mask < 16; ++mask) {
        // Bit k rounds corner k; mask 5, for example, rounds the top-left and bottom-left.
        const bool round[] = {bool(mask & 1), bool(mask & 2), bool(mask & 4), bool(mask & 8)};
        const juce::Path p = rounded(round[0], round[1], round[2], round[3]);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p.contains(corner[k], 0.01f), !round[k]) << "mask " << mask << " corner " << k;
            EXPECT_TRUE(p.contains(on_arc[k], 0.01f)) << "mask " << mask << " corner " << k;
        }
        // An arc still touches both sides it joins, so the bounds stay the full rectangle for
        // every mask.
        EXPECT_EQ(p.getBounds(), juce::Rectangle<float>(X, Y, W, H)) << mask;
        EXPECT_GT(turning(p), 0) << "mask " << mask << " turns anticlockwise";
        EXPECT_TRUE(p.contains(X + W / 2, Y + H / 2, 0.01f));
    }
}

TEST(RoundedPath, StartsAtTheTopLeftAndAppendsOneClosedSubPath) {
    const struct {
        // A rounded top-left starts at (10, 32), where the left side meets the arc; a square one
        // starts at the corner itself, (10, 20).
        bool tl;
        float x, y;
    } starts[] = {{true, X, Y + C}, {false, X, Y}};
    for (const auto &s : starts) {
        juce::Path p;
        p.addRectangle(0, 0, 5, 5); // what the caller had stays
        createRoundedPath(p, X, Y, W, H, C, s.tl, true, true, true);
        juce::Path::Iterator it(p);
        int subpaths = 0, closes = 0;
        bool first_of_ours = false;
        while (it.next()) {
            if (it.elementType == juce::Path::Iterator::startNewSubPath) {
                ++subpaths;
                // The caller's rectangle is the first sub-path, so the second start belongs to the
                // appended one.
                if (subpaths == 2) {
                    EXPECT_FLOAT_EQ(it.x1, s.x) << s.tl;
                    EXPECT_FLOAT_EQ(it.y1, s.y) << s.tl;
                    first_of_ours = true;
                }
            }
            closes += it.elementType == juce::Path::Iterator::closePath;
        }
        EXPECT_TRUE(first_of_ours);
        EXPECT_EQ(subpaths, 2);
        EXPECT_EQ(closes, 2);
        EXPECT_TRUE(p.contains(2.5f, 2.5f, 0.01f));
    }
}

// The arc is a quarter ellipse of radius C: its middle lies C from the
// corner's centre.
TEST(RoundedPath, CornersAreQuarterEllipsesOfTheCornerSize) {
    const juce::Path p = rounded(true, true, true, true);
    const juce::Point<float> centres[] = {
        {X + C, Y + C}, {X + W - C, Y + C}, {X + C, Y + H - C}, {X + W - C, Y + H - C}};
    const float dx[] = {-1, 1, -1, 1}, dy[] = {-1, -1, 1, 1};
    // Cosine of 45 degrees: the probes sit on the diagonal at radii 11.8 and 12.2. A straight cut
    // between the arc's ends would pass about 8.49 from the centre and fail the inner probe.
    const float d = std::sqrt(0.5f);
    for (int k = 0; k < 4; ++k) {
        const juce::Point<float> inside(centres[k].x + dx[k] * (C - 0.2f) * d,
                                        centres[k].y + dy[k] * (C - 0.2f) * d);
        const juce::Point<float> outside(centres[k].x + dx[k] * (C + 0.2f) * d,
                                         centres[k].y + dy[k] * (C + 0.2f) * d);
        EXPECT_TRUE(p.contains(inside, 0.01f)) << k;
        EXPECT_FALSE(p.contains(outside, 0.01f)) << k;
    }
}

} // namespace
