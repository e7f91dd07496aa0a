/*
** tests/boxes/lines/patchline_path_test.cpp
** A line's path: the curve height, points on whole units plus the pixel
** offset, bounds with their margin, the cache that is rebuilt only after
** a change, the segment hit test and the segment-against-rectangle rule.
*/
#include "line_fixture.h"

#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"

#include <cmath>
#include <string>

namespace {

using namespace qor::test;

struct Elems {
    t_jgraphics_pathelem *elems = nullptr;
    qlong count = 0;
    explicit Elems(t_jpath *path) { count = jgraphics_path_getpathelems(path, &elems); }
    ~Elems() { sysmem_freeptr(elems); }
};

class LinePath : public LineTest {};

TEST_F(LinePath, CurveHeightFlattensNearlyLevelLinesWithoutMidpoints) {
    struct Row {
        double tox, toy; // the destination box; its inlet ends 9.5 right, 0.5 down
        double factor;   // of the patcher's curve factor
    };
    // The start is (150.5, 220.5).
    const Row rows[] = {
        {241, 230, 0.75}, // 100 right, 10 below
        {241, 250, 1.0},  // 30 below
        {151, 230, 1.0},  // 10 right: not wide enough
        {241, 220, 0.5},  // level
    };
    object *src = outlets_box(2, {100, 200, 60, 22});
    for (const Row &row : rows) {
        object *dst = outlets_box(0, {row.tox, row.toy, 60, 22});
        object *line = jpatchline_new(p, src, 1, dst, 0);
        ASSERT_NE(line, nullptr);
        EXPECT_DOUBLE_EQ(jpatchline_curveheight(line), 0.3 * row.factor) << row.tox << row.toy;
        // With a midpoint the factor holds as it is.
        jpatchline_insertsegment(line, -1, 200, 226);
        EXPECT_DOUBLE_EQ(jpatchline_curveheight(line), 0.3);
        object_free(line);
    }
}

TEST_F(LinePath, PointsLieOnWholeUnitsPlusTheOffsetAndBoundsHaveTheirMargin) {
    object *line = make_line();
    jpatchline_insertsegment(line, -1, 200.7, 300.2);
    struct Row {
        char outline;
        double thickness;
        double offset;
    };
    const Row rows[] = {{1, 3, 0.5}, {1, 2, 0}, {0, 2, 0.5}, {1, 4.5, 0}};
    for (const Row &row : rows) {
        record(p)->patchline_outline = row.outline;
        record(p)->patchline_thickness = row.thickness;
        jpatchline_freepath(line);
        Elems e(jpatchline_getpath(line));
        ASSERT_GE(e.count, 3);
        EXPECT_EQ(e.elems[0].type, JGRAPHICS_PATH_STARTNEWSUBPATH);
        EXPECT_FLOAT_EQ(e.elems[0].x1, 150 + row.offset);
        EXPECT_FLOAT_EQ(e.elems[0].y1, 220 + row.offset);
        const t_jgraphics_pathelem &last = e.elems[e.count - 1];
        EXPECT_EQ(last.type, JGRAPHICS_PATH_LINETO);
        EXPECT_FLOAT_EQ(last.x1, 309 + row.offset);
        EXPECT_FLOAT_EQ(last.y1, 400 + row.offset);
    }
    record(p)->patchline_outline = 1;
    record(p)->patchline_thickness = 3;
    jpatchline_freepath(line);
    qrect r{};
    ASSERT_EQ(jpatchline_getbounds(line, &r), QERR_NONE);
    EXPECT_DOUBLE_EQ(r.x, 150.5 - 2);
    EXPECT_DOUBLE_EQ(r.y, 220.5 - 2);
    EXPECT_DOUBLE_EQ(r.width, 159 + 4);
    EXPECT_DOUBLE_EQ(r.height, 180 + 4);
    // The patcher's geometry reads the same bounds.
    double viamessage[4] = {};
    object_method(line, gensym("getbounds"), viamessage);
    EXPECT_DOUBLE_EQ(viamessage[2], 163);

    // A line held by one box only: its free end is its last midpoint, and
    // the margin is 3.
    object *pending = jpatchline_new(p, from, 1, nullptr, 0);
    ASSERT_NE(pending, nullptr);
    jpatchline_insertsegment(pending, -1, 200.7, 300.2);
    ASSERT_EQ(jpatchline_getbounds(pending, &r), QERR_NONE);
    EXPECT_DOUBLE_EQ(r.x, 150.5 - 3);
    EXPECT_DOUBLE_EQ(r.width, 50 + 6);
    EXPECT_DOUBLE_EQ(r.height, 80 + 6);
}

TEST_F(LinePath, CurvedPathsBendDownFromTheOutletAndLoopOutGoingUp) {
    set_curved_quietly(1);
    object *line = make_line();
    Elems down(jpatchline_getpath(line));
    ASSERT_EQ(down.count, 2);
    const t_jgraphics_pathelem &c = down.elems[1];
    EXPECT_EQ(c.type, JGRAPHICS_PATH_CUBICTO);
    // Height 0.3 over 180 units down: k = 0.3 * (1 + 130 / 140 * 0.8).
    const double k = 0.3 * (1 + 130.0 / 140 * 0.8);
    EXPECT_FLOAT_EQ(c.x1, 150.5f);
    EXPECT_FLOAT_EQ(c.y1, float(std::trunc(220.5 + 100 * k) + 0.5));
    EXPECT_FLOAT_EQ(c.x2, 309.5f);
    EXPECT_FLOAT_EQ(c.y2, float(std::trunc(400.5 - 100 * k) + 0.5));
    EXPECT_FLOAT_EQ(c.x3, 309.5f);
    EXPECT_FLOAT_EQ(c.y3, 400.5f);

    // Going up, the control points move apart sideways.
    qpt up = {300, 100};
    jbox_set_patching_position(to, &up);
    jpatchline_freepath(line);
    Elems e(jpatchline_getpath(line));
    ASSERT_EQ(e.count, 2);
    EXPECT_GT(e.elems[1].x1, 150.5f);
    EXPECT_LT(e.elems[1].x2, 309.5f);

    // A vertical line stays straight.
    qpt under = {141, 300};
    jbox_set_patching_position(to, &under);
    jpatchline_freepath(line);
    Elems v(jpatchline_getpath(line));
    ASSERT_EQ(v.count, 2);
    EXPECT_EQ(v.elems[1].type, JGRAPHICS_PATH_LINETO);
    set_curved_quietly(0);
}

TEST_F(LinePath, ThePathIsBuiltOnceUntilSomethingChanges) {
    object *line = make_line();
    const qlong before = jpatchline_pathbuilds();
    t_jpath *path = jpatchline_getpath(line);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(jpatchline_getpath(line), path);
    t_jpath *stroked = jpatchline_getstrokedpath(line);
    ASSERT_NE(stroked, nullptr);
    EXPECT_EQ(jpatchline_getstrokedpath(line), stroked);
    EXPECT_EQ(jpatchline_pathbuilds(), before + 1);
    // Every midpoint message drops both.
    const char *messages[] = {"insertsegment", "setmidpoint", "offsetmidpoints", "removesegment"};
    for (const char *m : messages) {
        jpatchline_getstrokedpath(line);
        atom args[3];
        atom_setlong(args, 0);
        atom_setfloat(args + 1, 200);
        atom_setfloat(args + 2, 300);
        if (std::string(m) == "offsetmidpoints")
            object_method_typed(line, gensym(m), 2, args + 1, nullptr);
        else
            object_method_typed(line, gensym(m), std::string(m) == "removesegment" ? 1 : 3, args,
                                nullptr);
        EXPECT_EQ(rec(line)->l_path, nullptr) << m;
        EXPECT_EQ(rec(line)->l_strokedpath, nullptr) << m;
    }
    // The outline is the path stroked at the thin width: two units across a
    // vertical line.
    qpt under = {141, 300};
    jbox_set_patching_position(to, &under);
    jpatchline_freepath(line);
    stroked = jpatchline_getstrokedpath(line);
    ASSERT_NE(stroked, nullptr);
    t_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_append_path(g, stroked);
    double x1, y1, x2, y2;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x2 - x1, 2, 0.01);
    jgraphics_destroy(g);
}

TEST_F(LinePath, HitTestFindsTheFirstSegmentCrossingTheRectangle) {
    object *line = make_line();
    auto hit = [&](double x, double y) {
        atom area[4];
        atom_setfloat(area, x - 2);
        atom_setfloat(area + 1, y - 2);
        atom_setfloat(area + 2, 5);
        atom_setfloat(area + 3, 5);
        return reinterpret_cast<qlong>(typedmess(line, gensym("hittest"), 4, area));
    };
    // Never painted: the path is built on demand.
    atom area[4], result;
    for (int i = 0; i < 4; i++)
        atom_setfloat(area + i, 200);
    EXPECT_EQ(rec(line)->l_path, nullptr);
    EXPECT_EQ(hit(230, 310.5), 0); // on the straight line
    EXPECT_NE(rec(line)->l_path, nullptr);
    EXPECT_EQ(hit(100, 100), -1);
    EXPECT_EQ(jpatchline_hittest(line, nullptr, 3, area, &result), QERR_GENERIC);

    set_midpoints(line, {200, 300, 260, 300}); // corners under the outlet, over the inlet
    jpatchline_getpath(line);
    EXPECT_EQ(hit(kStartX, 250), 0);
    EXPECT_EQ(hit(230, 300), 1);
    EXPECT_EQ(hit(kEndX, 350), 2);
    EXPECT_EQ(hit(230, 350), -1);
}

// A patcher never shown has drawn none of its lines: its hit test still
// finds one made by scripting.
TEST_F(LinePath, ThePatchersHitTestFindsALineNeverShown) {
    from = outlets_box(2, {100, 200, 60, 22});
    to = outlets_box(0, {300, 400, 60, 22});
    atom args[4];
    atom_setobj(args, from);
    atom_setlong(args + 1, 1);
    atom_setobj(args + 2, to);
    atom_setlong(args + 3, 0);
    object_method_typed(p, gensym("connect"), 4, args, nullptr);
    object *made = jpatcher_get_firstline(p);
    ASSERT_NE(made, nullptr);
    struct Case {
        double x, y;
        bool found;
    } cases[] = {{230, 310.5, true}, {kStartX, kStartY + 3, true}, {100, 100, false}};
    for (const Case &c : cases) {
        object *line = nullptr;
        qlong part = -5;
        ASSERT_EQ(jpatcher_hittest_line(p, nullptr, &line, &part, c.x, c.y), QERR_NONE);
        EXPECT_EQ(line, c.found ? made : nullptr) << c.x << " " << c.y;
        EXPECT_EQ(part, 0);
    }
}

TEST_F(LinePath, SegmentsCrossARectangleOnlyThroughAnEdge) {
    const qrect r = {0, 0, 10, 10};
    struct Row {
        qpt a, b;
        qlong crosses;
    };
    const Row rows[] = {
        {{-5, 5}, {15, 5}, 1},  // straight through
        {{2, 2}, {8, 8}, 0},    // wholly inside
        {{-5, -5}, {-1, 20}, 0}, // both left
        {{-5, 5}, {5, 5}, 1},   // into it through the left edge
        {{5, -5}, {5, 0}, 1},   // touching the top edge counts
        {{20, -5}, {-5, 20}, 1}, // across the corner
        {{11, -5}, {20, 4}, 0},  // both right
        {{-5, 12}, {15, 11}, 0}, // both below
        {{-5, -3}, {3, -10}, 0}, // above
    };
    for (const Row &row : rows)
        EXPECT_EQ(jpatchline_lineintersectsrect(row.a, row.b, r), row.crosses)
            << row.a.x << "," << row.a.y << " " << row.b.x << "," << row.b.y;
}

} // namespace
