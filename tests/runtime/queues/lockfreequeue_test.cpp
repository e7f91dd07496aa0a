// The single-producer single-consumer ring: sizing, full and empty, order,
// the in-progress answers, counter wrap, and two threads at full speed.
#include "runtime/queues/lockfreequeue_record.h"
#include "support/post_capture.h"
#include "qor/lockfreequeue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// unique_ptr skips its deleter for a null pointer, so a queue that was refused needs no special
// handling.
struct QueueFree {
    void operator()(lockfreequeue *q) const { lockfreequeue_free(q); }
};
using Queue = std::unique_ptr<lockfreequeue, QueueFree>;

Queue make(qlong capacity, qlong size) { return Queue(lockfreequeue_new(capacity, size)); }

TEST(LockFreeQueue, SizesRoundUpToPowersOfTwo) {
    // A capacity below 2 becomes 32 and an element size below 1 becomes 8; other values go up to
    // the next power of two, so 33 elements of 12 bytes become 64 of 16.
    struct Case {
        qlong capacity, size, want_capacity, want_size;
    } cases[] = {
        {1, 0, 32, 8}, {0, -4, 32, 8}, {33, 12, 64, 16},     {32, 8, 32, 8},
        {2, 1, 2, 1},  {3, 3, 4, 4},   {1000, 24, 1024, 32},
    };
    for (const Case &c : cases) {
        Queue q = make(c.capacity, c.size);
        ASSERT_TRUE(q) << c.capacity << "," << c.size;
        EXPECT_EQ(q->capacity, c.want_capacity) << c.capacity << "," << c.size;
        EXPECT_EQ(q->elementsize, c.want_size) << c.capacity << "," << c.size;
    }
    EXPECT_EQ(qor::round_up_pow2(1), 1u);
    // 2^31 is the largest power of two that 32 bits can hold, so this is the upper end of the
    // rounding.
    EXPECT_EQ(qor::round_up_pow2(0x40000001u), 0x80000000u);
}

TEST(LockFreeQueue, SizesItCannotHoldAreRefused) {
    qor::test::PostCapture cap;
    EXPECT_FALSE(make(qlong{1} << 40, 8));
    EXPECT_FALSE(make(8, qlong{1} << 40));
    // The first two calls each have one oversized argument; here it is the product of the two that
    // cannot be held.
    EXPECT_FALSE(make(qlong{1} << 26, qlong{1} << 26)) << "2^52 bytes";
    EXPECT_EQ(cap.count("lockfreequeue: cannot hold", POST_KIND_ERROR), 3u);
}

TEST(LockFreeQueue, FillsToCapacityAndEmptiesInOrder) {
    Queue q = make(4, 8);
    for (uint64_t i = 0; i < 4; ++i)
        ASSERT_EQ(lockfreequeue_push(q.get(), &i), LOCKFREEQUEUE_OK);
    uint64_t extra = 99;
    // All four slots can be filled; none is kept empty to tell a full ring from an empty one.
    EXPECT_EQ(lockfreequeue_push(q.get(), &extra), LOCKFREEQUEUE_FULL);
    uint64_t out = 0;
    ASSERT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_OK);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(lockfreequeue_push(q.get(), &extra), LOCKFREEQUEUE_OK) << "a slot came free";
    // 99 went into the slot that 0 had left, so this order also holds across the end of the ring.
    for (uint64_t want : {1u, 2u, 3u, 99u}) {
        ASSERT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_OK);
        EXPECT_EQ(out, want);
    }
    out = 12345;
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_EMPTY);
    EXPECT_EQ(out, 12345u) << "an empty pop leaves the destination alone";
}

TEST(LockFreeQueue, ElementsAreCopiedWhole) {
    // Asked-for size and the slot it rounds to: the sizes copied as fixed
    // moves and those copied by length, each through a wrap of the ring.
    const struct {
        qlong asked, slot;
    } cases[] = {{12, 16}, {1, 1}, {3, 4}, {8, 8}, {16, 16}, {2, 2}, {24, 32}, {100, 128}};
    for (const auto &c : cases) {
        // With two slots, the third round reuses the first one, which is the wrap.
        Queue q = make(2, c.asked);
        ASSERT_EQ(q->elementsize, c.slot);
        // out is one byte longer than the largest slot, so even a 128-byte element has a guard
        // byte behind it.
        unsigned char in[128], out[129];
        for (int round = 0; round < 3; ++round) {
            // All 128 bytes are filled because a push copies the rounded slot size, 16 bytes when
            // 12 were asked for. The shift by 7 per round exposes stale slot contents, and the
            // values stay between 1 and 142, so none equals the 0xEE guard.
            for (int i = 0; i < 128; ++i)
                in[i] = static_cast<unsigned char>(i + 1 + round * 7);
            std::memset(out, 0xEE, sizeof out);
            ASSERT_EQ(lockfreequeue_push(q.get(), in), LOCKFREEQUEUE_OK);
            ASSERT_EQ(lockfreequeue_pop(q.get(), out), LOCKFREEQUEUE_OK);
            EXPECT_EQ(std::memcmp(in, out, static_cast<size_t>(c.slot)), 0) << "slot " << c.slot;
            EXPECT_EQ(out[c.slot], 0xEE) << "slot " << c.slot << ": nothing past the element";
        }
    }
}

TEST(LockFreeQueue, AnOperationInProgressAsksForARetry) {
    Queue q = make(2, 8);
    uint64_t v = 7, out = 0;
    // A producer half-way through storing the only element.
    q->write.fetch_add(1);
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_BUSY);
    // The second step completes the imitated store, which leaves one element counted; the push
    // that follows fills the ring of two.
    q->write.fetch_add(1);
    ASSERT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_OK);
    // Full, with the consumer half-way through taking the oldest.
    q->read.fetch_add(1);
    // The answer is BUSY and not FULL, because a slot is about to come free.
    EXPECT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_BUSY);
    q->read.fetch_add(1);
    EXPECT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_OK);
}

TEST(LockFreeQueue, CountersWrapPast32Bits) {
    Queue q = make(8, 8);
    // As if more than 2^31 elements had passed already.
    q->write = q->read = 0xFFFFFFF0u;
    // These must match the counters set above, so that the ring starts out empty. The value is
    // even, so no operation seems in progress, and it lies 16 below the wrap, which eight pushes
    // at two steps each use up.
    q->readSeen = q->writeSeen = 0xFFFFFFF0u;
    uint64_t next_in = 0, next_out = 0, out = 0;
    for (int round = 0; round < 10; ++round) {
        // The first round pushes 8 and the nine later ones 5 each, 53 in all. Fifty are popped
        // inside the loop, leaving 3 for the drain at the end.
        while (lockfreequeue_push(q.get(), &next_in) == LOCKFREEQUEUE_OK)
            ++next_in;
        EXPECT_EQ(next_in - next_out, 8u) << "full at capacity across the wrap";
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_OK);
            EXPECT_EQ(out, next_out++);
        }
    }
    while (lockfreequeue_pop(q.get(), &out) == LOCKFREEQUEUE_OK)
        EXPECT_EQ(out, next_out++);
    EXPECT_EQ(next_out, next_in);
    EXPECT_LT(q->write.load(), 0xFFFFFFF0u) << "the counters did wrap";
}

TEST(LockFreeQueue, ResizeOnlyWhenTheSizesChange) {
    Queue q = make(8, 8);
    uint64_t v = 1;
    lockfreequeue_push(q.get(), &v);
    // 7 and 5 both round up to 8, so there is nothing to change and the call reports -1.
    EXPECT_EQ(lockfreequeue_resize(q.get(), 7, 5), -1) << "rounds to the sizes it has";
    EXPECT_EQ(lockfreequeue_resize(q.get(), 16, 8), 0);
    EXPECT_EQ(q->capacity, 16);
    uint64_t out = 0;
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_EMPTY) << "the contents are gone";
    EXPECT_EQ(lockfreequeue_push(nullptr, &v), -1);
    EXPECT_EQ(lockfreequeue_pop(nullptr, &out), -1);
}

TEST(LockFreeQueueConcurrency, TwoThreadsKeepEveryElementInOrder) {
    // Sixteen slots for 200000 elements make the threads run into a full or an empty ring again
    // and again, which is where they interact most.
    Queue q = make(16, 8);
    constexpr uint64_t kCount = 200000;
    std::thread producer([&] {
        for (uint64_t i = 1; i <= kCount;) {
            // The value advances only after a successful push, so a FULL or BUSY answer retries
            // the same number and leaves no gap.
            if (lockfreequeue_push(q.get(), &i) == LOCKFREEQUEUE_OK)
                ++i;
            else
                std::this_thread::yield();
        }
    });
    uint64_t expected = 1, out = 0, mismatches = 0;
    while (expected <= kCount) {
        if (lockfreequeue_pop(q.get(), &out) != LOCKFREEQUEUE_OK) {
            std::this_thread::yield();
            continue;
        }
        // Mismatches are counted and checked after the join; a failing ASSERT here would leave the
        // function with the thread still joinable, which ends the program.
        mismatches += out != expected;
        ++expected;
    }
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    // With the producer finished, an empty ring shows that no element was delivered in excess.
    EXPECT_EQ(lockfreequeue_pop(q.get(), &out), LOCKFREEQUEUE_EMPTY);
}

} // namespace
