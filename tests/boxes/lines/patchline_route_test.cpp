/*
** tests/boxes/lines/patchline_route_test.cpp
** The grid search on its own (the path it answers, the order among equal
** costs, cells far apart kept apart, the time limit on the timer clock)
** and lines routed around boxes, with the fixed layout when the search
** fails.
*/
#include "line_fixture.h"

#include "boxes/lines/astar.h"
#include "boxes/lines/patchline_internal.h"

#include "qor/message.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace qor::test;

using Points = std::vector<double>;
using Cells = std::vector<qlong>;

Cells path_of(t_astar *s) {
    qlong count = 0;
    qlong *points = nullptr;
    astar_getpath(s, &count, &points);
    Cells out(points, points + 2 * count);
    if (points)
        sysmem_freeptr(points);
    return out;
}

// A timer that moves on by a step every time it is read.
struct SteppingClock {
    static inline double now = 0;
    static inline double step = 0;
    static double read() { return now += step; }
};

class ScopedSteppingClock {
public:
    explicit ScopedSteppingClock(double step) : saved_(qor::runtime_seams()) {
        SteppingClock::now = 0;
        SteppingClock::step = step;
        qor::runtime_seams().timer_now = SteppingClock::read;
    }
    ~ScopedSteppingClock() { qor::runtime_seams() = saved_; }

private:
    qor::RuntimeSeams saved_;
};

TEST(AStar, AmongEqualCostsTheNewestIsExpandedFirst) {
    // From (0, 0) every first step right or down costs the same; the step
    // down was made last, so the path goes down first and stays there.
    t_astar *s = astar_new(nullptr, 100000);
    astar_setorthogonal(s, 1);
    ASSERT_EQ(astar_process(s, 0, 0, 2, 2), 0);
    EXPECT_EQ(path_of(s), (Cells{0, 0, 0, 1, 0, 2, 1, 2, 2, 2}));
    astar_free(s);
}

TEST(AStar, DiagonalStepsWhenNotOrthogonal) {
    t_astar *s = astar_new(nullptr, 100000);
    ASSERT_EQ(astar_process(s, 0, 0, 3, 3), 0);
    EXPECT_EQ(path_of(s), (Cells{0, 0, 1, 1, 2, 2, 3, 3}));
    astar_free(s);
}

TEST(AStar, CellsFarApartAreNeverTakenForOneAnother) {
    // Packing a cell into one word as (y << 16) | (x & 0xFFFF) gives the
    // goal (65536, 0) the start's key: the goal would count as closed.
    ScopedSteppingClock clock(0);
    t_astar *s = astar_new(nullptr, 1500);
    astar_setorthogonal(s, 1);
    ASSERT_EQ(astar_process(s, 0, 0, 65536, 0), 0);
    Cells p = path_of(s);
    ASSERT_EQ(p.size(), size_t(2 * 65537));
    EXPECT_EQ(p[p.size() - 2], 65536);
    astar_free(s);

    s = astar_new(nullptr, 1500);
    astar_setorthogonal(s, 1);
    ASSERT_EQ(astar_process(s, -1, -3, 2, -3), 0);
    EXPECT_EQ(path_of(s), (Cells{-1, -3, 0, -3, 1, -3, 2, -3}));
    astar_free(s);
}

TEST(AStar, TheTimeLimitIsReadOnTheTimerClock) {
    // 100 ms a read: the limit has passed by the 16th expanded cell.
    ScopedSteppingClock clock(100);
    t_astar *s = astar_new(nullptr, 1500);
    astar_setorthogonal(s, 1);
    EXPECT_EQ(astar_process(s, 0, 0, 1000, 0), -1);
    EXPECT_TRUE(path_of(s).empty());
    astar_free(s);
}

class LineRoute : public LineTest {
protected:
    object *box(qlong outlets, qrect at) { return outlets_box(outlets, at); }
    static Points ends(object *line) {
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_get_startpoint(line, &sx, &sy);
        jpatchline_get_endpoint(line, &ex, &ey);
        return {sx, sy, ex, ey};
    }
    // Every segment from the start through the midpoints to the end.
    static bool crosses(object *line, qrect r) {
        Points e = ends(line);
        Points all = {e[0], e[1]};
        for (double v : midpoints(line))
            all.push_back(v);
        all.push_back(e[2]);
        all.push_back(e[3]);
        for (size_t k = 0; k + 3 < all.size(); k += 2) {
            const double x0 = std::min(all[k], all[k + 2]), x1 = std::max(all[k], all[k + 2]);
            const double y0 = std::min(all[k + 1], all[k + 3]),
                         y1 = std::max(all[k + 1], all[k + 3]);
            if (x0 < r.x + r.width && r.x < x1 + 1e-9 && y0 < r.y + r.height &&
                r.y < y1 + 1e-9)
                return true;
        }
        return false;
    }
};

TEST_F(LineRoute, StraightBelowRunsAlongTheFirstRowUnderTheOutlet) {
    object *a = box(1, {100, 100, 60, 22});
    object *b = box(0, {100, 300, 60, 22});
    object *line = jpatchline_new(p, a, 0, b, 0);
    Points e = ends(line);
    EXPECT_EQ(qlong(object_method(line, gensym("route"))), 0);
    const double row = 3.0 * (qlong(e[1]) / 3 + 1);
    EXPECT_EQ(midpoints(line), (Points{e[0], row, e[2], row}));
}

TEST_F(LineRoute, GoesAroundABoxInTheWayButNotAroundAPanelBehindTheSource) {
    object *a = box(1, {100, 100, 60, 22});
    object *b = box(0, {100, 300, 60, 22});
    object *line = jpatchline_new(p, a, 0, b, 0);
    ASSERT_EQ(jpatchline_route(line), 0);
    const Points clear = midpoints(line);

    // A panel enclosing the source changes nothing.
    box(0, {50, 50, 400, 150});
    ASSERT_EQ(jpatchline_route(line), 0);
    EXPECT_EQ(midpoints(line), clear);

    // A wide box across the way: the route leaves it and its margin alone.
    const qrect wall = {60, 200, 200, 30};
    box(0, wall);
    ASSERT_EQ(jpatchline_route(line), 0);
    EXPECT_GT(midpoints(line).size(), size_t(4));
    EXPECT_FALSE(crosses(line, {wall.x - 9, wall.y - 9, wall.width + 18, wall.height + 18}));
    Points e = ends(line);
    Points m = midpoints(line);
    EXPECT_EQ(m.front(), e[0]);
    EXPECT_EQ(m[m.size() - 2], e[2]);
}

TEST_F(LineRoute, AFailedSearchLeavesTheFixedLayout) {
    struct Row {
        const char *what;
        qrect to;
    };
    const Row rows[] = {{"inlet lower: two points at half height", {400, 400, 60, 22}},
                        {"inlet higher: four points", {400, 10, 60, 22}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        object *a = box(1, {100, 200, 60, 22});
        object *b = box(0, row.to);
        object *line = jpatchline_new(p, a, 0, b, 0);
        ASSERT_EQ(jpatchline_lineup(line), 0);
        const Points fixed = midpoints(line);
        EXPECT_EQ(fixed.size(), row.to.y > 200 ? size_t(4) : size_t(8));
        set_midpoints(line, {});
        {
            ScopedSteppingClock clock(100);
            EXPECT_EQ(qlong(object_method(line, gensym("route"))), -1);
        }
        EXPECT_EQ(midpoints(line), fixed);
    }
}

TEST_F(LineRoute, TheFixedLayout) {
    object *a = box(1, {100, 200, 60, 22});
    object *b = box(0, {300, 400, 60, 22});
    object *line = jpatchline_new(p, a, 0, b, 0);
    Points e = ends(line);
    object_method(line, gensym("lineup"));
    const double m = (e[1] + e[3]) / 2;
    EXPECT_EQ(midpoints(line), (Points{e[0], m, e[2], m}));

    const qrect higher = {300, 20, 60, 22};
    jbox_set_patching_rect(b, &higher);
    e = ends(line);
    object_method(line, gensym("lineup"));
    const double c = (e[0] + e[2]) / 2;
    EXPECT_EQ(midpoints(line),
              (Points{e[0], e[1] + 10, c, e[1] + 10, c, e[3] - 10, e[2], e[3] - 10}));
}

TEST_F(LineRoute, TurnsNegativeCellsBoxesAndMarginsCostMore) {
    object *a = box(1, {100, 100, 60, 22});
    object *b = box(0, {100, 300, 60, 22});
    object *line = jpatchline_new(p, a, 0, b, 0);
    t_astar *s = astar_new(line, 1500);
    t_astarnode from = {};
    from.x = 0;
    from.y = 50;
    t_astarnode turned = from;
    turned.parent = &from;
    turned.direction = 5;
    struct Row {
        const char *what;
        const t_astarnode *node;
        qlong x, y, direction, cost;
    };
    const Row rows[] = {
        {"first step counts as a turn", &from, 0, 51, 5, 20},
        {"straight on", &turned, 0, 51, 5, 10},
        {"a turn", &turned, 1, 50, 3, 20},
        {"negative cell", &turned, -1, 50, 7, 200},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(jpatchline_movementcost(line, s, const_cast<t_astarnode *>(r.node), r.x, r.y,
                                          r.direction),
                  r.cost);
    }
    astar_free(s);
}

} // namespace
