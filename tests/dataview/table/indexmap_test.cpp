// The index map: growth, insertion and deletion keeping every index equal
// to its position, the one-pass multiple delete, and the stable merge.
#include "dataview/table/indexmap.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Small integers cast to pointers serve as the data, which works because the map stores and
// compares the pointers without following them. The Map fixture gives a test a fresh map, fill
// appends values in order, and contents reads them back. While reading, contents also looks up the
// index of each value, so comparing contents checks both directions of the map at once. The values
// in a map must be distinct for that to hold.
void *d(intptr_t n) { return reinterpret_cast<void *>(n); }

std::vector<intptr_t> contents(indexmap *m) {
    std::vector<intptr_t> out;
    for (qlong i = 0; i < indexmap_getsize(m); ++i) {
        // Starts at -1, which is no position, so a lookup that writes nothing fails the
        // comparison.
        qlong index = -1;
        void *data = indexmap_datafromindex(m, i);
        EXPECT_EQ(indexmap_indexfromdata(m, data, &index), QERR_NONE);
        EXPECT_EQ(index, i);
        out.push_back(reinterpret_cast<intptr_t>(data));
    }
    return out;
}

struct Map : testing::Test {
    void SetUp() override {
        m = indexmap_new();
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override { object_free(m); }
    void fill(std::initializer_list<intptr_t> values) {
        for (intptr_t v : values)
            indexmap_append(m, d(v));
    }
    indexmap *m = nullptr;
};

TEST_F(Map, GrowsByAHundredKeepingIndexes) {
    EXPECT_EQ(qor::indexmap_capacity(m), 100);
    // The first 100 values fill the initial capacity, and the 101st makes the map grow.
    for (intptr_t i = 1; i <= 101; ++i)
        indexmap_append(m, d(i));
    EXPECT_EQ(qor::indexmap_capacity(m), 200);
    EXPECT_EQ(contents(m).size(), 101u);
    EXPECT_EQ(indexmap_datafromindex(m, -1), nullptr);
    EXPECT_EQ(indexmap_datafromindex(m, 101), nullptr);
    indexmap_clear(m);
    EXPECT_EQ(indexmap_getsize(m), 0);
    fill({7});
    EXPECT_EQ(contents(m), (std::vector<intptr_t>{7}));
}

TEST_F(Map, InsertAndDelete) {
    fill({1, 2});
    indexmap_insert(m, 0, d(9));
    EXPECT_EQ(contents(m), (std::vector<intptr_t>{9, 1, 2}));
    qlong index = -1;
    EXPECT_EQ(indexmap_indexfromdata(m, d(2), &index), QERR_NONE);
    EXPECT_EQ(index, 2);
    indexmap_insert(m, 99, d(5)); // past the end: appended
    // The result is a status and not a position: -1 for an absent value, 0 for a deleted one, even
    // though 1 stood at index 1.
    EXPECT_EQ(indexmap_delete(m, d(42)), -1);
    EXPECT_EQ(indexmap_delete(m, d(1)), 0);
    EXPECT_EQ(contents(m), (std::vector<intptr_t>{9, 2, 5}));
    // A failed lookup must leave the caller's index alone, so 77 has to survive.
    index = 77;
    EXPECT_NE(indexmap_indexfromdata(m, d(1), &index), QERR_NONE);
    EXPECT_EQ(index, 77);
}

TEST_F(Map, MultipleDeleteInOnePass) {
    fill({1, 2, 3, 4, 5});
    // 42 is not in the map and is passed over without failing the call. The rest close up: 3 moves
    // from index 2 to 1 and 5 from 4 to 2.
    void *gone[] = {d(2), d(4), d(42)};
    EXPECT_EQ(indexmap_delete_multi(m, 3, gone), 0);
    EXPECT_EQ(contents(m), (std::vector<intptr_t>{1, 3, 5}));
}

// Rows 10..19 and 20..29 compare equal within their tens.
qlong tens_first_nonzero(void *a, void *b) {
    // Nonzero keeps a before b. For 21 and 22 this asks 2 <= 2, so equal tens stay in their order.
    return reinterpret_cast<intptr_t>(a) / 10 <= reinterpret_cast<intptr_t>(b) / 10;
}
qlong tens_strict(void *a, void *b) {
    return reinterpret_cast<intptr_t>(a) / 10 < reinterpret_cast<intptr_t>(b) / 10;
}

TEST_F(Map, SortKeepsTheEarlierWhenTheComparisonSaysSo) {
    fill({21, 11, 22, 12, 23, 13, 24});
    indexmap_sort(m, tens_first_nonzero);
    EXPECT_EQ(contents(m), (std::vector<intptr_t>{11, 12, 13, 21, 22, 23, 24}));
    indexmap_clear(m);
    fill({21, 11, 22, 12});
    indexmap_sort(m, tens_strict); // equal rows answered zero: the later comes first
    EXPECT_EQ(contents(m), (std::vector<intptr_t>{12, 11, 22, 21}));
}

} // namespace
