/*
** boxes/lines/patchline_obstacles.h
** The boxes a routed line steers around, indexed for the search: the
** canvas is cut into square buckets that each know the rectangles
** overlapping them, so pricing a cell reads the few rectangles of its
** bucket instead of every box of the patcher. Rectangles are integer
** canvas units (qlong), as the line's other route data.
*/
#pragma once

#include "qor/types.h"

#include <vector>

namespace qor {

struct RouteRect {
    qlong x, y, w, h;
};

class ObstacleIndex {
public:
    // What a cell of the route grid costs beyond the step itself.
    enum Weight : qlong { Free = 1, Margin = 2, Obstacle = 50 };

    // Indexes the obstacles and the margins around them; cells are
    // `cell` units square and start at canvas 0.
    ObstacleIndex(const std::vector<RouteRect> &obstacles, const std::vector<RouteRect> &margins,
                  qlong cell);

    // Obstacle when the cell's square overlaps an obstacle, else Margin
    // when it overlaps a margin, else Free; touching edges do not count.
    Weight weight(qlong cellx, qlong celly) const;

private:
    struct Entry {
        RouteRect r;
        bool obstacle;
    };

    void place(const RouteRect &r, bool obstacle, std::vector<qlong> &tally, bool fill);
    bool bucketSpan(const RouteRect &r, qlong &c0, qlong &c1, qlong &r0, qlong &r1) const;

    qlong cell_;
    qlong x0_ = 0, y0_ = 0; // the first bucket's corner, on the cell grid
    qlong side_ = 0;        // a bucket's side, a whole number of cells
    qlong cols_ = 0, rows_ = 0;
    std::vector<qlong> first_; // bucket b's entries: [first_[b], first_[b + 1])
    std::vector<Entry> entries_;
};

} // namespace qor
