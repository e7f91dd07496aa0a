// Arenas behind sysmem blocks: while one is open, small blocks are carved
// from it side by side; each is still an ordinary block that any thread
// frees on its own, and its chunk goes when the last of its blocks and the
// owner are gone (the leak checker of the sanitizer build sees any chunk
// left behind).
#include "core/memory/alloc_failure.h"
#include "core/memory/sysmem_arena.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_ASAN 1
#endif
#ifdef ARENA_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using qor::ArenaScope;
using qor::SysmemArena;
using qor::test::PostCapture;

bool aligned16(const void *p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// Whether p lies among the bytes of the blocks in `near` (give or take a
// chunk): the arena's blocks are carved close together.
bool close_to(const void *p, const void *q, size_t span) {
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(q);
    return (a > b ? a - b : b - a) < span;
}

TEST(SysmemArena, SmallBlocksComeFromTheOpenArenaAndLargeOnesDoNot) {
    SysmemArena arena{};
    std::vector<char *> small;
    void *large = nullptr;
    {
        ArenaScope open(&arena);
        EXPECT_EQ(qor::arena_current(), &arena);
        for (qlong size : {1, 15, 16, 40, 64, 100, 240})
            small.push_back(static_cast<char *>(sysmem_newptr(size)));
        large = sysmem_newptrclear(4096);
    }
    EXPECT_EQ(qor::arena_current(), nullptr);
    ASSERT_NE(arena.current, nullptr);
    const qlong sizes[] = {1, 15, 16, 40, 64, 100, 240};
    for (size_t i = 0; i < small.size(); i++) {
        ASSERT_NE(small[i], nullptr);
        EXPECT_TRUE(aligned16(small[i])) << i;
        EXPECT_EQ(sysmem_ptrsize(small[i]), sizes[i]);
        std::memset(small[i], 0x5A, static_cast<size_t>(sizes[i]));
        // Each follows the one before, within one chunk.
        if (i) {
            EXPECT_TRUE(close_to(small[i], small[i - 1], 512)) << i;
        }
    }
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(static_cast<char *>(large)[4095], 0);
    // Freed in any order, before and after the owner lets go.
    for (size_t i = 0; i < small.size(); i += 2)
        sysmem_freeptr(small[i]);
    qor::arena_release(&arena);
    EXPECT_EQ(arena.current, nullptr);
    for (size_t i = 1; i < small.size(); i += 2)
        sysmem_freeptr(small[i]);
    sysmem_freeptr(large);
}

TEST(SysmemArena, ScopesNestAndANullOneSuspends) {
    SysmemArena outer{}, inner{};
    {
        ArenaScope a(&outer);
        {
            ArenaScope b(&inner);
            EXPECT_EQ(qor::arena_current(), &inner);
            {
                ArenaScope none(nullptr);
                EXPECT_EQ(qor::arena_current(), nullptr);
                void *plain = sysmem_newptr(32);
                EXPECT_EQ(inner.current, nullptr); // nothing carved meanwhile
                sysmem_freeptr(plain);
            }
            EXPECT_EQ(qor::arena_current(), &inner);
        }
        EXPECT_EQ(qor::arena_current(), &outer);
    }
    EXPECT_EQ(qor::arena_current(), nullptr);
    qor::arena_release(&outer);
    qor::arena_release(&inner);
}

// Many chunks' worth, freed on other threads while the owner still carves:
// every chunk goes exactly once (a second free of a chunk would be caught
// by the sanitizer build, a chunk never freed by its leak checker).
TEST(SysmemArena, BlocksFreedOnOtherThreadsReleaseTheirChunks) {
    SysmemArena arena{};
    constexpr int kRounds = 8, kPerRound = 2000;
    for (int round = 0; round < kRounds; round++) {
        std::vector<void *> made;
        {
            ArenaScope open(&arena);
            for (int i = 0; i < kPerRound; i++) {
                void *p = sysmem_newptr(8 + (i % 13) * 16);
                ASSERT_NE(p, nullptr);
                *static_cast<int *>(p) = i;
                made.push_back(p);
            }
        }
        std::thread a([&] {
            for (size_t i = 0; i < made.size(); i += 2)
                sysmem_freeptr(made[i]);
        });
        std::thread b([&] {
            for (size_t i = 1; i < made.size(); i += 2)
                sysmem_freeptr(made[i]);
        });
        a.join();
        b.join();
    }
    qor::arena_release(&arena);
}

TEST(SysmemArena, ASecondFreeIsRefusedAndAResizeLeavesTheArena) {
    SysmemArena arena{};
    char *p = nullptr;
    {
        ArenaScope open(&arena);
        p = static_cast<char *>(sysmem_newptr(24));
        std::memcpy(p, "arena", 6);
    }
    // Grown beyond the arena's reach once it is closed: the bytes move.
    auto *q = static_cast<char *>(sysmem_resizeptrclear(p, 2000));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "arena");
    EXPECT_EQ(q[1999], 0);
    sysmem_freeptr(q);

    void *r = nullptr;
    {
        ArenaScope open(&arena);
        r = sysmem_newptr(24);
    }
    sysmem_freeptr(r);
    {
        PostCapture cap;
        sysmem_freeptr(r);
        EXPECT_EQ(cap.count("sysmem_freeptr: trying to free bad ptr"), 1u);
    }
    qor::arena_release(&arena);
}

TEST(SysmemArena, AFailedAllocationInAnArenaIsReportedAndChangesNothing) {
    SysmemArena arena{};
    ArenaScope open(&arena);
    void *first = sysmem_newptr(32);
    qor::alloc_fail_next(1);
    {
        PostCapture cap;
        EXPECT_EQ(sysmem_newptr(32), nullptr);
        EXPECT_EQ(cap.count("sysmem_newptr: unable to allocate block of size 32"), 1u);
    }
    void *second = sysmem_newptrclear(32);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(close_to(first, second, 128));
    sysmem_freeptr(first);
    sysmem_freeptr(second);
    qor::arena_release(&arena);
}

#ifdef ARENA_TEST_ASAN
// In the sanitizer build a freed block stays poisoned (blocks are never
// carved twice), and a guard follows each block, so a use after free or a
// write past the end is caught as with the system heap.
TEST(SysmemArena, FreedBlocksAndTheGapsBetweenBlocksArePoisoned) {
    SysmemArena arena{};
    char *a = nullptr, *b = nullptr;
    {
        ArenaScope open(&arena);
        a = static_cast<char *>(sysmem_newptr(32));
        b = static_cast<char *>(sysmem_newptr(32));
    }
    EXPECT_FALSE(__asan_address_is_poisoned(a + 31));
    EXPECT_TRUE(__asan_address_is_poisoned(a + 32));
    sysmem_freeptr(a);
    EXPECT_TRUE(__asan_address_is_poisoned(a));
    EXPECT_TRUE(__asan_address_is_poisoned(a + 31));
    EXPECT_FALSE(__asan_address_is_poisoned(b));
    sysmem_freeptr(b);
    qor::arena_release(&arena);
}
#endif

} // namespace
