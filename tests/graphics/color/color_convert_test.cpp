// Colours to and from the toolkit's bytes: the rounding rule, components
// clamped each on its own, the records' helpers and the hexadecimal text.
#include "graphics/color/color_convert.h"
#include "graphics/color/color_hexstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <thread>

namespace {

// Checks colours held as doubles against the 0 to 255 bytes of juce::Colour, in both directions,
// along with the rounding, clipping and comparing helpers and the hexadecimal text. On the way out
// a component is limited to 0 to 1, scaled by 255 and rounded; on the way back the byte is divided
// by 255. The text sits in a buffer kept per thread, so each result is compared before the next
// call on that thread.
TEST(ColorRound, HalvesRoundUpwards) {
    // The results match floor(x + 0.5): -2.5 gives -2 and -0.51 gives -1. Values beyond int stop
    // at its limits and NaN gives 0, where a plain cast would be undefined.
    const struct {
        double in;
        int out;
    } cases[] = {{2.5, 3},        {-2.5, -2},     {0.5, 1},       {-0.5, 0},
                 {1.5, 2},        {-1.5, -1},     {127.5, 128},   {1.4999999, 1},
                 {-0.51, -1},     {3.0, 3},       {1e20, INT_MAX}, {-1e20, INT_MIN},
                 {std::nan(""), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(jgraphics_round(c.in), c.out) << c.in;
}

TEST(ColorConvert, EachComponentIsClampedOnItsOwn) {
    // In the last row 0.998 * 255 is 254.49, which rounds to 254, and NaN counts as 0.
    const struct {
        double r, g, b, a;
        int R, G, B, A;
    } cases[] = {
        {-0.5, 0.5, 1.7, 1.0, 0, 128, 255, 255}, // 127.5 rounds up
        {0.3, 0.2, -1.0, 2.0, 77, 51, 0, 255},   // a negative blue leaves green alone
        {1.0, 0.0, 0.5, 0.0, 255, 0, 128, 0},
        {std::nan(""), 1.0 / 255, 254.0 / 255, 0.998, 0, 1, 254, 254},
    };
    for (const auto &c : cases) {
        const juce::Colour k = juce_color_from_doubles(c.r, c.g, c.b, c.a);
        EXPECT_EQ(k.getRed(), c.R) << c.r;
        EXPECT_EQ(k.getGreen(), c.G) << c.g;
        EXPECT_EQ(k.getBlue(), c.B) << c.b;
        EXPECT_EQ(k.getAlpha(), c.A) << c.a;
        const jrgba rec = {c.r, c.g, c.b, c.a};
        EXPECT_EQ(juce_color_from_jrgba(&rec), k);
    }
}

TEST(ColorConvert, BytesComeBackDividedBy255) {
    const jrgba back = jrgba_from_juce_color(juce::Colour(juce::uint8(0x80), juce::uint8(0x00), juce::uint8(0xff), juce::uint8(0x33)));
    EXPECT_DOUBLE_EQ(back.red, 128 / 255.0);
    EXPECT_DOUBLE_EQ(back.green, 0.0);
    EXPECT_DOUBLE_EQ(back.blue, 1.0);
    EXPECT_DOUBLE_EQ(back.alpha, 0x33 / 255.0);
    // Every byte survives the trip out and back.
    for (int v = 0; v < 256; ++v) {
        // juce::Colour does not premultiply, so the other components survive even at v = 0, where
        // alpha is 0.
        const juce::Colour k(juce::uint8(v), juce::uint8(255 - v), juce::uint8(v / 2), juce::uint8(v));
        const jrgba c = jrgba_from_juce_color(k);
        EXPECT_EQ(juce_color_from_jrgba(&c), k) << v;
    }
}

TEST(ColorConvert, ClipRgbaClampsInPlace) {
    jrgba c = {-0.1, 0.4, 1.2, std::nan("")};
    jgraphics_clip_rgba(&c);
    EXPECT_EQ(c.red, 0.0);
    // Clipping leaves a value within range exactly as it was; it does not round to bytes.
    EXPECT_EQ(c.green, 0.4);
    EXPECT_EQ(c.blue, 1.0);
    EXPECT_EQ(c.alpha, 0.0);
    jgraphics_clip_rgba(nullptr);
}

TEST(ColorRecords, SetCopyCompare) {
    jrgba a, b = {9, 9, 9, 9};
    jrgba_set(&a, 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(jrgba_compare(&a, &b), 0);
    jrgba_copy(&b, &a);
    EXPECT_EQ(jrgba_compare(&a, &b), 1);
    b.alpha = std::nextafter(0.4, 1.0); // exact comparison, no tolerance
    EXPECT_EQ(jrgba_compare(&a, &b), 0);
    // Copying or setting with a null on either side does nothing. A comparison involving null
    // gives 0, even null with null.
    jrgba_copy(&b, nullptr);
    jrgba_copy(nullptr, &a);
    jrgba_set(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(jrgba_compare(&a, nullptr), 0);
    EXPECT_EQ(jrgba_compare(nullptr, nullptr), 0);
}

TEST(ColorHexString, DigitsWithAndWithoutAlpha) {
    // Alpha comes first in the long form. 0.1 * 255 is 25.5, rounded to 26 or 1A; 0.25 * 255 is
    // 63.75, rounded to 64 or 40.
    const struct {
        jrgba c;
        const char *rgb, *argb;
    } cases[] = {{{1, 0, 0, 1}, "FF0000", "FFFF0000"},
                 {{0.5, 0, 1, 0.25}, "8000FF", "408000FF"},
                 {{-1, 2, 0.1, 0}, "00FF1A", "0000FF1A"}};
    for (const auto &c : cases) {
        EXPECT_STREQ(jgraphics_jrgba_tohexstring(&c.c, 0), c.rgb);
        EXPECT_STREQ(jgraphics_jrgba_tohexstring(&c.c, 1), c.argb);
        // Eight digits and the terminating zero.
        char own[9];
        EXPECT_STREQ(qor::jrgba_hexstring(&c.c, true, own), c.argb);
    }
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(nullptr, 1), "");
}

TEST(ColorHexString, EachThreadHasItsOwnBuffer) {
    const jrgba red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
    const char *mine = jgraphics_jrgba_tohexstring(&red, 0);
    std::string theirs;
    // The text is copied inside the thread because its buffer ends with it, and the join comes
    // before the copy is read.
    std::thread([&] { theirs = jgraphics_jrgba_tohexstring(&blue, 0); }).join();
    EXPECT_EQ(theirs, "0000FF");
    EXPECT_STREQ(mine, "FF0000"); // untouched by the other thread's call
}

} // namespace
