#include "core/utilities/random.h"
#include "qor/utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kModulus = 2147483647;

int64_t power_mod(int64_t base, int n) {
    int64_t r = 1;
    for (int i = 0; i < n; ++i)
        r = r * base % kModulus;
    return r;
}

struct Generator {
    int32_t seed;
    int32_t table[32] = {};
    int32_t last = 0;
    explicit Generator(int32_t s) : seed(s) {}
    int32_t next() {
        ran1s(&seed, table, &last);
        return last;
    }
};

} // namespace

TEST(Random, StepMatchesTheMinimalStandardCheckValue) {
    // The published check: from seed 1, the 10,000th value is 1043618065.
    int32_t s = 1;
    for (int i = 0; i < 10000; ++i)
        s = qor::random_step(s);
    EXPECT_EQ(s, 1043618065);
    EXPECT_EQ(qor::random_step(127773), 16807 * 127773 % kModulus);
}

TEST(Random, FirstOutputsFromSeedOneFollowTheShuffle) {
    // Filling the table takes 40 steps: entry k holds 16807^(40-k), and the
    // last output starts as entry 0 = 16807^40 = 784558821. Call 1: j =
    // 784558821 / 2^26 = 11, so the output is 16807^29. Call 2: j =
    // 893351816 / 2^26 = 13, so the output is 16807^27.
    Generator g(1);
    EXPECT_EQ(g.next(), power_mod(16807, 29));
    EXPECT_EQ(g.next(), power_mod(16807, 27));
    const int32_t expected_rest[] = {1624379149, 1137522503, 1998097157, 823564440};
    for (int32_t want : expected_rest)
        EXPECT_EQ(g.next(), want);
    EXPECT_EQ(power_mod(16807, 29), 893351816);
}

TEST(Random, SeedsAreTakenByMagnitudeAndDegenerateSeedsStartFromOne) {
    struct Case {
        int32_t seed;
        int32_t same_as;
    } cases[] = {
        {0, 1},
        {-7, 7},
        {INT32_MAX, 1}, // the modulus itself would step to 0
        {INT32_MIN, 1}, // 2^31 mod (2^31 - 1)
    };
    for (const Case &c : cases) {
        Generator a(c.seed), b(c.same_as);
        for (int i = 0; i < 50; ++i) {
            int32_t v = a.next();
            ASSERT_EQ(v, b.next()) << "seed " << c.seed << " output " << i;
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 2147483646);
        }
    }
}

TEST(Random, GarbageCallerStateNeverIndexesOutsideTheTable) {
    Generator g(5);
    g.last = -123456;
    for (int32_t &t : g.table)
        t = -1;
    Generator fresh(5);
    EXPECT_EQ(g.next(), fresh.next());
}

TEST(Random, SharedGeneratorRepeatsAfterReseedingAndMatchesCallerState) {
    rand_setseed(42);
    std::vector<qlong> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(rerand());
    rand_setseed(42);
    Generator g(42);
    for (int i = 0; i < 20; ++i) {
        qlong v = rerand();
        EXPECT_EQ(v, first[i]);
        EXPECT_EQ(v, g.next());
    }
    // Only the low 32 bits of the seed count.
    rand_setseed((qlong(1) << 32) | 42);
    EXPECT_EQ(rerand(), first[0]);
}

TEST(Random, SeedZeroUsesTheClockAndStillGivesNumbersInRange) {
    rand_setseed(0);
    for (int i = 0; i < 100; ++i) {
        qlong v = rerand();
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 2147483646);
    }
}

TEST(Random, Ran1SharesTheTableButUsesTheCallersSeed) {
    rand_setseed(9);
    qlong shared = rerand();
    rand_setseed(9);
    // The shared table is marked unfilled again, so the caller's seed word
    // fills it exactly as the shared seed did.
    int32_t seed = 9;
    EXPECT_EQ(ran1(&seed), shared);
    EXPECT_NE(seed, 9);
    EXPECT_EQ(ran1(nullptr), 0);
}
