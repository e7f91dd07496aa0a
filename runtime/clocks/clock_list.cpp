/*
** runtime/clocks/clock_list.cpp
** The clock list: a chain in due order with skip links above it. Keys are
** (due, serial), a total order once not-a-number times are refused, so
** equal due times keep the order they were set in.
*/
#include "runtime/clocks/clock_record.h"

#include <cassert>
#include <cmath>

namespace qor {
namespace {

// One level more for one clock in four: xorshift32 bits two at a time.
int choose_levels(ClockList *list) {
    uint32_t x = list->seed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    list->seed = x;
    int levels = 1;
    while (levels < kClockLevels && (x & 3) == 0) {
        ++levels;
        x >>= 2;
    }
    return levels;
}

// The link, on each level, behind which a new clock due at `due` belongs:
// after every clock due at or before it, since it was set last. Each step
// reads the due time beside the link it stands on, so only the clocks the
// search moves onto are touched.
void find_insertion(ClockList *list, double due, ClockLink *before[kClockLevels]) {
    ClockLink *links = list->head;
    for (int level = list->levels - 1; level >= 0; --level) {
        ClockLink *at = &links[level];
        while (at->next && at->due <= due) {
            links = at->next->link;
            at = &links[level];
        }
        before[level] = at;
    }
}

// Whether the clock behind `at` sorts before c. Equal due times are rare
// enough that only they read the clock's serial.
bool leads_to_earlier(const ClockLink *at, const qorclock *c) {
    return at->next && (at->due < c->due || (at->due == c->due && at->next->serial < c->serial));
}

// The link, on each level, behind which c belongs (or stands).
void find_predecessors(ClockList *list, const qorclock *c, ClockLink *before[kClockLevels]) {
    ClockLink *links = list->head;
    for (int level = list->levels - 1; level >= 0; --level) {
        ClockLink *at = &links[level];
        while (leads_to_earlier(at, c)) {
            links = at->next->link;
            at = &links[level];
        }
        before[level] = at;
    }
}

void shed_empty_levels(ClockList *list) {
    while (list->levels > 1 && !list->head[list->levels - 1].next)
        --list->levels;
}

} // namespace

void clocklist_init(ClockList *list, systhread_mutex mutex) {
    *list = ClockList{};
    list->levels = 1;
    list->seed = 0x9E3779B9u;
    list->mutex = mutex;
}

void clocklist_insert(ClockList *list, qorclock *c) {
    assert(!std::isnan(c->due));
    c->serial = ++list->serial;
    c->levels = choose_levels(list);
    for (; list->levels < c->levels; ++list->levels)
        list->head[list->levels] = ClockLink{nullptr, 0.0};
    ClockLink *before[kClockLevels];
    find_insertion(list, c->due, before);
    for (int level = 0; level < c->levels; ++level) {
        c->link[level] = *before[level];
        *before[level] = ClockLink{c, c->due};
    }
}

bool clocklist_remove(ClockList *list, qorclock *c) {
    ClockLink *before[kClockLevels] = {};
    find_predecessors(list, c, before);
    if (before[0]->next != c)
        return false;
    for (int level = 0; level < c->levels; ++level) {
        assert(before[level]->next == c);
        *before[level] = c->link[level];
        c->link[level] = ClockLink{nullptr, 0.0};
    }
    shed_empty_levels(list);
    return true;
}

qorclock *clocklist_popfront(ClockList *list) {
    qorclock *c = list->head[0].next;
    if (!c)
        return nullptr;
    // The first clock heads every level it is linked on.
    for (int level = 0; level < c->levels; ++level) {
        assert(list->head[level].next == c);
        list->head[level] = c->link[level];
        c->link[level] = ClockLink{nullptr, 0.0};
    }
    shed_empty_levels(list);
    return c;
}

void clocklist_refresh_dues(ClockList *list) {
    for (int level = 0; level < list->levels; ++level)
        for (ClockLink *at = &list->head[level]; at->next; at = &at->next->link[level])
            at->due = at->next->due;
}

void clocklist_clear(ClockList *list) {
    while (qorclock *c = clocklist_popfront(list))
        clock_mark_unset(c);
}

} // namespace qor
