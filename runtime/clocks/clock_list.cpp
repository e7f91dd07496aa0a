/*
** runtime/clocks/clock_list.cpp
** The clock list: a four-way heap keyed by (due, serial), a total order
** once not-a-number times are refused, so equal due times keep the order
** they were set in. Entries carry their key, so sifting reads the array
** alone and writes only the slot of each clock it moves.
*/
#include "runtime/clocks/clock_record.h"

#include "qor/sysmem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace qor {
namespace {

// Branches, not a branch-free choice: the processor's guesses let it load
// the next level's entries while a comparison is still on its way, and
// with the heap in the second-level cache that is worth more than the
// guesses it gets wrong (a branch-free pop measured a third slower among
// 1,000 clocks).
inline bool earlier(const ClockEntry &a, const ClockEntry &b) {
    return a.key < b.key || (a.key == b.key && a.serial < b.serial);
}

inline void place(ClockList *list, uint32_t slot, const ClockEntry &e) {
    list->heap[slot] = e;
    e.clock->slot = slot;
}

// Four children a node: half the levels of a binary heap, so half the
// clocks moved (each move writes its clock's slot) and half the dependent
// loads a pop waits for; the four entries lie side by side in the array.
constexpr uint32_t kArity = 4;

inline uint32_t parent_of(uint32_t slot) { return (slot - 1) / kArity; }

void sift_up(ClockList *list, uint32_t slot, ClockEntry e) {
    while (slot > 0) {
        const uint32_t parent = parent_of(slot);
        if (!earlier(e, list->heap[parent]))
            break;
        place(list, slot, list->heap[parent]);
        slot = parent;
    }
    place(list, slot, e);
}

void sift_down(ClockList *list, uint32_t slot, ClockEntry e) {
    const uint32_t count = list->count;
    ClockEntry *heap = list->heap;
    for (uint32_t first = kArity * slot + 1; first < count; first = kArity * slot + 1) {
        uint32_t child = first;
        const uint32_t end = count - first < kArity ? count : first + kArity;
        for (uint32_t k = first + 1; k < end; ++k)
            if (earlier(heap[k], heap[child]))
                child = k;
        if (!earlier(heap[child], e))
            break;
        place(list, slot, heap[child]);
        slot = child;
    }
    place(list, slot, e);
}

// The array doubles, so a scheduler that once held n clocks sets n again
// without touching the heap. A failed growth keeps the array as it was.
} // namespace

bool clocklist_grow(ClockList *list) {
    const uint32_t capacity = list->capacity ? list->capacity * 2 : 64;
    auto *grown = static_cast<ClockEntry *>(sysmem_newptr(qlong(sizeof(ClockEntry) * capacity)));
    if (!grown)
        return false;
    if (list->count)
        std::memcpy(grown, list->heap, sizeof(ClockEntry) * list->count);
    sysmem_freeptr(list->heap);
    list->heap = grown;
    list->capacity = capacity;
    return true;
}

namespace {

bool linked_here(const ClockList *list, const qorclock *c) {
    return c->slot < list->count && list->heap[c->slot].clock == c;
}

// Unlinks the entry in `slot`, filling the hole with the last entry.
void take_slot(ClockList *list, uint32_t slot) {
    const ClockEntry last = list->heap[--list->count];
    if (slot == list->count)
        return;
    if (slot > 0 && earlier(last, list->heap[parent_of(slot)]))
        sift_up(list, slot, last);
    else
        sift_down(list, slot, last);
}

} // namespace

void clocklist_init(ClockList *list, systhread_mutex mutex) {
    *list = ClockList{};
    list->mutex = mutex;
    list->native = mutex ? mutex_native(mutex) : nullptr;
}

void clocklist_release(ClockList *list) {
    assert(list->count == 0);
    sysmem_freeptr(list->heap);
    list->heap = nullptr;
    list->capacity = 0;
    list->count = 0;
}

bool clocklist_insert(ClockList *list, qorclock *c) {
    assert(!std::isnan(c->due));
    assert(!linked_here(list, c));
    if (!clocklist_reserve(list))
        return false;
    sift_up(list, list->count++, ClockEntry{clock_duekey(c->due), ++list->serial, c});
    return true;
}

bool clocklist_remove(ClockList *list, qorclock *c) {
    if (!linked_here(list, c))
        return false;
    take_slot(list, c->slot);
    return true;
}

qorclock *clocklist_popfront(ClockList *list) {
    if (!list->count)
        return nullptr;
    qorclock *c = list->heap[0].clock;
    take_slot(list, 0);
    // The next clock to fire: its record is read as soon as it is due.
    if (list->count)
        __builtin_prefetch(list->heap[0].clock);
    return c;
}

std::vector<qorclock *> clocklist_inorder(const ClockList *list) {
    std::vector<ClockEntry> entries(list->heap, list->heap + list->count);
    std::sort(entries.begin(), entries.end(), earlier);
    std::vector<qorclock *> clocks;
    clocks.reserve(entries.size());
    for (const ClockEntry &e : entries)
        clocks.push_back(e.clock);
    return clocks;
}

void clocklist_refresh_dues(ClockList *list) {
    // The entries still hold the old keys: their order is the order the
    // clocks had, which ties among the new times keep.
    std::sort(list->heap, list->heap + list->count, earlier);
    uint64_t serial = 0;
    for (uint32_t slot = 0; slot < list->count; ++slot) {
        qorclock *c = list->heap[slot].clock;
        list->heap[slot] = ClockEntry{clock_duekey(c->due), ++serial, c};
    }
    list->serial = serial;
    // Serials are unique now, so the keys are; a sorted array is a heap.
    std::sort(list->heap, list->heap + list->count, earlier);
    for (uint32_t slot = 0; slot < list->count; ++slot)
        list->heap[slot].clock->slot = slot;
}

void clocklist_clear(ClockList *list) {
    while (qorclock *c = clocklist_popfront(list))
        clock_mark_unset(c);
}

} // namespace qor
