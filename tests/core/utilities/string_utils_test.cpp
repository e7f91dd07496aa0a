/*
 * Checks the C string helpers, largely through tables of inputs and expected results: bounded
 * copy, append and formatting, Pascal strings, case changes, trimming, quoting, SQL wildcard
 * escaping, version comparison and debug output. Bounded writes go into a buffer of marker bytes,
 * which shows whether anything past the given size was touched. Memory blocks that the helpers
 * allocate are measured and then released by the test. Some tests carry a buffer from one step to
 * the next, so the order of their steps matters.
 */
#include "core/utilities/string_buffers.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// Fills a buffer with a marker so that bytes written past the limit show.
struct Guarded {
    char bytes[32];
    Guarded() { std::memset(bytes, '#', sizeof bytes); }
    // Scans from i to the end of the 32 bytes; an i of 32 or more leaves nothing to check and
    // gives true.
    bool untouched_from(size_t i) const {
        for (; i < sizeof bytes; ++i)
            if (bytes[i] != '#')
                return false;
        return true;
    }
};

} // namespace

TEST(StringUtils, CopyAlwaysTerminatesWithinTheSize) {
    struct Case {
        const char *src;
        qlong size;
        const char *want;
    } cases[] = {
        {"hello", 1, ""},       {"hello", 3, "he"}, {"hello", 6, "hello"},
        {"hello", 20, "hello"}, {"", 4, ""},
    };
    for (const Case &c : cases) {
        Guarded g;
        EXPECT_EQ(strncpy_zero(g.bytes, c.src, c.size), g.bytes);
        EXPECT_STREQ(g.bytes, c.want);
        // The size doubles as the index of the first byte that must still be a marker: for "hello"
        // with size 3, 'h', 'e' and the terminator fill bytes 0 to 2 and the check starts at 3.
        EXPECT_TRUE(g.untouched_from(static_cast<size_t>(c.size))) << c.size;
    }
    Guarded g;
    EXPECT_EQ(strncpy_zero(g.bytes, "x", 0), nullptr);
    EXPECT_EQ(strncpy_zero(g.bytes, "x", -1), nullptr);
    EXPECT_EQ(strncpy_zero(g.bytes, nullptr, 8), nullptr);
    EXPECT_EQ(strncpy_zero(nullptr, "x", 8), nullptr);
    EXPECT_TRUE(g.untouched_from(0));
}

TEST(StringUtils, AppendNeverExceedsSizeMinusOne) {
    struct Case {
        const char *start;
        const char *add;
        qlong size;
        bool appended;
        const char *want;
    } cases[] = {
        {"ab", "cd", 10, true, "abcd"},  {"ab", "cdefgh", 5, true, "abcd"},
        {"abcd", "x", 5, false, "abcd"}, // already full
        {"", "xyz", 2, true, "x"},       {"ab", "", 4, true, "ab"},
        {"ab", "x", 3, false, "ab"}, // only the terminator would fit
    };
    for (const Case &c : cases) {
        Guarded g;
        std::strcpy(g.bytes, c.start);
        // The size is that of the whole destination, not the room left as in strncat: "ab" plus
        // "cdefgh" with size 5 keeps four characters and puts the terminator at index 4. A cut
        // append still returns the buffer; null means there was text to add but no room for any of
        // it.
        char *r = strncat_zero(g.bytes, c.add, c.size);
        EXPECT_EQ(r, c.appended ? g.bytes : nullptr) << c.start << "+" << c.add;
        EXPECT_STREQ(g.bytes, c.want);
        EXPECT_TRUE(g.untouched_from(static_cast<size_t>(c.size)));
    }
    char buf[4] = "ab";
    EXPECT_EQ(strncat_zero(buf, "c", 0), nullptr);
    EXPECT_EQ(strncat_zero(buf, "c", -2), nullptr);
    // A destination with no terminator inside the size counts as full.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(strncat_zero(unterminated, "x", 4), nullptr);
}

TEST(StringUtils, FormattingReportsTheFullLengthAndTerminates) {
    Guarded g;
    EXPECT_EQ(snprintf_zero(g.bytes, 4, "%s", "0123456789"), 10);
    EXPECT_STREQ(g.bytes, "012");
    EXPECT_TRUE(g.untouched_from(4));

    EXPECT_EQ(snprintf_zero(g.bytes, 32, "%d-%s", 7, "x"), 3);
    EXPECT_STREQ(g.bytes, "7-x");

    Guarded untouched;
    EXPECT_EQ(snprintf_zero(untouched.bytes, 0, "%s", "abc"), 0);
    EXPECT_EQ(snprintf_zero(untouched.bytes, -5, "%s", "abc"), 0);
    EXPECT_TRUE(untouched.untouched_from(0));
}

TEST(StringUtils, NewStringIsAMemoryBlockCopy) {
    char *copy = newstr("text");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "text");
    EXPECT_EQ(sysmem_ptrsize(copy), 5);
    freestring(copy);
    EXPECT_EQ(newstr(nullptr), nullptr);
}

TEST(StringUtils, PascalStrings) {
    unsigned char p[256];
    ctopcpy(p, "abc");
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(std::memcmp(p + 1, "abc", 3), 0);

    // One length byte can count no further than 255, so 300 characters are cut. p keeps this
    // result for the conversion back below, which needs 256 bytes with the terminator.
    std::string longtext(300, 'z');
    ctopcpy(p, longtext.c_str());
    EXPECT_EQ(p[0], 255);

    char c[300];
    ptoccpy(c, p);
    EXPECT_EQ(std::string(c), std::string(255, 'z'));

    unsigned char src[] = {2, 'h', 'i', 'X'};
    unsigned char dst[8];
    std::memset(dst, '#', sizeof dst);
    pstrcpy(src, dst); // source first
    EXPECT_EQ(dst[0], 2);
    EXPECT_EQ(dst[1], 'h');
    EXPECT_EQ(dst[2], 'i');
    EXPECT_EQ(dst[3], '#');

    unsigned char empty[] = {0};
    ptoccpy(c, empty);
    EXPECT_STREQ(c, "");
}

TEST(StringUtils, CaseChangesTouchOnlyAsciiLetters) {
    EXPECT_EQ(char_tolower('Q'), 'q');
    EXPECT_EQ(char_tolower('q'), 'q');
    EXPECT_EQ(char_tolower('['), '[');
    EXPECT_EQ(char_toupper('z'), 'Z');
    EXPECT_EQ(char_toupper('{'), '{');
    EXPECT_EQ(char_toupper(static_cast<char>(0xE9)), static_cast<char>(0xE9));

    // The two-byte UTF-8 letters must come through unchanged while the plain t between them
    // changes case. Both calls work in place, so upper_string starts from the lowered text.
    char text[] = "MiXed 12 \xC3\x89t\xC3\xA9";
    lower_string(text);
    EXPECT_STREQ(text, "mixed 12 \xC3\x89t\xC3\xA9");
    upper_string(text);
    EXPECT_STREQ(text, "MIXED 12 \xC3\x89T\xC3\xA9");
    lower_string(nullptr);
}

TEST(StringUtils, DebracketAndTruncateZeros) {
    struct Bracket {
        const char *in, *out;
    } brackets[] = {
        {"[[x]]", "x"}, {"[x]", "x"}, {"[", ""}, {"[ab", "a"}, {"x]", "x]"}, {"[[", ""}, {"", ""},
    };
    for (const Bracket &b : brackets) {
        char text[16];
        std::strcpy(text, b.in);
        // An opening bracket is what triggers the cut, and the end is shortened without a look at
        // what stands there: "[ab" loses its 'b', while "x]" stays whole.
        debracket(text);
        EXPECT_STREQ(text, b.out) << b.in;
    }

    struct Zeros {
        const char *in;
        qlong result;
        const char *out;
    } zeros[] = {
        {"1.500", 2, "1.5"}, {"000", 0, "0"},  {"2.0", 1, "2."},
        {"", 0, ""},         {"120", 1, "12"}, {"7", 0, "7"},
    };
    for (const Zeros &z : zeros) {
        char text[16];
        std::strcpy(text, z.in);
        // The result counts the zeros removed, 2 for "1.500", but is 0 for "000" although the text
        // shrinks to "0". No decimal point is needed, as "120" becomes "12", and a bare point is
        // left standing in "2.".
        EXPECT_EQ(truncate_zeros(text), z.result) << z.in;
        EXPECT_STREQ(text, z.out) << z.in;
    }
}

TEST(StringUtils, OSTypeStringPutsTheHighByteFirst) {
    EXPECT_STREQ(OSTypeString(FOURCC('T', 'E', 'X', 'T')), "TEXT");
    EXPECT_STREQ(OSTypeString(FOURCC('w', 'q', '@', 'c')), "wq@c");
    char own[5];
    EXPECT_STREQ(qor::ostype_text(FOURCC('q', 'o', 'r', 'b'), own), "qorb");
}

TEST(StringUtils, QuotestringQuotesOnlyTextWithWhiteSpace) {
    const char *plain = "nospace";
    // These compare addresses, not text: input that needs no quotes is handed back itself rather
    // than copied.
    EXPECT_EQ(quotestring(plain), plain);
    const char *quoted = "\"already quoted\"";
    EXPECT_EQ(quotestring(quoted), quoted);
    const char *empty = "";
    EXPECT_EQ(quotestring(empty), empty);
    EXPECT_STREQ(quotestring("two words"), "\"two words\"");
    EXPECT_STREQ(quotestring("tab\tin"), "\"tab\tin\"");
    const char *buffer = quotestring("a b");
    EXPECT_EQ(quotestring(buffer), buffer); // the buffer itself comes back
    EXPECT_STREQ(quotestring(nullptr), "");

    // Only the first 2,045 bytes count and are kept.
    std::string late = std::string(3000, 'x') + " y";
    EXPECT_EQ(quotestring(late.c_str()), late.c_str());
    std::string big = "a " + std::string(3000, 'x');
    const char *q = quotestring(big.c_str());
    // 2,045 kept bytes plus two quotes make 2,047, which puts the closing quote at index 2046.
    EXPECT_EQ(std::strlen(q), 2047u);
    EXPECT_EQ(q[0], '"');
    EXPECT_EQ(q[2046], '"');

    char small[8];
    EXPECT_STREQ(qor::quote_text("a b c d e", small, sizeof small), "\"a b c\"");
}

TEST(StringUtils, QuotestringCopyEscapesOnRequest) {
    struct Case {
        const char *src;
        qlong escape;
        const char *want;
    } cases[] = {
        {"two words", 0, "\"two words\""},
        {"two words", 1, "\"\\\"two words\\\"\""},
        {"one", 1, "\"one\""},
        {"one", 0, "one"},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        // Seven spare bytes cover two escaped inner quotes (4), two outer quotes (2) and the
        // terminator (1).
        std::string dst(std::strlen(c.src) + 7, '#');
        quotestring_copy(c.src, dst.data(), c.escape);
        EXPECT_STREQ(dst.c_str(), c.want) << c.src << " escape " << c.escape;
    }
    // The worst case fills exactly strlen + 7 bytes.
    char exact[3 + 7];
    quotestring_copy("a b", exact, 1);
    EXPECT_EQ(std::strlen(exact), 9u);
}

TEST(StringUtils, SqlEscapeWrapsLikeWildcards) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"100%", "100[%]"}, {"a_b", "a[_]b"}, {"%_%", "[%][_][%]"}, {"plain", "plain"},
        {"[%]", "[[][%]]"}, {"a[b]", "a[[]b]"},
        {"", ""},           {"it's", "it's"}, // quotes are the binding's business, not this
                                              // function's
    };
    for (const Case &c : cases) {
        char *r = sqlstring_escape(c.in);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.out);
        // The block is sized for the worst case, in which each character becomes three, plus a
        // terminator: "%_%" fills its 10 bytes, while "plain" gets 16 and uses 6.
        EXPECT_EQ(sysmem_ptrsize(r), static_cast<qlong>(std::strlen(c.in) * 3 + 1));
        sysmem_freeptr(r);
    }
    EXPECT_EQ(sqlstring_escape(nullptr), nullptr);
}

TEST(StringUtils, VersionCompareAnswersFromTheFirstSide) {
    struct Case {
        const char *a, *b;
        qlong want;
    } cases[] = {
        {"1.2.3", "1.10.0", 1},     {"2.0.0", "2.0.0", 0},         {"2.0.0", "1.9.9", -1},
        {"1.0.0-beta", "1.0.0", 1}, {"not a version", "1.0.0", 0}, {"1.0.0", "1.0", 0},
        {nullptr, "1.0.0", 0},
    };
    // 1 means the second version is newer, with fields compared as numbers, so 1.10.0 beats 1.2.3.
    // Text that is no full version, such as "1.0", or a null also gives 0, so 0 does not prove
    // equality.
    for (const Case &c : cases)
        EXPECT_EQ(versioncmp(c.a, c.b), c.want) << (c.a ? c.a : "(null)") << " vs " << c.b;
}

TEST(StringUtils, DebugPrintfGoesToStandardErrorCut) {
    testing::internal::CaptureStderr();
    debug_printf("value %d", 42);
    debug_printf("%s", std::string(500, 'x').c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "value 42\n" + std::string(199, 'x') + "\n");
}
