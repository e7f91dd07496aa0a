/*
** tests/patcher/lines/boxcolor_palette_test.cpp
** The colour-number functions: the box-colour palette counted from 1 and
** the older 48-colour table of 16-bit channels, at and past their ends.
*/
#include "support/post_capture.h"
#include "qor/colors.h"
#include "qor/patchline.h"
#include "qor/post.h"

#include <gtest/gtest.h>

namespace {

// Checks number-to-colour lookups against tables of expected channels, at valid numbers and beyond
// both ends. The two jrgba setters are tested the same way: each row starts from a zeroed colour,
// the setter fills it and expect_colour compares it, so a setter that wrote nothing would fail.
// palette_getcolor is checked on raw 16-bit channels instead, where a refused index must leave the
// caller's colour alone and post an error.
struct Expected {
    qlong number;
    double red, green, blue;
};

void expect_colour(const jrgba &c, const Expected &e) {
    EXPECT_DOUBLE_EQ(c.red, e.red) << e.number;
    EXPECT_DOUBLE_EQ(c.green, e.green) << e.number;
    EXPECT_DOUBLE_EQ(c.blue, e.blue) << e.number;
    // Alpha starts at 0 in the callers, so 1.0 here shows that the setter wrote it.
    EXPECT_EQ(c.alpha, 1.0) << e.number;
}

TEST(ColourNumbers, BoxColourNumbersOutsideOneToSixteenGiveWhite) {
    static const Expected rows[] = {
        {0, 1, 1, 1},
        {17, 1, 1, 1},
        {-5, 1, 1, 1},
        {1, 1, 1, 1},
        {16, 255 / 255.0, 138 / 255.0, 215 / 255.0},
        {2, 204 / 255.0, 156 / 255.0, 97 / 255.0},
    };
    // Number 1 is white as well, so only rows 2 and 16 tell a palette entry from the out-of-range
    // answer.
    for (const Expected &row : rows) {
        jrgba c = {0, 0, 0, 0};
        set_jrgba_from_boxcolor_index(row.number, &c);
        expect_colour(c, row);
    }
}

TEST(ColourNumbers, PaletteIndexesReadTheSixteenBitTable) {
    static const Expected rows[] = {
        {0, 1, 1, 1},
        {1, 0, 0, 0},
        {39, 0x7000 / 65535.0, 0x1C69 / 65535.0, 0x4D6B / 65535.0},
        {47, 0x5EB3 / 65535.0, 0xCDDD / 65535.0, 0xCDDD / 65535.0},
        {48, 1, 1, 1}, // past the end: the first colour
        {-1, 1, 1, 1},
    };
    // Channels scale by 65535: for index 39, red is 0x7000, or 28672 / 65535, about 0.4375.
    for (const Expected &row : rows) {
        jrgba c = {0, 0, 0, 0};
        set_jrgba_from_palette_index(row.number, &c);
        expect_colour(c, row);
    }
    set_jrgba_from_palette_index(3, nullptr); // nothing to fill, nothing done
}

TEST(ColourNumbers, PaletteGetColorCopiesEntriesAndRefusesOthersAloud) {
    struct Row {
        qlong index;
        bool copied;
        uint16_t red, green, blue;
    } rows[] = {
        {0, true, 0xFFFF, 0xFFFF, 0xFFFF},
        {2, true, 0xCE00, 0x9C00, 0x6300},
        {39, true, 0x7000, 0x1C69, 0x4D6B},
        {47, true, 0x5EB3, 0xCDDD, 0xCDDD},
        {48, false, 0, 0, 0},
        {-1, false, 0, 0, 0},
        {1 << 20, false, 0, 0, 0},
    };
    for (const Row &row : rows) {
        qor::test::PostCapture posts;
        // The values 1, 2, 3 match no row, so an untouched colour can be told from a copied one.
        t_boxcolor c = {1, 2, 3};
        palette_getcolor(nullptr, row.index, &c);
        if (row.copied) {
            EXPECT_EQ(c.red, row.red) << row.index;
            EXPECT_EQ(c.green, row.green) << row.index;
            EXPECT_EQ(c.blue, row.blue) << row.index;
            EXPECT_TRUE(posts.lines().empty()) << row.index;
        } else {
            EXPECT_EQ(c.red, 1) << row.index;
            EXPECT_EQ(c.green, 2) << row.index;
            EXPECT_EQ(c.blue, 3) << row.index;
            EXPECT_EQ(posts.count("palette_getcolor", POST_KIND_ERROR), 1u) << row.index;
        }
    }
    palette_getcolor(nullptr, 3, nullptr); // nothing to fill, nothing done
}

} // namespace
