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

bool key_before(const qorclock *a, const qorclock *b) {
    return a->due < b->due || (a->due == b->due && a->serial < b->serial);
}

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

// The link slot, on each level, behind which a new clock due at `due`
// belongs: after every clock due at or before it, since it was set last.
void find_insertion(ClockList *list, double due, qorclock **before[kClockLevels]) {
    qorclock **slot = nullptr;
    qorclock *walked = nullptr;
    for (int level = list->levels - 1; level >= 0; --level) {
        slot = walked ? &walked->link[level] : &list->head[level];
        while (*slot && (*slot)->due <= due) {
            walked = *slot;
            slot = &walked->link[level];
        }
        before[level] = slot;
    }
}

// The link slot, on each level, behind which c belongs (or stands).
void find_predecessors(ClockList *list, const qorclock *c, qorclock **before[kClockLevels]) {
    qorclock **slot = nullptr;
    qorclock *walked = nullptr;
    for (int level = list->levels - 1; level >= 0; --level) {
        slot = walked ? &walked->link[level] : &list->head[level];
        while (*slot && key_before(*slot, c)) {
            walked = *slot;
            slot = &walked->link[level];
        }
        before[level] = slot;
    }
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
        list->head[list->levels] = nullptr;
    qorclock **before[kClockLevels];
    find_insertion(list, c->due, before);
    for (int level = 0; level < c->levels; ++level) {
        c->link[level] = *before[level];
        *before[level] = c;
    }
}

bool clocklist_remove(ClockList *list, qorclock *c) {
    qorclock **before[kClockLevels];
    find_predecessors(list, c, before);
    if (*before[0] != c)
        return false;
    for (int level = 0; level < c->levels; ++level) {
        assert(*before[level] == c);
        *before[level] = c->link[level];
        c->link[level] = nullptr;
    }
    while (list->levels > 1 && !list->head[list->levels - 1])
        --list->levels;
    return true;
}

qorclock *clocklist_popfront(ClockList *list) {
    qorclock *c = list->head[0];
    if (!c)
        return nullptr;
    // The first clock heads every level it is linked on.
    for (int level = 0; level < c->levels; ++level) {
        assert(list->head[level] == c);
        list->head[level] = c->link[level];
        c->link[level] = nullptr;
    }
    while (list->levels > 1 && !list->head[list->levels - 1])
        --list->levels;
    return c;
}

void clocklist_clear(ClockList *list) {
    while (qorclock *c = clocklist_popfront(list))
        clock_mark_unset(c);
}

} // namespace qor
