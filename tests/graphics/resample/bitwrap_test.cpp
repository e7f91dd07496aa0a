// The resampler: kernel tables, exact bytes for small images under the
// triangle and Mitchell filters, sources smaller than a filter's reach,
// another filter tabulated on demand, and the records it refuses. A table
// is tabulated at its first use, once, whichever thread asks first.
#include "graphics/graphics_entries.h"
#include "graphics/resample/bitwrap.h"

#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Owns the pixels of a small image, four bytes each, and hands out records that point into them.
// The tests fill a source, wrap source and destination in records, run bitwrap_interp with a
// filter and compare the destination's bytes; a return of 0 means done and -1 refused. A record
// borrows the bytes, so its Buffer must outlive it. The kernel tables behind the filters are
// shared by the whole process.
struct Buffer {
    int width, height;
    std::vector<unsigned char> bytes;
    Buffer(int w, int h, unsigned char fill = 0)
        : width(w), height(h), bytes(size_t(w * h * 4), fill) {}
    // Planes and bits only label the record; the storage and the row stride stay at four bytes a
    // pixel. That lets the refusal test describe a good buffer wrongly.
    t_bitwrap record(int planes = 4, int bits = 8) {
        return t_bitwrap{bytes.data(), width, height, width * 4, planes, bits, 0, nullptr};
    }
    unsigned char &at(int x, int y, int c) { return bytes[size_t((y * width + x) * 4 + c)]; }
};

class Bitwrap : public testing::Test {
protected:
    // Runs before each test with no matching quit, so the tests count on a repeated init being
    // harmless.
    void SetUp() override { bitwrap_init(); }
};

TEST_F(Bitwrap, KernelTablesCoverEachSupport) {
    // The sizes are 16384 steps per unit of support plus one for the end point: support 0.5 gives
    // 8193, 1 gives 16385, 1.5 gives 24577, 2 gives 32769 and 3 gives 49153.
    const struct {
        t_bitwrap_filter f;
        size_t entries;
    } cases[] = {{bitwrap_box_filter, 8193},      {bitwrap_triangle_filter, 16385},
                 {bitwrap_filter_filter, 16385},  {bitwrap_bell_filter, 24577},
                 {bitwrap_bspline_filter, 32769}, {bitwrap_mitchell_filter, 32769},
                 {bitwrap_lanczos3_filter, 49153}};
    for (const auto &c : cases) {
        const qor::KernelTable *t = qor::kernel_table_of(c.f);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->weights.size(), c.entries);
        EXPECT_DOUBLE_EQ(t->weights[0], c.f(0));
    }
    EXPECT_EQ(bitwrap_filter_default(nullptr, nullptr), bitwrap_mitchell_filter);
    // The centre weight and two neighbours add up to one: 8/9 + 2/18.
    EXPECT_NEAR(bitwrap_mitchell_filter(0), 8.0 / 9.0, 1e-12);
    EXPECT_NEAR(bitwrap_mitchell_filter(1), 1.0 / 18.0, 1e-12);
    EXPECT_DOUBLE_EQ(bitwrap_lanczos3_filter(0), 1.0);
    // The box is open on the left and closed on the right, so a sample exactly between two pixels
    // is counted once, not twice.
    EXPECT_DOUBLE_EQ(bitwrap_box_filter(-0.5), 0.0);
    EXPECT_DOUBLE_EQ(bitwrap_box_filter(0.5), 1.0);
    EXPECT_DOUBLE_EQ(bitwrap_bell_filter(1.0), 0.125);
    EXPECT_DOUBLE_EQ(bitwrap_bspline_filter(1.0), 1.0 / 6.0);
}

TEST_F(Bitwrap, SameSizeTriangleExactMitchellBlurs) {
    Buffer src(4, 1);
    const unsigned char row[] = {0, 180, 0, 90};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c)
            src.at(x, 0, c) = row[x];
    Buffer same(4, 1), blurred(4, 1);
    t_bitwrap s = src.record(), d = same.record(), b = blurred.record();
    // The triangle weighs 1 at distance 0 and 0 at distance 1, so at equal size each pixel is
    // copied unchanged.
    ASSERT_EQ(bitwrap_interp(&s, &d, bitwrap_triangle_filter, 0), 0);
    EXPECT_EQ(same.bytes, src.bytes);
    // Traced: (180 + 180) / 18 = 20, then 160 + 0, then (180 + 90) / 18 = 15, then 80 + (0 + 90) /
    // 18 = 85. The left edge reads pixel 1 again for its missing neighbour, while the right edge
    // reads itself.
    ASSERT_EQ(bitwrap_interp(&s, &b, bitwrap_mitchell_filter, 0), 0);
    // 8/9 of itself and 1/18 of each neighbour, reflected at the edges.
    const unsigned char expected[] = {20, 160, 15, 85};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(blurred.at(x, 0, 2), expected[x]) << x;
}

TEST_F(Bitwrap, DoublingWithTriangleCopiesAndAverages) {
    Buffer src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                src.at(x, y, c) = (unsigned char)(x * 40 + y * 10 + c * 2);
    // Seven, not eight: the end pixels line up, so the step is 3 / 6 = 0.5. Even positions fall on
    // source pixels and odd ones midway between two.
    Buffer dst(7, 7);
    t_bitwrap s = src.record(), d = dst.record();
    ASSERT_EQ(bitwrap_interp(&s, &d, bitwrap_triangle_filter, 0), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const double sx = x / 2.0, sy = y / 2.0;
            // Half steps add 20 and 5, so each expected value is whole, and the largest, 156, fits
            // a byte.
            const int want = int(sx * 40 + sy * 10 + 2 * 3 + 0.5);
            EXPECT_EQ(dst.at(x, y, 3), want) << x << "," << y;
        }
}

TEST_F(Bitwrap, SourcesSmallerThanTheFilterStayInside) {
    // Under ASan a read outside these buffers fails the test.
    for (int w : {1, 2, 3}) {
        Buffer src(w, w, 77);
        for (int out : {1, 2, 5, 9}) {
            Buffer dst(out, out);
            t_bitwrap s = src.record(), d = dst.record();
            for (t_bitwrap_filter f :
                 {bitwrap_mitchell_filter, bitwrap_lanczos3_filter, bitwrap_triangle_filter}) {
                ASSERT_EQ(bitwrap_interp(&s, &d, f, 0), 0);
                // Only these pairs are held to the exact value; the others are checked for the
                // return code and for staying in bounds.
                if (w == 1 || f == bitwrap_triangle_filter) {
                    for (unsigned char v : dst.bytes)
                        ASSERT_EQ(v, 77) << w << " -> " << out;
                }
            }
        }
    }
}

TEST_F(Bitwrap, ThreadsFirstAskingForATableShareOneWholeTable) {
    // Fresh tables, none tabulated yet.
    bitwrap_quit();
    // An earlier test in the same process may already have tabulated this filter, and then the
    // threads would merely find the table instead of racing to make it.
    bitwrap_init();
    // Sized up front, so each thread writes its own slot without a lock; the slots are read only
    // after the joins.
    std::vector<const qor::KernelTable *> seen(8);
    {
        std::vector<std::thread> askers;
        for (size_t i = 0; i < seen.size(); ++i)
            askers.emplace_back(
                [&seen, i] { seen[i] = qor::kernel_table_of(bitwrap_lanczos3_filter); });
        for (std::thread &t : askers)
            t.join();
    }
    for (const qor::KernelTable *t : seen) {
        ASSERT_EQ(t, seen[0]);
        ASSERT_NE(t, nullptr);
    }
    ASSERT_EQ(seen[0]->weights.size(), 49153u);
    // Entry 16384 is distance 1 and the last entry is distance 3, so the table is checked in the
    // middle and at its end.
    EXPECT_DOUBLE_EQ(seen[0]->weights[16384], bitwrap_lanczos3_filter(1.0));
    EXPECT_DOUBLE_EQ(seen[0]->weights.back(), bitwrap_lanczos3_filter(3.0));
}

// Three pixels wide and a third high, so its weights add up to one.
double wide_box(double x) { return (x > -1.5 && x <= 1.5) ? 1.0 / 3.0 : 0.0; }

TEST_F(Bitwrap, AnotherFilterGetsATableAtItsSupport) {
    Buffer src(3, 1, 90), dst(3, 1);
    t_bitwrap s = src.record(), d = dst.record();
    // With no support given, a filter of the caller's own is refused, while the built-in ones
    // above work with 0.
    EXPECT_EQ(bitwrap_interp(&s, &d, wide_box, 0), -1);
    ASSERT_EQ(bitwrap_interp(&s, &d, wide_box, 1.5), 0);
    // The middle pixel has all three taps inside the source: 3 * 90 / 3 = 90.
    EXPECT_EQ(dst.at(1, 0, 0), 90);
}

TEST_F(Bitwrap, RefusesAndWritesNothing) {
    Buffer src(4, 4, 200), dst(4, 4, 1);
    // Each case spoils one thing: source planes, destination bits, destination planes, then the
    // filter.
    const struct {
        int src_planes, src_bits, dst_planes, dst_bits;
        t_bitwrap_filter f;
    } cases[] = {{3, 8, 4, 8, bitwrap_triangle_filter},
                 {4, 8, 4, 16, bitwrap_triangle_filter},
                 {4, 8, 3, 8, bitwrap_triangle_filter},
                 {4, 8, 4, 8, nullptr}};
    for (const auto &c : cases) {
        t_bitwrap s = src.record(c.src_planes, c.src_bits),
                  d = dst.record(c.dst_planes, c.dst_bits);
        // The support is given as 1, so a missing support cannot be the reason for refusal. The
        // destination starts filled with 1 and the source with 200, so a stray write would show.
        EXPECT_EQ(bitwrap_interp(&s, &d, c.f, 1), -1);
        for (unsigned char v : dst.bytes)
            ASSERT_EQ(v, 1);
    }
    EXPECT_EQ(bitwrap_interp(nullptr, nullptr, bitwrap_box_filter, 1), -1);
    // Has to exist before the call below, whose posted message it is there to catch.
    qor::test::PostCapture posts;
    EXPECT_EQ(bitwrap_wrap_gworld(nullptr, nullptr), -1);
    EXPECT_TRUE(posts.contains("bitwrap_wrap_gworld: not yet supported on x64"));
}

} // namespace
