/*
** tests/boxes/lines/patchline_obstacles_test.cpp
** The route's obstacle index prices every cell as a scan of every
** rectangle would: crowded and sparse patchers, rectangles across bucket
** edges, negative corners, a patcher spread so wide that the buckets
** grow, and one with nothing in it.
*/
#include "boxes/lines/patchline_obstacles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using qor::ObstacleIndex;
using qor::RouteRect;

constexpr qlong kCell = 3;

bool overlaps(const RouteRect &a, const RouteRect &b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// What the line priced before the index: every obstacle, then every margin.
ObstacleIndex::Weight scanned(const std::vector<RouteRect> &obstacles,
                              const std::vector<RouteRect> &margins, qlong x, qlong y) {
    const RouteRect cell = {kCell * x, kCell * y, kCell, kCell};
    for (const RouteRect &o : obstacles)
        if (overlaps(cell, o))
            return ObstacleIndex::Obstacle;
    for (const RouteRect &m : margins)
        if (overlaps(cell, m))
            return ObstacleIndex::Margin;
    return ObstacleIndex::Free;
}

// Boxes as the route makes them: the rectangle, and a margin 10 around.
void add_box(std::vector<RouteRect> &obstacles, std::vector<RouteRect> &margins, RouteRect r) {
    obstacles.push_back(r);
    margins.push_back({r.x - 10, r.y - 10, r.w + 20, r.h + 20});
}

struct Layout {
    const char *name;
    std::vector<RouteRect> boxes;
    qlong x0, y0, x1, y1; // the cells compared
};

std::vector<Layout> layouts() {
    std::vector<Layout> out;
    Layout grid{"a crowded grid", {}, -8, -8, 280, 170};
    for (int row = 0; row < 20; row++)
        for (int col = 0; col < 25; col++)
            grid.boxes.push_back({40 + 30 * col, 30 + 20 * row, 20, 10});
    out.push_back(grid);
    // Edges on and beside the 48-unit bucket lines, and corners below 0.
    out.push_back({"edges on bucket lines",
                   {{48, 48, 48, 48}, {47, 95, 2, 2}, {-5, -7, 9, 4}, {0, 0, 1, 1}, {95, 0, 1, 200}},
                   -10, -10, 60, 90});
    // So far apart that the buckets must grow to stay few.
    out.push_back({"spread wide",
                   {{0, 0, 30, 20}, {200000, 150000, 40, 20}, {100000, 75000, 3, 3}},
                   -5, -5, 40, 40});
    out.push_back({"nothing", {}, -3, -3, 20, 20});
    std::mt19937 random(7);
    Layout scattered{"scattered", {}, -20, -20, 220, 220};
    for (int i = 0; i < 300; i++)
        scattered.boxes.push_back({qlong(random() % 640) - 20, qlong(random() % 640) - 20,
                                   qlong(random() % 90) + 1, qlong(random() % 40) + 1});
    out.push_back(scattered);
    return out;
}

TEST(ObstacleIndex, PricesEveryCellAsAScanOfEveryRectangle) {
    for (const Layout &l : layouts()) {
        std::vector<RouteRect> obstacles, margins;
        for (const RouteRect &r : l.boxes)
            add_box(obstacles, margins, r);
        const ObstacleIndex index(obstacles, margins, kCell);
        qlong differ = 0, blocked = 0;
        for (qlong y = l.y0; y <= l.y1; y++)
            for (qlong x = l.x0; x <= l.x1; x++) {
                const auto expected = scanned(obstacles, margins, x, y);
                differ += index.weight(x, y) != expected;
                blocked += expected == ObstacleIndex::Obstacle;
            }
        EXPECT_EQ(differ, 0) << l.name;
        EXPECT_EQ(blocked > 0, !l.boxes.empty()) << l.name << ": the cells compared meet a box";
    }
    // Far cells of the wide patcher, inside and beside its far boxes.
    std::vector<RouteRect> obstacles, margins;
    const Layout wide = layouts()[2];
    for (const RouteRect &r : wide.boxes)
        add_box(obstacles, margins, r);
    const ObstacleIndex index(obstacles, margins, kCell);
    for (qlong y = 49990; y < 50020; y++)
        for (qlong x = 66650; x < 66700; x++)
            ASSERT_EQ(index.weight(x, y), scanned(obstacles, margins, x, y)) << x << " " << y;
}

} // namespace
