/*
** boxes/lines/patchline_obstacles.cpp
** The route's obstacle index: buckets of whole cells over the span of
** the margins, each holding the rectangles that overlap it, laid out
** flat (a count pass, then a fill pass). A cell lies inside exactly one
** bucket, and every rectangle overlapping the cell overlaps that bucket,
** so the answer is the one a scan of every rectangle would give.
*/
#include "boxes/lines/patchline_obstacles.h"

#include <algorithm>
#include <limits>

namespace qor {

namespace {

// Enough buckets for a few rectangles each in a crowded patcher, few
// enough that a sprawling one costs little memory to index.
constexpr qlong kBucketCells = 16;
constexpr qlong kMaxBuckets = qlong(1) << 16;

qlong floor_div(qlong a, qlong b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

qlong floor_to(qlong v, qlong step) { return floor_div(v, step) * step; }

bool overlaps(const RouteRect &a, const RouteRect &b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

} // namespace

ObstacleIndex::ObstacleIndex(const std::vector<RouteRect> &obstacles,
                             const std::vector<RouteRect> &margins, qlong cell)
    : cell_(cell) {
    qlong minx = std::numeric_limits<qlong>::max(), miny = minx;
    qlong maxx = std::numeric_limits<qlong>::min(), maxy = maxx;
    for (const auto *list : {&obstacles, &margins})
        for (const RouteRect &r : *list) {
            minx = std::min(minx, r.x);
            miny = std::min(miny, r.y);
            maxx = std::max(maxx, r.x + r.w);
            maxy = std::max(maxy, r.y + r.h);
        }
    if (minx >= maxx || miny >= maxy)
        return;
    x0_ = floor_to(minx, cell_);
    y0_ = floor_to(miny, cell_);
    side_ = cell_ * kBucketCells;
    auto buckets = [&](qlong span) { return floor_div(span + side_ - 1, side_); };
    while (double(buckets(maxx - x0_)) * double(buckets(maxy - y0_)) > double(kMaxBuckets))
        side_ *= 2;
    cols_ = buckets(maxx - x0_);
    rows_ = buckets(maxy - y0_);
    std::vector<qlong> counts(size_t(cols_ * rows_) + 1, 0);
    for (const RouteRect &r : obstacles)
        place(r, true, counts, false);
    for (const RouteRect &r : margins)
        place(r, false, counts, false);
    first_.assign(counts.size(), 0);
    for (size_t b = 1; b < counts.size(); b++)
        first_[b] = first_[b - 1] + counts[b - 1];
    entries_.resize(size_t(first_.back()));
    std::fill(counts.begin(), counts.end(), 0);
    for (const RouteRect &r : obstacles)
        place(r, true, counts, true);
    for (const RouteRect &r : margins)
        place(r, false, counts, true);
}

bool ObstacleIndex::bucketSpan(const RouteRect &r, qlong &c0, qlong &c1, qlong &r0,
                               qlong &r1) const {
    if (r.w <= 0 || r.h <= 0)
        return false;
    c0 = floor_div(r.x - x0_, side_);
    c1 = floor_div(r.x + r.w - 1 - x0_, side_);
    r0 = floor_div(r.y - y0_, side_);
    r1 = floor_div(r.y + r.h - 1 - y0_, side_);
    return true;
}

// Counts the rectangle into its buckets, or (fill) stores it in the next
// free entry of each, the tally then counting the entries stored so far.
void ObstacleIndex::place(const RouteRect &r, bool obstacle, std::vector<qlong> &tally,
                          bool fill) {
    qlong c0, c1, r0, r1;
    if (!bucketSpan(r, c0, c1, r0, r1))
        return;
    for (qlong row = r0; row <= r1; row++)
        for (qlong col = c0; col <= c1; col++) {
            const size_t b = size_t(row * cols_ + col);
            if (fill)
                entries_[size_t(first_[b] + tally[b])] = {r, obstacle};
            tally[b]++;
        }
}

ObstacleIndex::Weight ObstacleIndex::weight(qlong cellx, qlong celly) const {
    const qlong relx = cell_ * cellx - x0_, rely = cell_ * celly - y0_;
    if (relx < 0 || rely < 0 || relx >= cols_ * side_ || rely >= rows_ * side_)
        return Free;
    const size_t b = size_t((rely / side_) * cols_ + relx / side_);
    const RouteRect square = {cell_ * cellx, cell_ * celly, cell_, cell_};
    Weight w = Free;
    for (qlong i = first_[b]; i < first_[b + 1]; i++) {
        const Entry &e = entries_[size_t(i)];
        if (!overlaps(square, e.r))
            continue;
        if (e.obstacle)
            return Obstacle;
        w = Margin;
    }
    return w;
}

} // namespace qor
