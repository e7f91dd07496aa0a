// Allocations made to fail on purpose: each allocator gives exactly what
// it gives when memory runs out, for exactly the allocations asked for,
// and nothing else changes.
#include "core/memory/alloc_failure.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qor::test::PostCapture;

// One try of one allocator: true when it got memory; whatever it got is
// released again. A try may first make what it resizes: `before` counts
// those allocations.
struct Allocator {
    const char *name;
    bool (*allocate)();
    qlong before = 0;
};

bool block_made(void *p) {
    sysmem_freeptr(p);
    return p != nullptr;
}

bool handle_made(handle h) {
    sysmem_freehandle(h);
    return h != nullptr;
}

const Allocator kAllocators[] = {
    {"newptr", [] { return block_made(sysmem_newptr(24)); }},
    {"newptrclear", [] { return block_made(sysmem_newptrclear(24)); }},
    {"resizeptr", [] { return block_made(sysmem_resizeptr(sysmem_newptr(1), 64)); }, 1},
    {"getbytes", [] { return block_made(getbytes(24)); }},
    {"getbytes16",
     [] {
         void *p = getbytes16(16);
         freebytes16(p, 16);
         return p != nullptr;
     }},
    {"newhandle", [] { return handle_made(sysmem_newhandle(24)); }},
    {"newhandleclear", [] { return handle_made(sysmem_newhandleclear(24)); }},
    {"resizehandle",
     [] {
         handle h = sysmem_newhandle(1);
         (*h)[0] = 'k';
         const bool grown = sysmem_resizehandle(h, 4096) == 0;
         // Failed or not, the handle keeps its bytes and its size agrees.
         const bool kept = (*h)[0] == 'k' && sysmem_handlesize(h) == (grown ? 4096 : 1);
         sysmem_freehandle(h);
         return grown && kept;
     },
     1},
};

class AllocFailure : public ::testing::TestWithParam<Allocator> {
protected:
    void TearDown() override { qor::alloc_fail_next(0); }
    // The allocation under test of the nth try from now fails.
    void fail_try(qlong nth) {
        const qlong before = GetParam().before;
        qor::alloc_fail_next(1, (nth - 1) * (1 + before) + before);
    }
};

TEST_P(AllocFailure, ExactlyTheAskedAllocationFailsAndTheRestSucceed) {
    const Allocator &a = GetParam();
    PostCapture cap;
    EXPECT_TRUE(a.allocate()) << "nothing asked for yet";

    fail_try(3);
    EXPECT_TRUE(a.allocate());
    EXPECT_TRUE(a.allocate());
    EXPECT_FALSE(a.allocate());
    EXPECT_EQ(qor::alloc_failures_left(), 0);
    EXPECT_TRUE(a.allocate()) << "taken: allocations succeed again";

    fail_try(2);
    fail_try(1); // a new request replaces what is left of the last one
    EXPECT_FALSE(a.allocate());
    EXPECT_TRUE(a.allocate());

    fail_try(1);
    qor::alloc_fail_next(0);
    EXPECT_TRUE(a.allocate()) << "a request can be withdrawn";
}

INSTANTIATE_TEST_SUITE_P(Allocators, AllocFailure, ::testing::ValuesIn(kAllocators),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(AllocFailureCount, SeveralInARowFailThenAllocationsSucceed) {
    qor::alloc_fail_next(3);
    EXPECT_EQ(sysmem_newptr(8), nullptr);
    EXPECT_EQ(sysmem_newhandle(8), nullptr);
    EXPECT_EQ(getbytes16(8), nullptr);
    void *p = sysmem_newptr(8);
    EXPECT_NE(p, nullptr);
    sysmem_freeptr(p);
}

TEST(AllocFailureHandles, ShrinkingAndFreeingNeverFailAndDoNotUseUpARequest) {
    handle h = sysmem_newhandle(64);
    std::memset(*h, 'x', 64);
    qor::alloc_fail_next(1);
    EXPECT_EQ(sysmem_resizehandle(h, 8), 0);
    EXPECT_EQ(sysmem_handlesize(h), 8);
    sysmem_freehandle(h);
    EXPECT_EQ(qor::alloc_failures_left(), 1);
    EXPECT_EQ(sysmem_newptr(8), nullptr);
    EXPECT_EQ(qor::alloc_failures_left(), 0);
}

TEST(AllocFailureHandles, AFailedResizeIsReportedAsARealOneIs) {
    handle h = sysmem_newhandle(4);
    PostCapture cap;
    qor::alloc_fail_next(1);
    EXPECT_NE(sysmem_resizehandle(h, 1 << 20), 0);
    EXPECT_TRUE(cap.contains("sysmem_resizehandle: allocsize 4 is not equal to requested size"));
    EXPECT_EQ(sysmem_ptrandhand("abc", h, 3), 0) << "only one failure was asked for";
    EXPECT_EQ(sysmem_handlesize(h), 7);
    sysmem_freehandle(h);
}

} // namespace
