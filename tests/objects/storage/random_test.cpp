/*
** tests/objects/storage/random_test.cpp
** "random" against a generator written here from its published
** description (the minimal standard generator behind a 32-entry shuffle):
** whole sequences for several seeds and ranges on both sides of the
** scaling limit, reseeding, the range inlet, and ranges below 2.
*/
#include "storage_fixture.h"

#include <cstdint>
#include <string>

namespace {

using namespace qor::test;
using namespace qor::test::storage;

// The shuffled minimal standard generator, seeded with a negative number.
class ReferenceGenerator {
public:
    explicit ReferenceGenerator(int32_t seed) : idum(-seed) {}

    int32_t next() {
        if (idum <= 0 || iy == 0) {
            idum = -idum < 1 ? 1 : -idum;
            for (int j = kTable + 7; j >= 0; j--) {
                step();
                if (j < kTable)
                    iv[j] = idum;
            }
            iy = iv[0];
        }
        step();
        const int j = iy / (1 + (kModulus - 1) / kTable);
        iy = iv[j];
        iv[j] = idum;
        return iy;
    }

private:
    static constexpr int32_t kModulus = 2147483647;
    static constexpr int kTable = 32;

    void step() {
        const int32_t k = idum / 127773;
        idum = 16807 * (idum - k * 127773) - 2836 * k;
        if (idum < 0)
            idum += kModulus;
    }

    int32_t idum;
    int32_t iy = 0;
    int32_t iv[kTable] = {};
};

// What the object sends for a draw r.
int64_t scaled(int64_t range, int64_t r) {
    return range > 32766 ? r % range : (range * (r % 32767)) >> 15;
}

Log reference(int64_t range, int32_t seed, int count) {
    ReferenceGenerator g(seed);
    Log out;
    for (int i = 0; i < count; i++)
        out.push_back("0: int " + std::to_string(scaled(range, g.next())));
    return out;
}

class RandomObject : public StorageFixture {
protected:
    Log draw(object *x, int count) {
        for (int i = 0; i < count; i++)
            send(x, "bang");
        return take();
    }
};

TEST_F(RandomObject, SequencesMatchTheGeneratorForEachSeedAndRange) {
    constexpr int kDraws = 300;
    for (int32_t seed : {1, 7, 123456})
        for (int64_t range : {10, 32766, 32767, 1000000}) {
            const std::string text =
                "random " + std::to_string(range) + " " + std::to_string(seed);
            SCOPED_TRACE(text);
            object *x = make(text.c_str());
            ASSERT_NE(x, nullptr);
            listen(x);
            const Log expected = reference(range, seed, kDraws);
            EXPECT_EQ(draw(x, kDraws), expected);
            // Reseeding starts the same sequence again.
            send(x, ("seed " + std::to_string(seed)).c_str());
            EXPECT_EQ(draw(x, kDraws), expected);
        }
}

TEST_F(RandomObject, TheRightInletSetsTheRangeForTheNextDraws) {
    object *x = make("random 1000 1");
    ASSERT_NE(x, nullptr);
    listen(x);
    ReferenceGenerator g(1);
    Log expected;
    for (int i = 0; i < 3; i++)
        expected.push_back("0: int " + std::to_string(scaled(1000, g.next())));
    for (int i = 0; i < 3; i++)
        expected.push_back("0: int " + std::to_string(scaled(50000, g.next())));
    Log seen = draw(x, 3);
    send(x, "50000", 1);
    Log more = draw(x, 3);
    seen.insert(seen.end(), more.begin(), more.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(RandomObject, RangesBelowTwoAlwaysGiveZero) {
    for (const char *text : {"random", "random 0 3", "random 1 3", "random -5 3"}) {
        object *x = make(text);
        ASSERT_NE(x, nullptr) << text;
        listen(x);
        EXPECT_EQ(draw(x, 20), Log(20, "0: int 0")) << text;
    }
    object *x = make("random 10 3");
    ASSERT_NE(x, nullptr);
    listen(x);
    send(x, "-1", 1);
    EXPECT_EQ(draw(x, 20), Log(20, "0: int 0"));
}

// Seed 0 (and no seed) take the time: nothing to compare with, but every
// number lies in the range.
TEST_F(RandomObject, ATimeSeedStillDrawsWithinTheRange) {
    object *x = make("random 6");
    ASSERT_NE(x, nullptr);
    listen(x);
    send(x, "seed 0");
    for (const std::string &line : draw(x, 200)) {
        const int64_t n = std::stoll(line.substr(std::string("0: int ").size()));
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 6);
    }
}

} // namespace
