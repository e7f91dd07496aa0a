// Composed UTF-8 (NFC) and UTF-16 both ways.
#include "qor/charset.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

// A return of 1 means a new block was handed out that the caller frees; 0 means the original text
// should go on being used and no block was made.
TEST(CharsetUnicode, NamesAreComposed) {
    char *out = nullptr;
    qlong size = 0;
    // e followed by a combining acute accent composes to one character.
    ASSERT_EQ(qorstring_conform("cafe\xCC\x81.txt", -1, &out, &size), 1);
    EXPECT_STREQ(out, "caf\xC3\xA9.txt");
    // Only a lower bound is promised for the size, so it must not be taken as the length of the
    // text.
    EXPECT_GE(size, qlong(std::strlen(out) + 1));
    sysmem_freeptr(out);
    // Cleared after the free so that the last check can show that none of the calls returning 0
    // wrote to it.
    out = nullptr;
    EXPECT_EQ(qorstring_conform("plain.txt", -1, &out, &size), 0); // nothing to do
    // The length of 4 ends just before the combining accent, so there is nothing to compose.
    EXPECT_EQ(qorstring_conform("cafe\xCC\x81", 4, &out, &size), 0); // ASCII in the length
    EXPECT_EQ(qorstring_conform("bad\xFF", -1, &out, &size), 0);    // invalid: left alone
    EXPECT_EQ(qorstring_conform("caf\xC3\xA9", -1, nullptr, &size), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(CharsetUnicode, Utf16BothWays) {
    qlong length = 0;
    uint16_t *units = UTF8ToUnicode("a\xC3\xA9\xF0\x9F\x98\x80", &length);
    ASSERT_NE(units, nullptr);
    // The length leaves out the closing zero unit, so one more unit is read to check it. U+1F600
    // takes two units: less 0x10000 it is 0xF600, whose upper ten bits give 0xD83D and lower ten
    // 0xDE00.
    EXPECT_EQ(std::vector<uint16_t>(units, units + length + 1),
              (std::vector<uint16_t>{'a', 0xE9, 0xD83D, 0xDE00, 0}));
    char *text = UnicodeToUTF8(units, length, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "a\xC3\xA9\xF0\x9F\x98\x80");
    sysmem_freeptr(text);
    sysmem_freeptr(units);

    const uint16_t decomposed[] = {'e', 0x301, 0};
    // A length of 0 with a non-null text means up to the zero unit. The result is composed as
    // well, so two units become one character.
    text = UnicodeToUTF8(decomposed, 0, &length);
    EXPECT_STREQ(text, "\xC3\xA9");
    sysmem_freeptr(text);
    const uint16_t ascii[] = {'h', 'i', 0};
    text = UnicodeToUTF8(ascii, 0, &length);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(length, 2);
    sysmem_freeptr(text);
    EXPECT_EQ(UnicodeToUTF8(nullptr, 3, &length), nullptr);
}

TEST(CharsetUnicode, InvalidUtf8BecomesStarsWithTheErrorTwice) {
    PostCapture cap;
    qlong length = 0;
    uint16_t *units = UTF8ToUnicode("a\xFF" "b", &length);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(units, units + length), (std::vector<uint16_t>{'a', '*', 'b'}));
    sysmem_freeptr(units);
    EXPECT_EQ(cap.count("Attempting to convert non UTF-8 characters", POST_KIND_ERROR), 2u);

    // A second capture, so that the count below covers the null text alone.
    PostCapture once;
    units = UTF8ToUnicode(nullptr, &length);
    // A null text still gives a terminated, empty block that has to be freed.
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(units[0], 0);
    sysmem_freeptr(units);
    EXPECT_EQ(once.count("Attempting to convert non UTF-8 characters", POST_KIND_ERROR), 1u);
}

} // namespace
