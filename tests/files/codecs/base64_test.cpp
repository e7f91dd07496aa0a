// Standard base64 both ways, with and without line breaks; a text that is
// not base64 is refused whole rather than decoded in part.
#include "qor/base64.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace std::string_literals;

// Returns the text without its terminator. The library's length includes it, so an empty input
// gives a length of 1 and an empty string here.
std::string encode(const std::string &bytes, qlong linebreaks = 0) {
    char *text = nullptr;
    qlong length = 0;
    const qerr err = b64_doencode(bytes.data(), qlong(bytes.size()), &text, &length, linebreaks);
    if (err)
        return "error " + std::to_string(err);
    EXPECT_EQ(qlong(std::strlen(text)) + 1, length) << "the counted terminator";
    std::string result(text, size_t(length - 1));
    sysmem_freeptr(text);
    return result;
}

std::string decode(const std::string &text, qlong linebreaks = 0) {
    // The dummy pointer and length let the refusal branch show that a failed decode resets both.
    char *bytes = reinterpret_cast<char *>(1);
    qlong length = -7;
    const qerr err = b64_dounencode(text.data(), qlong(text.size()), &bytes, &length, linebreaks);
    if (err) {
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(length, 0);
        return "error " + std::to_string(err);
    }
    // The block is as large as the encoded text, and at least one byte for an empty one, so its
    // size says nothing about how many bytes were decoded. Only the length does.
    EXPECT_GE(sysmem_ptrsize(bytes), qlong(std::max<size_t>(text.size(), 1)));
    std::string result(bytes, size_t(length));
    sysmem_freeptr(bytes);
    return result;
}

// The rows cover no filler, one and two. The bytes 00 FF FE split into the 6-bit values 0, 15, 63
// and 62, which reach the last two characters of the alphabet, slash and plus.
TEST(Base64, KnownTextsBothWays) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"\0\xFF\xFE"s, "AP/+"},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encode(c.bytes), c.text) << c.text;
        EXPECT_EQ(decode(c.text), c.bytes) << c.text;
    }
    char *text = nullptr;
    qlong length = 0;
    // The two directions count differently: encoding reports 5 for four characters and the
    // terminator, decoding reports just the 3 data bytes.
    ASSERT_EQ(b64_encode_nonl("abc", 3, &text, &length), 0);
    EXPECT_STREQ(text, "YWJj");
    EXPECT_EQ(length, 5);
    sysmem_freeptr(text);
    char *bytes = nullptr;
    ASSERT_EQ(b64_unencode_nonl("YWJj", 4, &bytes, &length), 0);
    EXPECT_EQ(std::string(bytes, size_t(length)), "abc");
    sysmem_freeptr(bytes);
}

TEST(Base64, LongDataWithAndWithoutLineBreaks) {
    std::string data;
    // 7 shares no factor with 256, so the data runs through every byte value. The 1000 bytes make
    // 334 groups of three, the last one filled up, and 334 * 4 = 1336 characters.
    for (int i = 0; i < 1000; ++i)
        data += char(i * 7);
    const std::string one_line = encode(data);
    EXPECT_EQ(one_line.size(), 1336u);
    EXPECT_EQ(one_line.find('\n'), std::string::npos);
    EXPECT_EQ(decode(one_line), data);

    const std::string broken = encode(data, 1);
    // A full line is 64 characters and a line feed, so lines start 65 apart. 1336 characters make
    // 20 full lines and one of 56, and that last line ends with a line feed too.
    for (size_t at = 0; at < broken.size(); at += 65) {
        const size_t line_end = broken.find('\n', at);
        ASSERT_NE(line_end, std::string::npos);
        EXPECT_EQ(line_end - at, std::min<size_t>(64, one_line.size() - (at / 65) * 64));
    }
    EXPECT_EQ(decode(broken, 1), data);
    EXPECT_EQ(decode(broken), "error -1") << "the one-line decoder takes no line breaks";
}

// One bad character or a wrong filler refuses the whole text. Line breaks are accepted only when
// asked for, and even then a blank is not.
TEST(Base64, TextThatIsNotBase64IsRefused) {
    const struct {
        const char *what;
        std::string text;
        qlong linebreaks;
    } cases[] = {
        {"cut group", "YWJjZA", 0},
        {"one filler short", "YQ=", 0},
        {"three fillers", "Y===", 0},
        {"four fillers", "====", 0},
        {"filler inside", "YQ==YWJj", 0},
        {"character outside the alphabet", "Y!Jj", 0},
        {"blank", "YW Jj", 0},
        {"line feed in one-line text", "YWJj\n", 0},
        {"zero byte", "YW\0j"s, 0},
        {"url-safe alphabet", "AP_-", 0},
        {"blank in broken text", "YW Jj\n", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.text, c.linebreaks), "error -1") << c.what;
    // A break may fall inside a group of four, and a carriage return is skipped as well as a line
    // feed.
    EXPECT_EQ(decode("YW\r\nJj\n", 1), "abc");

    char *out = nullptr;
    qlong length = 0;
    EXPECT_EQ(b64_encode_nonl(nullptr, 3, &out, &length), -1);
    EXPECT_EQ(b64_encode_nonl("abc", -1, &out, &length), -1);
    EXPECT_EQ(b64_encode_nonl("abc", 3, nullptr, &length), -1);
    EXPECT_EQ(b64_unencode_nonl(nullptr, 3, &out, &length), -1);
    EXPECT_EQ(b64_unencode_nonl("YWJj", -1, &out, &length), -1);
    EXPECT_EQ(b64_unencode_nonl("YWJj", 4, &out, nullptr), -1);
    // None of the refused calls above handed out a block, so there is nothing to free.
    EXPECT_EQ(out, nullptr);
}

} // namespace
