// The host's default colours by index: every entry the host documents,
// and the answer outside the table.
#include "support/boot.h"

#include "qor/live.h"

#include <gtest/gtest.h>

namespace qor::test {
namespace {

// Compares live_default_color_rgba() with a table of 0 to 255 components for indices 0 to 41, then
// tries indices outside it. The rows are written out by hand and not read from the code under
// test, so a changed default has to be changed here as well.
struct HostRow {
    qlong index;
    int red, green, blue;
};

// The documented table, kept here as the host states it.
constexpr HostRow kRows[] = {
    {0, 135, 135, 135},  {1, 165, 165, 165},  {2, 195, 195, 195},  {3, 0, 0, 0},
    {4, 0, 0, 0},        {5, 0, 0, 0},        {6, 255, 181, 50},   {7, 195, 195, 195},
    {8, 109, 215, 255},  {9, 109, 215, 255},  {10, 255, 88, 76},   {11, 200, 200, 200},
    {12, 0, 218, 72},    {13, 80, 80, 80},    {14, 255, 100, 0},   {15, 64, 52, 239},
    {16, 0, 218, 72},    {17, 165, 165, 165}, {18, 105, 105, 105}, {19, 195, 195, 195},
    {20, 109, 215, 255}, {21, 165, 165, 165}, {22, 199, 237, 255}, {23, 90, 90, 90},
    {24, 40, 40, 40},    {25, 90, 90, 90},    {26, 90, 90, 90},    {27, 90, 90, 90},
    {28, 80, 80, 80},    {29, 40, 40, 40},    {30, 40, 40, 40},    {31, 40, 40, 40},
    {32, 105, 105, 105}, {33, 105, 105, 105}, {34, 90, 90, 90},    {35, 0, 0, 0},
    {36, 165, 165, 165}, {37, 40, 40, 40},    {38, 80, 80, 80},    {39, 255, 181, 50},
    {40, 109, 215, 255}, {41, 140, 140, 140},
};

TEST(LiveDefaultColors, EveryIndexAnswersItsOpaqueDefault) {
    boot();
    for (const HostRow &row : kRows) {
        // No colour has a component of -1, so one the call failed to write shows up in the
        // comparisons.
        jrgba c = {-1, -1, -1, -1};
        EXPECT_EQ(live_default_color_rgba(&c, row.index), &c);
        EXPECT_DOUBLE_EQ(c.red, row.red / 255.0) << row.index;
        EXPECT_DOUBLE_EQ(c.green, row.green / 255.0) << row.index;
        EXPECT_DOUBLE_EQ(c.blue, row.blue / 255.0) << row.index;
        EXPECT_DOUBLE_EQ(c.alpha, 1.0) << row.index;
    }
}

TEST(LiveDefaultColors, OutsideTheTableTheColourIsClear) {
    boot();
    // The last row is 41, so -1 and 42 are the nearest indices on either side.
    for (qlong index : {qlong(-1), qlong(42), qlong(1000)}) {
        // Starting from 0.5 proves that the zeros are written and were not there before.
        jrgba c = {0.5, 0.5, 0.5, 0.5};
        live_default_color_rgba(&c, index);
        EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 0.0) << index;
    }
    EXPECT_EQ(live_default_color_rgba(nullptr, 0), nullptr);
}

} // namespace
} // namespace qor::test
