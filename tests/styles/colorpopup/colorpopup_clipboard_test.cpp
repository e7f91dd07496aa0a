// The pop-up's clipboard texts: what a pasted text reads as, and the
// texts the copy items put on the clipboard.
#include "styles/colorpopup/colorpopup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A number outside 0 to 1 is clamped, so "1.5 -1 0.5 2" reads as 1, 0, 0.5 with alpha 1. A missing
// fourth number means alpha 1, and a fifth is ignored. Words that are not numbers, such as nan,
// count as 0 for the colour channels.
TEST(ColorPopupClipboard, PastedTextReadsAsNumbersElseHexElseNothing) {
    struct Case {
        const char *text;
        bool taken;
        double r, g, b, a;
    };
    const Case cases[] = {
        {"0.2 0.4 0.6", true, 0.2, 0.4, 0.6, 1},
        {"1.5 -1 0.5 2", true, 1, 0, 0.5, 1},
        {"0 0 0 0.25 9", true, 0, 0, 0, 0.25},
        {"  0.1\t0.2\n0.3", true, 0.1, 0.2, 0.3, 1},
        {"FF8000", true, 1, 128 / 255., 0, 1},
        {"0x00ff00", true, 0, 1, 0, 1},
        {"ffffffffffffffffffffffffff", true, 1, 1, 1, 1}, // out of range: saturates, never undefined
        {"12 34", true, 0, 0, 0x12 / 255., 1},              // two numbers: the first as hexadecimal
        {"nan nan nan", true, 0, 0, 0, 1},
        {"#FF8000", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"red", false, 0, 0, 0, 0},
        {"{\"patcher\" : {}}", false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, a value no accepted text gives, so a channel the parser left unwritten
        // fails the comparison.
        jrgba out{-1, -1, -1, -1};
        EXPECT_EQ(colorpopup_parsecolortext(c.text, std::strlen(c.text), &out) != 0, c.taken);
        if (!c.taken)
            continue;
        EXPECT_NEAR(out.red, c.r, 1e-9);
        EXPECT_NEAR(out.green, c.g, 1e-9);
        EXPECT_NEAR(out.blue, c.b, 1e-9);
        EXPECT_NEAR(out.alpha, c.a, 1e-9);
    }
}

TEST(ColorPopupClipboard, TextIsReadOnlyWithinItsLength) {
    const char text[] = "0.5 0.5 0.5 0.1 junk";
    jrgba out{};
    // "0.5 0.5 0.5" is exactly 11 bytes. Reading further would take 0.1 as the alpha.
    ASSERT_TRUE(colorpopup_parsecolortext(text, 11, &out)) << "three numbers in the first 11 bytes";
    EXPECT_DOUBLE_EQ(out.alpha, 1);
    // The explicit length keeps the zero byte and the number after it in the string; without it
    // the string would end after "0.2".
    const std::string zero("0.1 0.2\0 0.3", 12);
    out = {1, 1, 1, 1};
    EXPECT_TRUE(colorpopup_parsecolortext(zero.data(), zero.size(), &out));
    EXPECT_DOUBLE_EQ(out.red + out.green + out.blue, 0.)
        << "a zero byte ends the text: two numbers, so the hexadecimal 0";
}

// The hex text clamps and rounds: 0.5 becomes 80, and 2, -1, 0.2 become FF, 00, 33. The float text
// keeps values outside the range as they are.
TEST(ColorPopupClipboard, CopyTextsAreHexWithoutAlphaAndFourFloats) {
    struct Case {
        jrgba colour;
        const char *hex;
        const char *floats;
    };
    const Case cases[] = {
        {{1, 0.5, 0, 1}, "FF8000", "1.000 0.500 0.000 1.000"},
        {{0, 0, 0, 0.25}, "000000", "0.000 0.000 0.000 0.250"},
        {{2, -1, 0.2, 1}, "FF0033", "2.000 -1.000 0.200 1.000"},
    };
    for (const Case &c : cases) {
        char hex[9];
        EXPECT_STREQ(colorpopup_hexstring(&c.colour, hex), c.hex);
        t_colorpopup x{};
        x.color = c.colour;
        char first[64], second[64];
        EXPECT_STREQ(colorpopup_floatstring(&x, first, sizeof first), c.floats);
        // A second colour is written to another buffer, which would change the first text if both
        // shared storage.
        x.color = {0, 0, 0, 0};
        colorpopup_floatstring(&x, second, sizeof second);
        EXPECT_STREQ(first, c.floats) << "each caller keeps its own text";
    }
}

} // namespace
