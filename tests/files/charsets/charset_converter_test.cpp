// Converting text between named character sets, and Mac Roman agreeing
// with the document readers' table whichever way it is reached.
#include "qor/charset.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::PostCapture;

// The converted bytes, or "-1"/"-4" for a refused conversion.
std::string convert(const char *from, const std::string &in, const char *to) {
    char *out = nullptr;
    qlong count = 0;
    const qerr err = charset_convert(gensym(from), in.data(), qlong(in.size()), gensym(to), &out, &count);
    // A refusal comes back as the error number in text, so a table row can name the expected error
    // in the same column as expected bytes.
    if (err)
        return std::to_string(err);
    // The string is built from the count and not by looking for a zero, because UTF-16 results
    // hold zero bytes inside the text.
    std::string result(out, size_t(count));
    sysmem_freeptr(out);
    return result;
}

// The rows also fix how charset_convert ends its result: one zero byte is added and counted,
// unless the last converted byte is zero already. For example U+00E9 gives 00 E9 00 in big-endian
// form, three bytes, but just E9 00 in little-endian form.
TEST(CharsetConverter, NamedEncodings) {
    using namespace std::string_literals;
    // Both texts are std::string so that a row written with the s suffix keeps its zero bytes; a
    // plain literal would end at the first one.
    struct Case {
        const char *from;
        std::string in;
        const char *to;
        std::string out;
    } cases[] = {
        {"utf-16le", "A\0"s, "utf-8", "A\0"s},
        {"utf-8", "\xC3\xA9", "utf-16be", "\x00\xE9\x00"s},
        {"utf-8", "\xC3\xA9", "utf-16", "\x00\xE9\x00"s},
        {"iso-8859-1", "\xE9", "utf-8", "\xC3\xA9\0"s},
        {"ms-ansi", "\x80", "utf-8", "\xE2\x82\xAC\0"s},
        {"shift_jis", "\x82\xA0", "utf-8", "\xE3\x81\x82\0"s},
        {"macroman", "\x8E", "utf-8", "\xC3\xA9\0"s},
        {"utf-8", "\xC3\xA9", "macroman", "\x8E\0"s},
        {"macroman", "\x8E", "utf-16le", "\xE9\x00"s}, // ends in a zero already
        {"utf-8", "\xE2\x82\xAC", "us-ascii", "-1"}, // not representable
        {"utf-8", "\xFF", "utf-16le", "-1"},         // not UTF-8
        {"klingon", "x", "utf-8", "-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.from, c.in, c.to), c.out) << c.from << " to " << c.to;
}

TEST(CharsetConverter, MacRomanByNameAgreesWithTheTable) {
    // 224 bytes, 0x20 to 0xFF. Starting above the control characters also keeps a zero byte out of
    // the text.
    std::string every;
    for (int b = 0x20; b < 0x100; ++b)
        every += char(b);
    qlong length = 0;
    char *table = charset_macromantoutf8(every.data(), qlong(every.size()), &length);
    ASSERT_NE(table, nullptr);
    const std::string expected(table, size_t(length));
    sysmem_freeptr(table);
    // The converter is the caller's to free, separately from each block it hands out, which goes
    // to sysmem_freeptr.
    t_charset_converter *c = charset_converter_new(gensym("macroman"), gensym("utf-8"));
    ASSERT_NE(c, nullptr);
    char *out = nullptr;
    qlong count = 0;
    ASSERT_EQ(charset_converter_convert(c, every.data(), qlong(every.size()), &out, &count), 0);
    // Equality includes the length: given a counted text, neither way adds a terminator to the
    // count, unlike charset_convert above.
    EXPECT_EQ(std::string(out, size_t(count)), expected);
    sysmem_freeptr(out);
    charset_converter_free(c);
    // And back again, byte for byte.
    char *back = charset_utf8tomacroman(expected.data(), qlong(expected.size()), &length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back, size_t(length)), every);
    sysmem_freeptr(back);
}

TEST(CharsetConverter, RefusalsArePosted) {
    PostCapture cap;
    // "binary" is a name the encoding guess can return, but it stands for no character set, so no
    // converter can be made from it.
    EXPECT_EQ(charset_converter_new(gensym("utf-8"), gensym("binary")), nullptr);
    EXPECT_TRUE(cap.contains("could not create new converter (bad or no character set supplied)"));
    EXPECT_EQ(charset_encoding_sym2enc(gensym("binary")), nullptr);
    EXPECT_STREQ(charset_encoding_sym2enc(gensym("utf-16")), "UTF-16BE");

    t_charset_converter *c = charset_converter_new(gensym("utf-8"), gensym("us-ascii"));
    ASSERT_NE(c, nullptr);
    // A non-null dummy, so the nullptr check below shows that a refused conversion really clears
    // the pointer.
    char *out = reinterpret_cast<char *>(1);
    qlong count = 0;
    // A length of zero is refused like an unrepresentable character, even with a valid text
    // pointer.
    EXPECT_EQ(charset_converter_convert(c, "x", 0, &out, &count), -1);
    EXPECT_EQ(charset_converter_convert(c, "\xC3\xA9", 2, &out, &count), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(cap.contains("charset: error", POST_KIND_ERROR));
    charset_converter_free(c);
    charset_converter_free(nullptr);
}

} // namespace
