// Building the current path: points through the user matrix (but not
// those of jgraphics_oval), relative moves, normalised rectangles, the
// current point.
#include "path_fixture.h"

#include <functional>

namespace {

using qor::test::ContextOnImage;
using qor::test::extents;
using qor::test::path_elements;

// Under translate (5, -3) then scale (2, 3) a user point (x, y) enters the
// path at (2x + 5, 3y - 3).
double px(double x) { return 2 * x + 5; }
// The scale acts on the point before the offset although translate is called first: py(2) = 3 * 2
// - 3 = 3.
double py(double y) { return 3 * y - 3; }

// One way of building a path and the elements it must leave. The build uses user coordinates while
// the expected values are already mapped, and the name becomes part of the test's name, so it must
// be unique and made of letters and digits.
struct BuildCase {
    const char *name;
    std::function<void(t_jgraphics *)> build;
    std::vector<t_jgraphics_pathelem> expected; // in path space
};

// WithParamInterface rather than TestWithParam, because ContextOnImage already brings the gtest
// fixture base and a second one would clash.
class PathBuilding : public ContextOnImage, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(PathBuilding, EveryPointGoesThroughTheUserMatrix) {
    // The matrix is set before the build because points are mapped as they enter the path, not
    // when they are read back.
    jgraphics_translate(g_, 5, -3);
    jgraphics_scale(g_, 2, 3);
    GetParam().build(g_);
    const auto got = path_elements(g_);
    const auto &want = GetParam().expected;
    // The loop indexes both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].type, want[i].type);
        // All six coordinates are compared for every element type; those a type does not use are
        // expected to be zero.
        EXPECT_FLOAT_EQ(got[i].x1, want[i].x1);
        EXPECT_FLOAT_EQ(got[i].y1, want[i].y1);
        EXPECT_FLOAT_EQ(got[i].x2, want[i].x2);
        EXPECT_FLOAT_EQ(got[i].y2, want[i].y2);
        EXPECT_FLOAT_EQ(got[i].x3, want[i].x3);
        EXPECT_FLOAT_EQ(got[i].y3, want[i].y3);
    }
}

constexpr int32_t M = JGRAPHICS_PATH_STARTNEWSUBPATH, L = JGRAPHICS_PATH_LINETO,
                  C = JGRAPHICS_PATH_CUBICTO, Z = JGRAPHICS_PATH_CLOSEPATH;

// For elements with one point, a move or a line: the first pair is mapped and the rest stay zero.
// at(M, 1, 2) gives (7, 3).
t_jgraphics_pathelem at(int32_t type, double x, double y) {
    return {float(px(x)), float(py(y)), 0, 0, 0, 0, type};
}

// The rectangle at (10, 10) sized (-5, -5) must come out as (5, 5) to (10, 10), starting at its
// top left, with a line back to the start before the close.
INSTANTIATE_TEST_SUITE_P(
    Calls, PathBuilding,
    ::testing::Values(
        BuildCase{"MoveLineClose",
                  [](t_jgraphics *g) {
                      jgraphics_move_to(g, 1, 2);
                      jgraphics_line_to(g, 4, 6);
                      jgraphics_close_path(g);
                  },
                  {at(M, 1, 2), at(L, 4, 6), {0, 0, 0, 0, 0, 0, Z}}},
        BuildCase{"Curve",
                  [](t_jgraphics *g) {
                      jgraphics_move_to(g, 0, 0);
                      // Both control points are mapped like the end point: (7, 3), (11, 9) and
                      // (15, 15) in the path.
                      jgraphics_curve_to(g, 1, 2, 3, 4, 5, 6);
                  },
                  {at(M, 0, 0),
                   {float(px(1)), float(py(2)), float(px(3)), float(py(4)), float(px(5)),
                    float(py(6)), C}}},
        BuildCase{"Relative",
                  [](t_jgraphics *g) {
                      jgraphics_move_to(g, 1, 1);
                      // An offset is scaled but not translated: (2, 3) moves the path point by (4,
                      // 9), from (7, 0) to (11, 9).
                      jgraphics_rel_line_to(g, 2, 3); // to (3, 4)
                      jgraphics_rel_move_to(g, -1, 0); // to (2, 4)
                      // The three offsets are each taken from the current point (2, 4), not from
                      // one another, giving (3, 4), (3, 5) and (2, 5).
                      jgraphics_rel_curve_to(g, 1, 0, 1, 1, 0, 1);
                  },
                  {at(M, 1, 1), at(L, 3, 4), at(M, 2, 4),
                   {float(px(3)), float(py(4)), float(px(3)), float(py(5)), float(px(2)),
                    float(py(5)), C}}},
        BuildCase{"NegativeRectangle",
                  [](t_jgraphics *g) { jgraphics_rectangle(g, 10, 10, -5, -5); },
                  {at(M, 5, 5), at(L, 10, 5), at(L, 10, 10), at(L, 5, 10), at(L, 5, 5),
                   {0, 0, 0, 0, 0, 0, Z}}},
        BuildCase{"Triangle",
                  [](t_jgraphics *g) { jgraphics_triangle(g, 0, 0, 4, 0, 0, 4); },
                  {at(M, 0, 0), at(L, 4, 0), at(L, 0, 4), {0, 0, 0, 0, 0, 0, Z}}},
        BuildCase{"AppendedPath",
                  [](t_jgraphics *g) {
                      // A context without a surface can still hold a path; its matrix is left
                      // alone, so the copy holds (1, 1) and (2, 3) as given.
                      t_jgraphics *other = jgraphics_create(nullptr);
                      jgraphics_move_to(other, 1, 1);
                      jgraphics_line_to(other, 2, 3);
                      t_jpath *path = jgraphics_copy_path(other);
                      // Appending maps the copied points through the matrix of g: (1, 1) enters as
                      // (7, 0) and (2, 3) as (9, 6). The path remains the caller's to destroy.
                      jgraphics_append_path(g, path);
                      jgraphics_path_destroy(path);
                      jgraphics_destroy(other);
                  },
                  {at(M, 1, 1), at(L, 2, 3)}}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, OnlyTheEllipseIsScaled) {
    jgraphics_scale(g_, 2, 2);
    jgraphics_oval(g_, 0, 0, 10, 4);
    const auto oval = extents(g_); // read back in user space: halved
    EXPECT_DOUBLE_EQ(oval.x2, 5);
    EXPECT_DOUBLE_EQ(oval.y2, 2);
    const auto elements = path_elements(g_);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].type, JGRAPHICS_PATH_STARTNEWSUBPATH);
    EXPECT_FLOAT_EQ(elements[0].x1, 5); // its top centre, as given
    EXPECT_FLOAT_EQ(elements[0].y1, 0);
    EXPECT_FLOAT_EQ(elements[1].x3, 10); // clockwise: the right end next

    // Starts over, so the extents and the last element below belong to the ellipse alone.
    jgraphics_new_path(g_);
    jgraphics_ellipse(g_, 0, 0, 10, 4);
    const auto ellipse = extents(g_);
    // The ellipse is scaled going in and unscaled on reading, so its size comes back as given,
    // within the rounding of its curves.
    EXPECT_NEAR(ellipse.x2, 10, 1e-4);
    EXPECT_NEAR(ellipse.y2, 4, 1e-4);
    EXPECT_FLOAT_EQ(path_elements(g_).back().type, JGRAPHICS_PATH_CLOSEPATH);
}

TEST_F(ContextOnImage, TheCurrentPointIsReadInUserSpace) {
    jgraphics_translate(g_, 10, 0);
    double x = -1, y = -1;
    jgraphics_get_current_point(g_, &x, &y); // empty: the path-space origin
    // The path-space origin seen through a translation of 10: 0 - 10 = -10.
    EXPECT_EQ(x, -10);
    EXPECT_EQ(y, 0);
    jgraphics_move_to(g_, 1, 2);
    jgraphics_line_to(g_, 5, 6);
    jgraphics_get_current_point(g_, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    jgraphics_close_path(g_); // back at the start of the sub-path
    // Either output may be null, so the two coordinates are fetched separately; x and y still hold
    // 5 and 6 from before, so 1 and 2 must come from these calls.
    jgraphics_get_current_point(g_, &x, nullptr);
    jgraphics_get_current_point(g_, nullptr, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST_F(ContextOnImage, RoundingCornersReplacesThePath) {
    jgraphics_rectangle(g_, 0, 0, 20, 20);
    const size_t square = path_elements(g_).size();
    jgraphics_path_roundcorners(g_, 4);
    const auto rounded = path_elements(g_);
    EXPECT_GT(rounded.size(), square);
    EXPECT_EQ(jgraphics_in_fill(g_, 10, 10), 1);
    // With radius 4 the corner arc is centred on (16, 16). The point is 3.8 away on both axes,
    // about 5.4 in all, so it lies in the square but beyond the arc.
    EXPECT_EQ(jgraphics_in_fill(g_, 19.8, 19.8), 0); // a corner with two real sides
}

// The calls without a result pass by returning at all; the others must answer null or 0.
TEST(PathCalls, NullContextsAndPathsAreIgnored) {
    jgraphics_move_to(nullptr, 1, 1);
    jgraphics_arc(nullptr, 0, 0, 1, 0, 1);
    jgraphics_append_path(nullptr, nullptr);
    EXPECT_EQ(jgraphics_copy_path(nullptr), nullptr);
    EXPECT_EQ(jgraphics_in_fill(nullptr, 0, 0), 0);
    jgraphics_path_destroy(nullptr);
    EXPECT_EQ(jgraphics_path_getlength(nullptr), 0);
}

} // namespace
