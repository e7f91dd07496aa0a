// Mac Roman text of legacy documents turned into UTF-8: what the count
// covers, and which symbols are left as they are.
#include "qor/charset.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The count is kept beside the bytes so that a null result or a negative count can still be
// reported by the test.
struct Converted {
    std::string bytes; // the block up to the count
    qlong count;
};

// Takes the conversion as a function pointer so both directions share one table. The input goes in
// through c_str because a length of -1 makes the conversion read up to the terminator.
Converted run(char *(*convert)(const char *, qlong, qlong *), const std::string &in,
              qlong length) {
    // No conversion in the table should yield -99, so a count that was not written shows up as a
    // mismatch.
    qlong count = -99;
    char *out = convert(in.c_str(), length, &count);
    if (!out)
        return {"(null)", count};
    // A negative count would turn into a huge size_t, so it is read as no bytes here and still
    // returned unchanged for the comparison.
    Converted c{std::string(out, size_t(count > 0 ? count : 0)), count};
    sysmem_freeptr(out);
    return c;
}

// With -1, "caf" and 0x8E become three ASCII bytes, two bytes for the accented letter and the
// terminator: 6. With the length 4 given, the same text counts 5.
TEST(CharsetMacRoman, TheCountIncludesTheTerminatorOnlyWhenTheTextIsZeroTerminated) {
    const struct {
        char *(*convert)(const char *, qlong, qlong *);
        std::string in;
        qlong length;
        std::string bytes;
        qlong count;
    } cases[] = {
        {charset_macromantoutf8, "caf\x8E", -1, "caf\xC3\xA9\0"s, 6},
        {charset_macromantoutf8, "caf\x8E", 4, "caf\xC3\xA9", 5},
        {charset_macromantoutf8, "", -1, "\0"s, 1},
        {charset_macromantoutf8, "", 0, "", 0},
        {charset_macromantoutf8, "a\0b"s, 3, "a\0b"s, 3}, // a counted zero is a byte
        {charset_utf8tomacroman, "caf\xC3\xA9", -1, "caf\x8E\0"s, 5},
        {charset_utf8tomacroman, "caf\xC3\xA9", 5, "caf\x8E", 4},
        {charset_utf8tomacroman, "\xC3\xA9\0\xC3\xA9"s, 5, "\x8E\0\x8E"s, 3},
    };
    for (const auto &c : cases) {
        const Converted got = run(c.convert, c.in, c.length);
        EXPECT_EQ(got.bytes, c.bytes) << testing::PrintToString(c.in) << " length " << c.length;
        EXPECT_EQ(got.count, c.count) << testing::PrintToString(c.in) << " length " << c.length;
    }
}

TEST(CharsetMacRoman, ASymbolThatIsAlreadyUtf8IsKept) {
    // The choice rests on whether the whole name is valid UTF-8. A lone 0x8E or 0xA5 is a
    // continuation byte with no lead byte, so those names are taken as Mac Roman.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},             // valid UTF-8: not converted again
        {"\xE2\x82\xAC" "5", "\xE2\x82\xAC" "5"},   // euro sign
        {"caf\x8E", "caf\xC3\xA9"},                 // Mac Roman
        {"\xA5 \xC4", "\xE2\x80\xA2 \xC6\x92"},     // bullet, florin
    };
    for (const auto &c : cases) {
        symbol *s = gensym(c.text);
        symbol *got = charset_macromantoutf8_sym(s);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got->name, c.expected) << testing::PrintToString(std::string(c.text));
        // Equal text is not enough for a kept name: the very same symbol pointer has to come back.
        if (std::string(c.text) == c.expected) {
            EXPECT_EQ(got, s);
        }
    }
    EXPECT_EQ(charset_macromantoutf8_sym(nullptr), nullptr);
}

} // namespace
