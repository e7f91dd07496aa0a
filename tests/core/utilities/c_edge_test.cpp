#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

// A replaceable allocator for this test binary that fails on demand. Off
// unless a test turns it on, and then only on the test's own thread, so
// that no other thread of the binary is disturbed.
namespace {
thread_local bool t_fail_new = false;

void *allocate(std::size_t n) {
    if (t_fail_new)
        return nullptr;
    return std::malloc(n ? n : 1);
}

struct FailingNew {
    FailingNew() { t_fail_new = true; }
    ~FailingNew() { t_fail_new = false; }
};
} // namespace

void *operator new(std::size_t n) {
    if (void *p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

using qor::edge;
using qor::test::PostCapture;

struct EdgeCase {
    const char *name;
    void (*thrower)(); // null: the body returns
    qerr expected;
    const char *reported; // what the bug line says; null: no line
};

TEST(CEdge, EachKindOfFailureBecomesTheFailureResult) {
    const EdgeCase cases[] = {
        {"returns", nullptr, 7, nullptr},
        {"bad_alloc", [] { throw std::bad_alloc(); }, QERR_OUTOFMEM, nullptr},
        {"runtime_error", [] { throw std::runtime_error("broken invariant"); }, QERR_OUTOFMEM,
         "broken invariant"},
        {"not a std exception", [] { throw 42; }, QERR_OUTOFMEM, "unknown exception"},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        PostCapture posts;
        const qerr r = edge(QERR_OUTOFMEM, [&]() -> qerr {
            if (c.thrower)
                c.thrower();
            return 7;
        });
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(posts.count("unexpected failure inside the library", POST_KIND_BUG),
                  c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_TRUE(posts.contains(c.reported, POST_KIND_BUG));
        }
        // The form without a result tells only whether the body finished.
        EXPECT_EQ(edge([&] {
                      if (c.thrower)
                          c.thrower();
                  }),
                  c.thrower == nullptr);
    }
    // A pointer result falls back to null.
    int value = 0;
    EXPECT_EQ(edge(nullptr, [&]() -> int * { throw std::bad_alloc(); }), nullptr);
    EXPECT_EQ(edge(nullptr, [&] { return &value; }), &value);
}

TEST(CEdge, ExportedEntriesAnswerTheirFailureResultWhenAllocationFails) {
    // Text of atoms: built in a growing string, so a failed allocation
    // must come back as the documented error with nothing handed out.
    const atom atoms[] = {qor::test::L(1), qor::test::F(2.5), qor::test::L(3)};
    qlong size = 0;
    char *text = nullptr;
    {
        FailingNew failing;
        EXPECT_EQ(atom_gettext(3, atoms, &size, &text, 0), QERR_GENERIC);
    }
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(atom_gettext(3, atoms, &size, &text, 0), QERR_NONE); // and it recovers
    EXPECT_STREQ(text, "1 2.5 3");
    sysmem_freeptr(text);

    // A full path name: resolved into a string; out of memory it resolves
    // to nothing, the entry's documented failure, and the buffer is empty.
    const std::string name(200, 'n');
    char full[PATH_CHARS_MAX] = "untouched";
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname("/tmp", &folder, nullptr), QERR_NONE);
    // The file is one still to be made, so its name is a potential one.
    {
        FailingNew failing;
        EXPECT_EQ(path_topotentialname(folder, name.c_str(), full, 0), QERR_GENERIC);
    }
    EXPECT_STREQ(full, "");
    ASSERT_EQ(path_topotentialname(folder, name.c_str(), full, 0), QERR_NONE);
    EXPECT_NE(std::string(full).find(name), std::string::npos);
}

} // namespace
