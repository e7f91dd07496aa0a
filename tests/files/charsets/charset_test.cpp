#include "qor/charset.h"

#include <gtest/gtest.h>

#include <string>

TEST(Charset, ValidUtf8AndTheAsciiFlag) {
    struct Case {
        std::string bytes;
        qlong valid;
        qlong ascii;
    } cases[] = {
        {"", 1, 1},
        {"plain text", 1, 1},
        {"caf\xC3\xA9", 1, 0},
        {"\xE2\x82\xAC", 1, 0},     // euro sign
        {"\xF0\x9F\x8E\xB9", 1, 0}, // four bytes
        {"\xF4\x8F\xBF\xBF", 1, 0}, // U+10FFFF
        {"\xED\x9F\xBF", 1, 0},     // U+D7FF, just below the surrogates
        {"caf\xE9", 0, 0},          // Mac Roman / Latin-1
        {"\xC0\xAF", 0, 0},         // overlong "/"
        {"\xE0\x80\xAF", 0, 0},     // overlong, three bytes
        {"\xED\xA0\x80", 0, 0},     // a surrogate
        {"\xF4\x90\x80\x80", 0, 0}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\x80", 0, 0}, // stray continuation
        {"\xC3", 0, 0}, // cut short
        {"\xE2\x82", 0, 0},
        {"\xE2\x28\xA1", 0, 0},
        {"\xFF", 0, 0},
    };
    for (const Case &c : cases) {
        qlong ascii = -1;
        EXPECT_EQ(charset_isvalidutf8(c.bytes.data(), static_cast<qlong>(c.bytes.size()), &ascii),
                  c.valid)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(ascii, c.ascii) << testing::PrintToString(c.bytes);
        EXPECT_EQ(charset_isvalidutf8(c.bytes.c_str(), -1, nullptr), c.valid);
    }
}

TEST(Charset, LengthBoundsTheCheck) {
    // A sequence cut by the length is invalid even though the bytes go on.
    const char euro[] = "\xE2\x82\xAC";
    EXPECT_EQ(charset_isvalidutf8(euro, 2, nullptr), 0);
    EXPECT_EQ(charset_isvalidutf8(euro, 0, nullptr), 1);
    qlong ascii = 0;
    EXPECT_EQ(charset_isvalidutf8("abc", -2, &ascii), 0);
}

TEST(Charset, AZeroByteEndsTheTextAndANullTextLeavesTheFlag) {
    // A zero may only close the counted bytes; one inside them makes the
    // text invalid, and the flag tells what came before it.
    const struct {
        std::string bytes;
        qlong length; // -1: up to the terminator
        qlong valid;
        qlong ascii;
    } cases[] = {
        {std::string("a\0b", 3), 3, 0, 1},
        {std::string("\0", 1), 1, 1, 1},
        {std::string("ab\0", 3), 3, 1, 1},
        {std::string("\0\0", 2), 2, 0, 1},
        {std::string("\xC3\xA9\0x", 4), 4, 0, 0},
        {std::string("\xC3\xA9\0", 3), 3, 1, 0},
        {std::string("ab\0\xFF", 4), -1, 1, 1}, // the terminator ends it first
    };
    for (const auto &c : cases) {
        qlong ascii = -1;
        EXPECT_EQ(charset_isvalidutf8(c.bytes.data(), c.length, &ascii), c.valid)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(ascii, c.ascii) << testing::PrintToString(c.bytes);
    }
    qlong untouched = 7;
    EXPECT_EQ(charset_isvalidutf8(nullptr, -1, &untouched), 0);
    EXPECT_EQ(charset_isvalidutf8(nullptr, 5, &untouched), 0);
    EXPECT_EQ(untouched, 7);
}

TEST(Charset, ASequenceIsJudgedTheSameWhereverItStandsInLongText) {
    // Long ASCII runs are passed over a word at a time: a sequence right
    // after, inside or before such a run, and one cut by the length at any
    // offset, must be judged as on its own.
    const struct {
        std::string bytes;
        qlong valid;
    } sequences[] = {
        {"\xC3\xA9", 1}, {"\xF0\x9F\x8E\xB9", 1}, {"\xE9", 0}, {"\x80", 0}, {"\xED\xA0\x80", 0},
    };
    for (const auto &s : sequences)
        for (size_t before = 0; before <= 17; ++before)
            for (size_t after : {0, 1, 7, 8, 9, 16}) {
                std::string text = std::string(before, 'a') + s.bytes + std::string(after, 'b');
                qlong ascii = -1;
                EXPECT_EQ(charset_isvalidutf8(text.data(), qlong(text.size()), &ascii), s.valid)
                    << before << " " << after << " " << testing::PrintToString(s.bytes);
                if (s.valid) {
                    EXPECT_EQ(ascii, 0);
                }
                // Cut one byte into the sequence: never valid, and the bytes
                // past the length are not looked at.
                if (s.bytes.size() > 1) {
                    EXPECT_EQ(charset_isvalidutf8(text.data(), qlong(before + 1), nullptr), 0);
                }
            }
    std::string plain(1000, 'x');
    qlong ascii = 0;
    EXPECT_EQ(charset_isvalidutf8(plain.data(), qlong(plain.size()), &ascii), 1);
    EXPECT_EQ(ascii, 1);
}
