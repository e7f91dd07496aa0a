// The encoding guess, UTF-8 counting and stepping, and URL encoding.
#include "qor/charset.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A byte order mark decides even when nothing follows it, and valid UTF-8 is named as such. For
// the remaining bytes, zeros decide between "binary" and "macroman". In the last-tenth row the
// text is 47 bytes long and its zero stands at offset 46, too near the end to make it binary.
TEST(CharsetText, TheEncodingGuess) {
    struct Case {
        const char *what;
        std::string bytes;
        const char *encoding;
    } cases[] = {
        {"empty", "", "utf-8"},
        {"ascii", "plain text", "utf-8"},
        {"utf-8", "caf\xC3\xA9", "utf-8"},
        {"little-endian mark", std::string("\xFF\xFE", 2), "utf-16le"},
        {"big-endian mark", std::string("\xFE\xFF\0A", 4), "utf-16be"},
        {"mac roman", "caf\x8E and more text in a legacy encoding", "macroman"},
        {"two zero bytes at an even offset", std::string("ab\0\0cdefghijklmnop", 18), "binary"},
        {"zeros at both offsets", std::string("\0a" "b\0" "cdefghijklmnopqrstu\x8E", 24), "binary"},
        {"a zero in the last tenth", std::string(45, 'x') + std::string("\x8E\0", 2), "macroman"},
        // A surrogate and an overlong slash are no UTF-8.
        {"surrogate", "\xED\xA0\x80 text", "macroman"},
        {"overlong slash", "\xE0\x80\xAF", "macroman"},
    };
    for (const Case &c : cases) {
        qlong ascii = -1;
        symbol *s = charset_whichencoding(c.bytes.data(), qlong(c.bytes.size()), &ascii);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_STREQ(s->name, c.encoding) << c.what;
    }
    // A null text is "binary" whatever the length says, while an empty but non-null text is
    // "utf-8".
    EXPECT_STREQ(charset_whichencoding(nullptr, 4, nullptr)->name, "binary");
}

// The byte count leaves out the terminator. Damaged text is still counted to its end: a sequence
// cut short is one character of the bytes present, and the terminator is never swallowed as part
// of it.
TEST(CharsetText, CountingAndStepping) {
    struct Case {
        const char *text;
        qlong characters, bytes;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"\xF0\x9F\x98\x80", 1, 4}, // U+1F600
        {"\xE0\xA4\x95", 1, 3},     // U+0915
        {"a\xC3\xA9z", 3, 4},
        {"\xE0\xA4", 1, 2},         // cut short by the terminator
        {"\x80\xFF", 2, 2},         // stray bytes count alone
    };
    for (const Case &c : cases) {
        qlong bytes = -1;
        EXPECT_EQ(charset_utf8_count(c.text, &bytes), c.characters) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    // Characters start at offsets 0, 1, 3 and 7, and the terminator is at 8. Two steps forward
    // from the start therefore land on 3.
    char text[] = "a\xC3\xA9\xF0\x9F\x98\x80z";
    qlong moved = 0;
    EXPECT_EQ(charset_utf8_offset(text, 2, &moved), text + 3);
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(charset_utf8_offset(text, 99, &moved), text + 8); // stops at the end
    EXPECT_EQ(moved, 8);
    // Stepping back from the terminator passes the z at 7 and then the four-byte character at 3.
    // The distance moved is in bytes and signed, hence 3 - 8 = -5.
    EXPECT_EQ(charset_utf8_offset(text + 8, -2, &moved), text + 3);
    EXPECT_EQ(moved, -5);
    EXPECT_EQ(charset_utf8_offset(nullptr, 1, &moved), nullptr);
    EXPECT_EQ(moved, 0);
}

// Slash and question mark pass unchanged, so a whole path with its query can be encoded. The
// percent sign is encoded too, which means that encoding twice changes the text again. Characters
// beyond ASCII are written byte by byte.
TEST(CharsetText, UrlEncoding) {
    struct Case {
        const char *text, *encoded;
    } cases[] = {
        {"a b/c?d", "a%20b/c?d"},
        {"x{|}~", "x%7B%7C%7D%7E"},
        {"\"#%'():<>[\\]^", "%22%23%25%27%28%29%3A%3C%3E%5B%5C%5D%5E"},
        {"!$&*+,-.;=@_`", "!$&*+,-.;=@_`"},
        {"\t\xC3\xA9", "%09%C3%A9"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // charset_urlencode is not told the buffer's size, so the caller must allow three
        // characters for each byte plus the terminator. The longest row needs 13 * 3 + 1 = 40.
        char out[64];
        ASSERT_EQ(charset_urlencode(c.text, out), 0);
        EXPECT_STREQ(out, c.encoded) << c.text;
    }
    char out[4];
    EXPECT_EQ(charset_urlencode(nullptr, out), -1);
    EXPECT_EQ(charset_urlencode("a", nullptr), -1);
}

} // namespace
