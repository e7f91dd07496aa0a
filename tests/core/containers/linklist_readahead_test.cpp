// A reading walk takes the lock once for a stretch of elements and reads
// their items ahead. These tests hold it to the walk that takes the lock
// around every call: the same elements visited in the same order whatever
// a call, or another thread, changes meanwhile, at every place within and
// across the stretches.
#include "core/containers/linklist_internal.h"

#include "qor/linklist.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Items are plain words standing for numbers.
void *word(qlong n) { return reinterpret_cast<void *>(static_cast<uintptr_t>(n + 1) * 16); }
// Inverts word(): word(4) is the address 80, and 80 / 16 - 1 gives 4 again. Number 0 becomes 16,
// so no item is null, while a null item reads back as -1, which no list here holds.
qlong number(void *item) { return static_cast<qlong>(reinterpret_cast<uintptr_t>(item) / 16) - 1; }

// The data flag is set before the first append because the items are not objects: the list must
// neither free them nor send them messages. Returns x so that a constructor call can be wrapped
// directly.
linklist *numbers(linklist *x, qlong n) {
    linklist_flags(x, LINKLIST_DATA);
    for (qlong i = 0; i < n; i++)
        linklist_append(x, word(i));
    return x;
}

// Reads by index, one call per element, so the answer is only consistent while no other thread
// changes the list. The tests call it once the walk is over.
std::vector<qlong> contents(linklist *x) {
    std::vector<qlong> out;
    for (qlong i = 0; i < linklist_getsize(x); i++)
        out.push_back(number(linklist_getindex(x, i)));
    return out;
}

// The range is half open: range(0, 3) is 0 1 2, and it is empty when to is not above from.
std::vector<qlong> range(qlong from, qlong to) {
    std::vector<qlong> out;
    for (qlong i = from; i < to; i++)
        out.push_back(i);
    return out;
}

// State of one walk, handed to record() as its data pointer. An empty during means that the walk
// only records.
struct Walk {
    linklist *list;
    std::vector<qlong> seen;
    std::function<void(qlong)> during;
};

// The number is stored before during runs, so an item removed by its own call still counts as
// visited.
qlong record(void *item, void *data) {
    auto *walk = static_cast<Walk *>(data);
    walk->seen.push_back(number(item));
    if (walk->during)
        walk->during(number(item));
    return 0;
}

// kNew lies outside 0..kCount-1, so an item put in by an edit cannot be mistaken for one the list
// began with.
constexpr qlong kCount = 100, kNew = 500;

// What a call at the element numbered k does to the list, and what the
// walk must then have visited and the list hold.
struct Edit {
    const char *what;
    // On the untouched list the number k is also the index of its element, which is what lets an
    // edit address neighbours either by word or by index.
    void (*apply)(linklist *x, qlong k);
    std::vector<qlong> (*visited)(qlong k);
    std::vector<qlong> (*after)(qlong k);
};

// Takes its vector by value, as do the next two helpers, so each expectation is built from a fresh
// copy.
std::vector<qlong> without(std::vector<qlong> v, qlong n) {
    std::erase(v, n);
    return v;
}
std::vector<qlong> plus(std::vector<qlong> v, qlong n) {
    v.push_back(n);
    return v;
}
// The number at must be in v, since the position one past the found one is used. For 0 1 2 with at
// 1 and n 500 the result is 0 1 500 2.
std::vector<qlong> inserted_after(std::vector<qlong> v, qlong at, qlong n) {
    v.insert(std::find(v.begin(), v.end(), at) + 1, n);
    return v;
}

// In each row the edit runs inside the call on k. For k = 0, moving the next item to the end must
// give 0 2 3 ... 99 1, both as the visiting order and as the list left behind.
const Edit kEdits[] = {
    {"the visited item leaves",
     [](linklist *x, qlong k) { EXPECT_EQ(linklist_deleteobject(x, word(k)), 0); },
     [](qlong) { return range(0, kCount); },
     [](qlong k) { return without(range(0, kCount), k); }},
    {"the next item leaves (deferred, never visited)",
     [](linklist *x, qlong k) { linklist_deleteobject(x, word(k + 1)); },
     [](qlong k) { return without(range(0, kCount), k + 1); },
     [](qlong k) { return without(range(0, kCount), k + 1); }},
    {"an item after the visited one comes in (not visited)",
     [](linklist *x, qlong k) { linklist_insertafterobjptr(x, word(kNew), word(k)); },
     [](qlong) { return range(0, kCount); },
     [](qlong k) { return inserted_after(range(0, kCount), k, kNew); }},
    {"an item after the next one comes in (visited)",
     [](linklist *x, qlong k) { linklist_insertafterobjptr(x, word(kNew), word(k + 1)); },
     [](qlong k) { return inserted_after(range(0, kCount), k + 1, kNew); },
     [](qlong k) { return inserted_after(range(0, kCount), k + 1, kNew); }},
    {"the next item moves to the end (visited there)",
     [](linklist *x, qlong k) { linklist_moveafterobjptr(x, word(k + 1), word(kCount - 1)); },
     [](qlong k) { return plus(without(range(0, kCount), k + 1), k + 1); },
     [](qlong k) { return plus(without(range(0, kCount), k + 1), k + 1); }},
    {"an item is appended (visited at the end)",
     [](linklist *x, qlong) { linklist_append(x, word(kNew)); },
     [](qlong) { return plus(range(0, kCount), kNew); },
     [](qlong) { return plus(range(0, kCount), kNew); }},
    {"the two items after the visited one swap",
     [](linklist *x, qlong k) { linklist_swap(x, k + 1, k + 2); },
     [](qlong k) {
         // For k = 0 the expected order is 0 2 1 3 and so on: the walk must follow the swapped
         // order although it may have read the old one ahead.
         auto v = range(0, kCount);
         std::swap(v[k + 1], v[k + 2]);
         return v;
     },
     [](qlong k) {
         auto v = range(0, kCount);
         std::swap(v[k + 1], v[k + 2]);
         return v;
     }},
};

TEST(LinklistReadAhead, CallsThatChangeTheListAnywhereInAStretch) {
    // The places are the first element, both sides of the stretch boundaries and a late one. The
    // last is kCount - 3 because edits reach up to k + 2: 97 + 2 is 99, the last index.
    const qlong places[] = {0,
                            LINKLIST_WALK_AHEAD - 2,
                            LINKLIST_WALK_AHEAD - 1,
                            LINKLIST_WALK_AHEAD,
                            LINKLIST_WALK_AHEAD + 1,
                            2 * LINKLIST_WALK_AHEAD - 1,
                            kCount - 3};
    for (const Edit &edit : kEdits)
        for (qlong k : places)
            for (bool rw : {false, true}) {
                SCOPED_TRACE(std::string(edit.what) + " at " + std::to_string(k) +
                             (rw ? " (read-write lock)" : " (mutex)"));
                // Each combination gets its own list, since the edit changes it for good.
                linklist *x = numbers(rw ? linklist_new_locktype(LINKLIST_LOCK_RWLOCK)
                                         : linklist_new(),
                                      kCount);
                Walk walk{x, {}, nullptr};
                // Keeps the edit to a single run even if the walk should come to k again.
                bool done = false;
                walk.during = [&](qlong n) {
                    if (n == k && !done) {
                        done = true;
                        edit.apply(x, k);
                    }
                };
                linklist_funall(x, record, &walk);
                EXPECT_EQ(walk.seen, edit.visited(k));
                EXPECT_EQ(contents(x), edit.after(k));
                // A finished walk must no longer be counted as running, or later removals would
                // stay deferred.
                EXPECT_EQ(linklist_isiterating(x), 0);
                freeobject(x);
            }
}

// Walk A stops in its call on element 1 (it goes on to 2); meanwhile
// another thread changes the list. A goes on exactly as if it had taken the
// lock for its next step after that change.
struct Meanwhile {
    const char *what;
    void (*apply)(linklist *x);
    std::vector<qlong> visited;
};

// The list is 1 2 3 4 and A is inside its call on 1. After a reversal it is 4 3 2 1; A still goes
// on to 2, whose next is now 1, so it sees 1 2 1. When 2 itself moves to the end, A continues with
// 3 instead and meets 2 last.
const Meanwhile kMeanwhile[] = {
    {"2 moves to the end", [](linklist *x) { linklist_moveafterobjptr(x, word(2), word(4)); },
     {1, 3, 4, 2}},
    {"2 leaves", [](linklist *x) { linklist_deleteobject(x, word(2)); }, {1, 3, 4}},
    {"2 and 3 are taken out of the chain",
     [](linklist *x) {
         linklist_moveafterobjptr(x, word(2), word(4));
         linklist_moveafterobjptr(x, word(3), word(2));
     },
     {1, 4, 2, 3}},
    {"an item comes in after 1 (A read 2 already)",
     [](linklist *x) { linklist_insertafterobjptr(x, word(9), word(1)); }, {1, 2, 3, 4}},
    {"an item comes in after 2", [](linklist *x) { linklist_insertafterobjptr(x, word(9), word(2)); },
     {1, 2, 9, 3, 4}},
    {"the list is reversed", [](linklist *x) { linklist_reverse(x); }, {1, 2, 1}},
    {"the list is cleared", [](linklist *x) { linklist_clear(x); }, {1}},
    {"the list is sorted backwards",
     [](linklist *x) {
         // The ordering answers whether a may stand before b, so the larger number comes first and
         // the list becomes 4 3 2 1.
         linklist_sort(x, [](void *a, void *b) -> qlong { return number(a) >= number(b); });
     },
     {1, 2, 1}},
};

TEST(LinklistReadAhead, ChangesFromAnotherThreadDuringACall) {
    for (const Meanwhile &change : kMeanwhile)
        for (bool rw : {false, true}) {
            SCOPED_TRACE(std::string(change.what) + (rw ? " (read-write lock)" : " (mutex)"));
            linklist *x =
                numbers(rw ? linklist_new_locktype(LINKLIST_LOCK_RWLOCK) : linklist_new(), 5);
            linklist_deleteobject(x, word(0)); // 1 2 3 4
            std::promise<void> paused, resume;
            std::shared_future<void> go = resume.get_future().share();
            Walk a{x, {}, nullptr};
            // The reversed and the sorted list bring the walk to 1 a second time. Without this
            // flag the promise would be set twice, which throws.
            bool first = true;
            a.during = [&](qlong n) {
                if (n == 1 && first) {
                    first = false;
                    paused.set_value();
                    go.wait();
                }
            };
            std::thread walker([&] { linklist_funall(x, record, &a); });
            // The change must wait until the walker is inside its call on 1; otherwise it could
            // land before the walk has begun.
            paused.get_future().wait();
            change.apply(x);
            resume.set_value();
            // Joining comes before a.seen is read, as the walker thread writes it without a lock.
            walker.join();
            EXPECT_EQ(a.seen, change.visited);
            EXPECT_EQ(linklist_isiterating(x), 0);
            freeobject(x);
        }
}

// Walks on several threads beside threads that add, remove and move items
// between the lasting ones: every walk visits every lasting item exactly
// once and in order, and no item that was never in the list.
TEST(LinklistReadAhead, WalksBesideWritersOnOtherThreads) {
    for (bool rw : {false, true}) {
        SCOPED_TRACE(rw ? "read-write lock" : "mutex");
        // This kEdits is a count of steps per writer and hides the table of the same name above.
        constexpr qlong kLasting = 200, kWalks = 60, kEdits = 3000;
        linklist *x = numbers(rw ? linklist_new_locktype(LINKLIST_LOCK_RWLOCK) : linklist_new(),
                              kLasting);
        // The threads only count failures; the expectation is checked once, after they have been
        // joined.
        std::atomic<int> wrong{0};
        std::atomic<bool> writing{true};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; t++)
            threads.emplace_back([&] {
                for (int i = 0; i < kWalks; i++) {
                    Walk walk{x, {}, nullptr};
                    linklist_funall(x, record, &walk);
                    // Moved items may come round again; lasting ones never.
                    std::vector<qlong> lasting;
                    for (qlong n : walk.seen) {
                        // A null item would read as -1, fall in here and spoil the comparison
                        // below.
                        if (n < kLasting)
                            lasting.push_back(n);
                        else if (n < kNew || n >= kNew * 3)
                            wrong++;
                    }
                    // Comparing with the full range catches a missing, a repeated and a misplaced
                    // item at once.
                    if (lasting != range(0, kLasting))
                        wrong++;
                }
            });
        for (int t = 0; t < 2; t++)
            threads.emplace_back([&, t] {
                for (qlong i = 0; i < kEdits; i++) {
                    // Writer 0 uses 500 to 899 and writer 1 uses 1000 to 1399, so the two never
                    // handle the same item.
                    qlong mine = kNew * (t + 1) + i % 400;
                    // The reference is a lasting item, which no thread removes, so it can be found
                    // at any time.
                    qlong at = (i * 7 + t) % kLasting;
                    switch (i % 4) {
                    case 0:
                    case 1:
                        // The look-up and the insertion are two separate lock periods. That cannot
                        // produce a duplicate, because this thread alone inserts its own numbers.
                        if (linklist_objptr2index(x, word(mine)) < 0)
                            linklist_insertafterobjptr(x, word(mine), word(at));
                        break;
                    case 2:
                        // Takes out the item that the step before dealt with: at i = 2 writer 0
                        // deletes 501, handled at i = 1.
                        linklist_deleteobject(x, word(mine - 1));
                        break;
                    default:
                        linklist_moveafterobjptr(x, word(mine - 2), word(at));
                        break;
                    }
                }
            });
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(linklist_isiterating(x), 0);
        freeobject(x);
    }
}

} // namespace
