/*
** tests/graphics/paint/stroke_test.cpp
** Strokes offscreen, judged by the bounds of the pixels they ink: widths
** that follow the user matrix and the zoom, caps and joins, arcs and
** curves, and dashes laid out in user space from the first dash on.
*/
#include "tests/graphics/paint/paint_fixture.h"

#include <cmath>
#include <vector>

namespace {

using namespace qor::test;

class Stroke : public PaintTest {};

// A horizontal line stroked at width w under scale s and zoom z inks a
// band w * s * z pixels high, centred on the line.
TEST_F(Stroke, WidthFollowsTheUserMatrixAndTheZoom) {
    struct Case {
        double zoom, scale, width;
        int band;
    } cases[] = {
        {1, 0.5, 4, 2}, {1, 1, 4, 4}, {2, 1, 2, 4}, {1, 3, 2, 6}, {2, 3, 2, 12}, {0.5, 2, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zoom " << c.zoom << " scale " << c.scale << " width " << c.width);
        open(c.zoom);
        jgraphics_scale(g, c.scale, c.scale);
        const double y = 48 / (c.zoom * c.scale); // the line lies on pixel row 48
        jgraphics_move_to(g, 10 / (c.zoom * c.scale), y);
        jgraphics_line_to(g, 90 / (c.zoom * c.scale), y);
        jgraphics_set_line_width(g, c.width);
        jgraphics_set_source_rgb(g, 1, 0, 0);
        jgraphics_stroke(g);
        EXPECT_EQ(inked(), (Box{10, 48 - c.band / 2, 90, 48 + c.band / 2}));
        EXPECT_EQ(at(50, 48), OPAQUE_RED);
    }
}

// A circle of radius r stroked at width w covers the centre plus and minus
// r + w/2, rounded outwards; an arc covers only its own part.
TEST_F(Stroke, CirclesArcsAndCurvesInkTheirBounds) {
    struct Case {
        const char *name;
        void (*draw)(t_jgraphics *);
        double width;
        Box expected;
    } cases[] = {
        {"circle r 20 w 4",
         [](t_jgraphics *c) { jgraphics_arc(c, 50, 50, 20, 0, 2 * M_PI); },
         4,
         {28, 28, 72, 72}},
        {"circle r 30.25 w 3",
         [](t_jgraphics *c) { jgraphics_arc(c, 50, 50, 30.25, 0, 2 * M_PI); },
         3,
         {18, 18, 82, 82}},
        {"ellipse 20 x 40 w 2",
         [](t_jgraphics *c) { jgraphics_ellipse(c, 30, 20, 20, 40); },
         2,
         {29, 19, 51, 61}},
        {"lower half arc r 20 w 2, butt caps",
         [](t_jgraphics *c) { jgraphics_arc(c, 50, 50, 20, 0, M_PI); },
         2,
         {29, 50, 71, 71}},
        {"curve bulging to y 20 w 2",
         [](t_jgraphics *c) {
             jgraphics_move_to(c, 10, 50);
             jgraphics_curve_to(c, 10, 10, 90, 10, 90, 50); // its top is at y 20
         },
         2,
         {9, 19, 91, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(1);
        c.draw(g);
        jgraphics_set_line_width(g, c.width);
        jgraphics_stroke(g);
        // Pixels the stroke covers more than slightly.
        EXPECT_EQ(inked(8), c.expected);
    }
}

TEST_F(Stroke, CapsAndJoins) {
    struct Case {
        const char *name;
        int cap;
        int left, right;
    } cases[] = {
        {"butt", 0, 20, 80},
        {"round", 1, 15, 85},
        {"square", 2, 15, 85},
        {"any other: square", 7, 15, 85},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(1);
        jgraphics_set_line_cap(g, t_jgraphics_line_cap(c.cap));
        EXPECT_EQ(jgraphics_get_line_cap(g), c.cap);
        jgraphics_set_line_width(g, 10);
        jgraphics_move_to(g, 20, 50);
        jgraphics_line_to(g, 80, 50);
        jgraphics_stroke(g);
        const Box box = inked(8);
        EXPECT_EQ(box.left, c.left);
        EXPECT_EQ(box.right, c.right);
        // Square caps fill the corners beyond the ends, round ones do not.
        EXPECT_EQ(at(15, 45).a > 128, c.cap != 0 && c.cap != 1) << at(15, 45);
    }
    // A right angle: a mitred join fills the outer corner, a bevel cuts it.
    for (int join : {0, 2}) {
        open(1);
        jgraphics_set_line_join(g, t_jgraphics_line_join(join));
        jgraphics_set_line_width(g, 10);
        jgraphics_move_to(g, 20, 50);
        jgraphics_line_to(g, 50, 50);
        jgraphics_line_to(g, 50, 80);
        jgraphics_stroke(g);
        EXPECT_EQ(at(54, 46).a, join == 0 ? 255 : 0) << "join " << join;
    }
}

// The runs of inked pixels along row y from x0: lengths alternating ink
// and gap.
std::vector<int> runs(const PaintTest &t, int y, int x0, int x1,
                      std::function<int(int, int)> alpha) {
    std::vector<int> out;
    bool ink = true;
    int length = 0;
    for (int x = x0; x < x1; x++) {
        const bool now = alpha(x, y) > 128;
        if (now == ink) {
            length++;
        } else {
            out.push_back(length);
            ink = now;
            length = 1;
        }
    }
    out.push_back(length);
    return out;
}

class DashTest : public Stroke {
protected:
    std::vector<int> dash_runs(int y, int from, int to) {
        return runs(*this, y, from, to, [this](int x, int yy) { return at(x, yy).a; });
    }
};

// Dashes scale with the user matrix, and the zoom maps the dashed outline
// like any fill; the dash offset does not move them.
TEST_F(DashTest, DashesFollowTheUserMatrixAndZoomFromTheFirstDash) {
    struct Case {
        double zoom, scale, offset;
        std::vector<int> expected; // dash, gap, dash, ... in pixels
    } cases[] = {
        {1, 1, 0, {4, 2, 4, 2, 4}},
        {1, 1, 3, {4, 2, 4, 2, 4}},
        {2, 1, 0, {8, 4, 8, 4, 8}},
        {2, 3, 0, {24, 12, 24, 12, 24}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zoom " << c.zoom << " scale " << c.scale << " offset " << c.offset);
        open(c.zoom);
        jgraphics_scale(g, c.scale, c.scale);
        const double dashes[] = {4, 2};
        jgraphics_set_dash(g, dashes, 2, c.offset);
        const double k = c.zoom * c.scale;
        jgraphics_move_to(g, 0, 50 / k);
        jgraphics_line_to(g, 100 / k, 50 / k);
        jgraphics_set_line_width(g, 2);
        jgraphics_stroke(g);
        int total = 0;
        for (int r : c.expected)
            total += r;
        EXPECT_EQ(dash_runs(50, 0, total), c.expected);
    }
}

// A dash pattern that never advances along the path strokes solid instead
// of never ending.
TEST_F(DashTest, DashesOfNoLengthStrokeSolid) {
    for (std::vector<double> dashes : {std::vector<double>{0, 0}, {0}, {-3, 0}}) {
        open(1);
        jgraphics_set_dash(g, dashes.data(), int(dashes.size()), 0);
        jgraphics_move_to(g, 10, 50);
        jgraphics_line_to(g, 90, 50);
        jgraphics_set_line_width(g, 2);
        jgraphics_stroke(g);
        EXPECT_EQ(inked(), (Box{10, 49, 90, 51}));
    }
}

} // namespace

// A document may put a shape anywhere: one reaching past the renderer's
// fixed-point range (about 2^22 pixels) or holding a number that is not
// finite is left undrawn, dashed or not, and the context goes on drawing
// what follows.
TEST(FarShapes, AreLeftUndrawnAndTheContextDrawsOn) {
    const double nan = std::nan("");
    const struct {
        const char *why;
        double x1, y1, x2, y2;
        bool fill, dashed;
    } cases[] = {
        {"a rectangle ten million pixels wide", 10, 10, 1e7, 20, true, false},
        {"a line to 1e308", 10, 10, 1e308, 1e308, false, false},
        {"a line to minus infinity", 10, 10, -INFINITY, 50, false, false},
        {"a line through a point that is not a number", 10, 10, nan, 50, false, false},
        {"a dashed line to 1e30", 10, 10, 1e30, 10, false, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        t_jsurface *surface = nullptr;
        t_jgraphics *g = nullptr;
        qor::test::open_on_image(100, 100, 1.0, surface, g);
        ASSERT_NE(g, nullptr);
        jgraphics_set_source_rgb(g, 1, 0, 0);
        jgraphics_set_line_width(g, 2);
        if (k.dashed) {
            double dashes[] = {2, 2};
            jgraphics_set_dash(g, dashes, 2, 0);
        }
        if (k.fill) {
            jgraphics_rectangle(g, k.x1, k.y1, k.x2 - k.x1, k.y2 - k.y1);
            jgraphics_fill(g);
        } else {
            jgraphics_move_to(g, k.x1, k.y1);
            jgraphics_line_to(g, k.x2, k.y2);
            jgraphics_stroke(g);
        }
        EXPECT_TRUE(qor::test::inked(surface, 0).isEmpty());
        jgraphics_set_dash(g, nullptr, 0, 0);
        jgraphics_rectangle(g, 40, 40, 10, 10);
        jgraphics_fill(g);
        EXPECT_EQ(qor::test::inked(surface, 0), juce::Rectangle<int>(40, 40, 10, 10));
        qor::test::close_on_image(surface, g);
    }
    jgraphics_cleanup();
}
