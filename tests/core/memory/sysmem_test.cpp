// Memory blocks, relocatable handles, the small-block heap and freeraw.
#include "core/classes/class_record.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::PostCapture;

// Takes exactly sysmem_handlesize bytes, so zeros inside or at the end count in comparisons. The
// handle is dereferenced and must not be null.
std::string contents(handle h) {
    return std::string(*h, static_cast<size_t>(sysmem_handlesize(h)));
}

// Makes a handle of exactly the string's length, with no terminator added; the caller frees it. An
// empty string gives a handle of size 0.
handle handle_of(const std::string &bytes) {
    handle h = sysmem_newhandle(static_cast<qlong>(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

bool aligned16(const void *p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

TEST(SysmemBlock, ZeroSizesAndNullAreHarmless) {
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(sysmem_newptr(-3), nullptr);
    EXPECT_EQ(getbytes(0), nullptr);
    EXPECT_EQ(sysmem_ptrsize(nullptr), 0);
    EXPECT_EQ(sysmem_freeptr(nullptr), 0);
}

TEST(SysmemBlock, ResizeKeepsThePrefixAndClearsTheGrowth) {
    auto *p = static_cast<char *>(sysmem_newptr(4));
    std::memcpy(p, "abcd", 4);
    // The resize takes p over, and only q may be used from here on. Bytes 4 to 7 are the growth,
    // which the eight-byte compare below expects to be zero.
    auto *q = static_cast<char *>(sysmem_resizeptrclear(p, 8));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(sysmem_ptrsize(q), 8);
    EXPECT_EQ(std::memcmp(q, "abcd\0\0\0\0", 8), 0);
    auto *r = static_cast<char *>(sysmem_resizeptr(q, 2));
    EXPECT_EQ(sysmem_ptrsize(r), 2);
    EXPECT_EQ(std::memcmp(r, "ab", 2), 0);
    // Resizing to 0 releases the block (the leak checker would see it otherwise).
    EXPECT_EQ(sysmem_resizeptr(r, 0), nullptr);

    void *fresh = sysmem_resizeptr(nullptr, 24);
    EXPECT_EQ(sysmem_ptrsize(fresh), 24);
    sysmem_freeptr(fresh);
}

TEST(SysmemBlock, FreeingWhatIsNotABlockIsReportedAndLeftAlone) {
    auto *block = static_cast<char *>(sysmem_newptrclear(64));
    void *foreign = std::malloc(64);
    std::memset(foreign, 0, 64);
    {
        PostCapture cap;
        // The first two addresses lie inside a live block, one 16 bytes in and so aligned like the
        // block itself, one at an odd offset; the third came from malloc. Each must be reported
        // once, which makes the count 3.
        sysmem_freeptr(block + 16);
        sysmem_freeptr(block + 3);
        sysmem_freeptr(foreign);
        EXPECT_EQ(cap.count("sysmem_freeptr: trying to free bad ptr"), 3u);
    }
    // Both are still intact and belong to their owners.
    block[63] = 1;
    sysmem_freeptr(block);
    std::free(foreign);
}

TEST(SysmemBlock, CopyHandlesOverlap) {
    char text[] = "abcdef";
    // The source comes first. Copying "abcd" two places up gives "ababcd"; a plain copy from the
    // front would reread bytes it had just written and give "ababab".
    sysmem_copyptr(text, text + 2, 4);
    EXPECT_STREQ(text, "ababcd");
    sysmem_copyptr(text + 2, text, 4);
    EXPECT_STREQ(text, "abcdcd");
}

TEST(SysmemHandle, AppendTextLeavesOneTerminatedText) {
    struct Case {
        std::string before, text, after;
    } cases[] = {
        {std::string("xy\0", 3), "abc", std::string("xyabc\0", 6)},
        {"xy", "abc", std::string("xyabc\0", 6)},
        {"", "abc", std::string("abc\0", 4)},
        {std::string("xy\0", 3), "", std::string("xy\0", 3)},
    };
    // A zero already at the end does not stay in the middle: "xy\0" and "abc" give the six bytes
    // "xyabc\0", the same as "xy" without one. The strings are built with explicit lengths because
    // a plain literal would stop at its first zero.
    for (const Case &c : cases) {
        handle h = handle_of(c.before);
        EXPECT_EQ(sysmem_appendtextptrtohand(c.text.c_str(), h), 0);
        EXPECT_EQ(contents(h), c.after) << "appending \"" << c.text << "\"";
        sysmem_freehandle(h);
    }
}

TEST(SysmemHandle, BytesGoBehindOrInFrontAndTheHandleEndsUnlocked) {
    handle h = handle_of("mid");
    EXPECT_EQ(sysmem_ptrandhand("END", h, 3), 0);
    // sysmem_lockhandle answers the state before the call, so 0 here means the append left the
    // handle unlocked.
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    EXPECT_EQ(sysmem_ptrbeforehand("go-", h, 3), 0);
    EXPECT_EQ(contents(h), "go-midEND");
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);
}

TEST(SysmemHandle, BadArgumentsAnswerMinusOne) {
    handle h = handle_of("ab");
    EXPECT_EQ(sysmem_ptrandhand(nullptr, h, 1), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", nullptr, 1), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", h, 0), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", h, -4), -1);
    EXPECT_EQ(sysmem_ptrbeforehand(nullptr, h, 1), -1);
    EXPECT_EQ(sysmem_ptrbeforehand("x", h, 0), -1);
    EXPECT_EQ(sysmem_appendtextptrtohand(nullptr, h), -1);
    EXPECT_EQ(sysmem_appendtextptrtohand("x", nullptr), -1);
    EXPECT_EQ(sysmem_nullterminatehandle(nullptr), -1);
    EXPECT_EQ(contents(h), "ab");
    EXPECT_EQ(sysmem_handlesize(nullptr), 0);
    sysmem_freehandle(nullptr);
    disposhandle(h);
}

TEST(SysmemHandle, NullTerminateAddsAZeroOnlyWhenMissing) {
    struct Case {
        std::string before, after;
    } cases[] = {
        {"", std::string("\0", 1)},
        {"ab", std::string("ab\0", 3)},
        {std::string("ab\0", 3), std::string("ab\0", 3)},
    };
    for (const Case &c : cases) {
        handle h = handle_of(c.before);
        EXPECT_EQ(sysmem_nullterminatehandle(h), 0);
        EXPECT_EQ(contents(h), c.after);
        sysmem_freehandle(h);
    }
}

TEST(SysmemHandle, ALockedHandleNeverMoves) {
    handle h = handle_of("0123456789");
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0);
    EXPECT_EQ(sysmem_lockhandle(h, 1), SYSMEM_HANDLE_LOCKED);
    char *data = *h;
    PostCapture cap;
    EXPECT_EQ(sysmem_resizehandle(h, 4), 0);
    EXPECT_EQ(sysmem_resizehandle(h, 10), 0); // back within the area it had
    EXPECT_EQ(*h, data);
    // Growing further would move it: refused, reported, and nothing changes.
    EXPECT_NE(sysmem_resizehandle(h, 1 << 20), 0);
    EXPECT_TRUE(
        cap.contains("sysmem_resizehandle: allocsize 10 is not equal to requested size 1048576"));
    EXPECT_EQ(growhandle(h, 1 << 20), -1);
    // The ten bytes don't end in zero, so a terminator would need an eleventh, which the locked
    // handle refuses to grow for.
    EXPECT_NE(sysmem_nullterminatehandle(h), 0);
    EXPECT_EQ(*h, data);
    EXPECT_EQ(contents(h), "0123456789");

    sysmem_hunlock(h);
    EXPECT_EQ(growhandle(h, 1 << 20), 0);
    EXPECT_EQ(std::string(*h, 10), "0123456789");
    sysmem_freehandle(h);
}

TEST(SysmemHandle, NewHandlesAndTheirSizes) {
    // Size 0 still gives a real handle, unlike sysmem_newptr(0), which answers null; it has to be
    // disposed of as well.
    handle empty = newhandle(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(sysmem_handlesize(empty), 0);
    disposhandle(empty);

    handle cleared = sysmem_newhandleclear(100);
    EXPECT_EQ(contents(cleared), std::string(100, '\0'));
    EXPECT_EQ(sysmem_lockhandle(cleared, 0), 0);
    sysmem_freehandle(cleared);

    PostCapture cap;
    EXPECT_EQ(sysmem_newhandle(-5), nullptr);
    EXPECT_TRUE(cap.contains("sysmem_newhandle: allocsize 0 is not equal to requested size -5"));
}

TEST(SmallHeap, SizesUpToTheLastClassComeFromTheHeapAndAreRecycled) {
    // 8,176 is 511 times 16, the largest size served from the small heap. 8,161 rounds up to the
    // same multiple, so the block just freed is handed out again; 8,177 rounds to 8,192 and goes
    // to the block allocator, where sysmem_ptrsize can tell its size.
    void *p = getbytes16(8176);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned16(p));
    std::memset(p, 0xab, 8176);
    freebytes16(p, 8176);
    EXPECT_EQ(getbytes16(8161), p); // same class: 8,176 after rounding
    freebytes16(p, 8161);

    void *large = getbytes16(8177);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(sysmem_ptrsize(large), 8192); // a block of the block allocator
    freebytes16(large, 8177);
}

TEST(SmallHeap, ZeroSizesDoNothing) {
    EXPECT_EQ(getbytes16(0), nullptr);
    EXPECT_EQ(getbytes16(-16), nullptr);
    void *p = getbytes16(32);
    freebytes16(p, 0); // not returned to the heap
    // Had the free with size 0 put p back, this request of the same class could have been given p
    // again, as the recycling test shows.
    void *q = getbytes16(32);
    EXPECT_NE(q, p);
    freebytes16(q, 32);
    freebytes16(p, 32);
    freebytes16(nullptr, 32);
}

TEST(SmallHeap, BlocksFromManyChunksNeverOverlap) {
    // Far more than one 32 KB chunk, with sizes from several classes.
    std::vector<std::pair<unsigned char *, qlong>> blocks;
    for (int i = 0; i < 3000; ++i) {
        // Sizes run from 1 to 700 and repeat only after 700 blocks, since 37 and 700 share no
        // factor.
        qlong size = 1 + (i * 37) % 700;
        auto *p = static_cast<unsigned char *>(getbytes16(size));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(aligned16(p));
        std::memset(p, i & 0xff, static_cast<size_t>(size));
        blocks.push_back({p, size});
    }
    // Checked only after all 3000 blocks exist, so a write into a neighbour would show; each block
    // is compared before it is freed, since the heap may reuse its bytes.
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto [p, size] = blocks[i];
        for (qlong k = 0; k < size; ++k)
            ASSERT_EQ(p[k], i & 0xff) << "block " << i << " was overwritten";
        freebytes16(p, size);
    }
}

TEST(SmallHeap, ThreadsShareTheHeapSafely) {
    auto work = [](int seed) {
        std::vector<std::pair<unsigned char *, qlong>> mine;
        for (int round = 0; round < 4000; ++round) {
            // Sizes run from 1 to 2000. Each thread fills its blocks with its own seed, 1 to 4, so
            // a block handed to two threads at once shows a foreign byte.
            qlong size = 1 + (round * 131 + seed * 17) % 2000;
            auto *p = static_cast<unsigned char *>(getbytes16(size));
            ASSERT_NE(p, nullptr);
            std::memset(p, seed, static_cast<size_t>(size));
            mine.push_back({p, size});
            if (round % 3 == 2) {
                for (auto [q, n] : mine) {
                    for (qlong k = 0; k < n; ++k)
                        ASSERT_EQ(q[k], seed);
                    freebytes16(q, n);
                }
                mine.clear();
            }
        }
        for (auto [q, n] : mine)
            freebytes16(q, n);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back(work, t);
    for (std::thread &t : threads)
        t.join();
}

TEST(SmallHeap, ReportsWhatWasGotAndFreed) {
    // The counters run on across tests, so they start from 0 here.
    utils_resetcount();
    void *small = getbytes16(20);   // 32 after rounding
    void *large = getbytes16(9000); // 9,008
    freebytes16(small, 20);
    PostCapture cap;
    utils_report();
    EXPECT_TRUE(cap.contains("s_util_heap_qor_mem: gb 0, fb 0", POST_KIND_POST));
    EXPECT_TRUE(cap.contains("s_util_heap_qor_16mem: gb 9040, fb 32", POST_KIND_POST));
    // The free is counted too, so it comes before the reset; cap.clear then drops the first
    // report's lines, so that only the new one can match.
    freebytes16(large, 9000);
    utils_resetcount();
    cap.clear();
    utils_report();
    EXPECT_TRUE(cap.contains("s_util_heap_qor_16mem: gb 0, fb 0"));
    EXPECT_EQ(g_qor_memislow, 0);
}

int g_destroyed;
// Adds the value found in the block, so one call before the release shows as 7 and a second call
// would show as 14.
void *record_destroy(void *x, ...) {
    g_destroyed += *static_cast<int *>(x);
    return nullptr;
}

TEST(Freeraw, CallsTheDestructorThenReleasesTheBlock) {
    qorclass with{};
    with.c_freefun = record_destroy;
    qorclass without{};
    struct Case {
        qorclass *c;
        int destroyed;
    } cases[] = {{&with, 7}, {&without, 0}, {nullptr, 0}};
    // Only the class with a c_freefun runs the destructor; with an empty class or none the block
    // is just released and the count stays 0.
    for (const Case &c : cases) {
        g_destroyed = 0;
        auto *x = static_cast<int *>(sysmem_newptrclear(sizeof(object)));
        *x = 7;
        freeraw(reinterpret_cast<object *>(x), c.c);
        EXPECT_EQ(g_destroyed, c.destroyed);
    }
    freeraw(nullptr, &with);
    EXPECT_EQ(g_destroyed, 0);
}

} // namespace
