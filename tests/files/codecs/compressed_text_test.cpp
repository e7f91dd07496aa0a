// Compressed patcher text: the written layout checked against the format
// itself (an independent decoder of the 6-bit form and zlib), round trips
// of every shape of payload, the text found inside other text with any
// line ends, the room the begin marker needs, and damaged bodies refused
// with the caller's handle left as it was.
#include "core/memory/alloc_failure.h"
#include "qor/compression.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Both markers are 38 characters long; the offsets in the tests below are worked out from that.
const std::string kBegin = "----------begin_qor5_patcher----------";
const std::string kEnd = "-----------end_qor5_patcher-----------";

// A handle that frees itself and starts with known contents.
struct Handle {
    handle h = sysmem_newhandle(0);
    // For empty contents the handle stays at size zero and the copy is skipped.
    explicit Handle(const std::string &contents = "") {
        sysmem_resizehandle(h, qlong(contents.size()));
        if (!contents.empty())
            std::memcpy(*h, contents.data(), contents.size());
    }
    ~Handle() { sysmem_freehandle(h); }
    qlong size() const { return sysmem_handlesize(h); }
    // The whole handle, including the zeros that pad written text, whereas text() stops at the
    // first zero. The search in text() is bounded by the handle's size because a zero is not
    // guaranteed to be there.
    std::string bytes() const { return std::string(*h, size_t(size())); }
    std::string text() const { return std::string(*h, strnlen(*h, size_t(size()))); }
};

// Returns the written text without the zero padding of the handle. Nothing is lost by stopping at
// the first zero, as the written form has none inside it.
std::string compress(const std::string &data, bool headless = false) {
    Handle out;
    const qerr err = headless ? compression_compressjson_headless(data.data(), qlong(data.size()), out.h)
                              : compression_compressjson(data.data(), qlong(data.size()), out.h);
    EXPECT_EQ(err, 0);
    return out.text();
}

// The decompressed bytes (without the added zero), or "error N".
std::string decompress(const std::string &text, bool headless = false) {
    Handle out;
    const qerr err = headless ? compression_decompressjson_headless(text.data(), qlong(text.size()), out.h)
                              : compression_decompressjson(text.data(), qlong(text.size()), out.h);
    if (err)
        return "error " + std::to_string(err);
    // The library adds one zero after the payload and counts it in the handle's size, so even an
    // empty payload gives one byte. The payload may hold zeros of its own, so its end is taken
    // from the size.
    EXPECT_GE(out.size(), 1);
    EXPECT_EQ((*out.h)[out.size() - 1], '\0');
    return std::string(*out.h, size_t(out.size() - 1));
}

// The 6-bit text form as its description reads: a decimal count, ".",
// then character k carrying bits 6k..6k+5, lowest bit first.
bool reference_decode(const std::string &encoded, std::string &bytes) {
    // A character's position is its 6-bit value, from 0 for the dot to 63 for the plus sign. The
    // dot is thus also a data character, and only the first one in the text ends the count.
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const size_t dot = encoded.find('.');
    if (dot == std::string::npos)
        return false;
    const size_t n = std::stoul(encoded.substr(0, dot));
    const std::string chars = encoded.substr(dot + 1);
    // The number of characters must be exactly 8n / 6 rounded up: one byte needs 2 characters,
    // three bytes need 4. Missing or surplus characters fail here.
    if (chars.size() != (8 * n + 5) / 6)
        return false;
    bytes.assign(n, '\0');
    for (size_t k = 0; k < chars.size(); ++k) {
        const size_t v = alphabet.find(chars[k]);
        if (v == std::string::npos)
            return false;
        for (size_t j = 0; j < 6; ++j) {
            // Bits fill each byte from the lowest up. Character 1, bit 2 is bit 8 of the stream,
            // which is the lowest bit of byte 1.
            const size_t bit = 6 * k + j;
            // The last character may carry bits past the final byte. With n = 1 two characters
            // hold 12 bits, and the upper 4 are ignored.
            if (bit < 8 * n && ((v >> j) & 1))
                bytes[bit / 8] = char(bytes[bit / 8] | (1 << (bit % 8)));
        }
    }
    return true;
}

// Builds text with the look of a patcher, its size set by the number of boxes. The changing ids
// and numbers keep the compressed body long enough to span several lines.
std::string pseudo_json(size_t boxes) {
    std::string s = "{\n\t\"patcher\" : \t{\n\t\t\"boxes\" : [ ";
    for (size_t i = 0; i < boxes; ++i)
        s += "\t{ \"box\" : { \"id\" : \"obj-" + std::to_string(i) + "\", \"text\" : \"metro " +
             std::to_string(i * 37 % 1000) + "\" } },\n";
    return s + " ]\n\t}\n}\n";
}

std::string random_bytes(size_t n, unsigned seed) {
    // Seeded by the caller, so a failing run can be repeated with the same bytes.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = char(rng());
    return s;
}

// Each line must be closed by a carriage return, the last one included. Anything after the last
// return is not added to the result and fails the check.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1)
        lines.push_back(text.substr(at, cr - at));
    EXPECT_EQ(at, text.size()) << "the text ends with a carriage return";
    return lines;
}

TEST(CompressedText, WrittenLayoutFollowsTheFormat) {
    const std::string json = pseudo_json(60);
    Handle out;
    ASSERT_EQ(compression_compressjson(json.data(), qlong(json.size()), out.h), 0);
    const std::string text = out.text();
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const std::vector<std::string> lines = lines_of(text);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "<pre><code>");
    EXPECT_EQ(lines[1], kBegin);
    EXPECT_EQ(lines[lines.size() - 2], kEnd);
    EXPECT_EQ(lines.back(), "</code></pre>");
    std::string body;
    // Skips the tag and begin marker in front and the end marker and closing tag behind. Writing
    // the bound as i + 2 avoids an unsigned subtraction.
    for (size_t i = 2; i + 2 < lines.size(); ++i) {
        // Body lines are exactly 60 characters, except the last, which holds the remaining 1 to
        // 60.
        const bool last = i + 3 == lines.size();
        if (last)
            EXPECT_TRUE(!lines[i].empty() && lines[i].size() <= 60) << lines[i];
        else
            EXPECT_EQ(lines[i].size(), 60u) << "line " << i;
        body += lines[i];
    }

    // The handle's size is fixed by the body's length; the rest is zeros.
    const qlong t = qlong(body.size());
    // The frame takes 12 + 39 + 39 + 14 = 104 characters with its line ends, and the body one more
    // per line. For t = 600 the text is 600 + 10 + 104 = 714 characters and the handle 600 + 10 +
    // 115 = 725, leaving 11 zeros.
    EXPECT_EQ(out.size(), t + (t + 12) / 60 + 115);
    EXPECT_EQ(out.bytes().find_first_not_of('\0', text.size()), std::string::npos);

    std::string compressed;
    // Decoded by the test's own reader and then by zlib, so an error made alike in the library's
    // writer and reader would not go unnoticed.
    ASSERT_TRUE(reference_decode(body, compressed)) << body.substr(0, 80);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(uint8_t(compressed[0]), 0x78) << "zlib, 32 KB window";
    EXPECT_EQ(uint8_t(compressed[1]), 0xDA) << "level 9";
    std::string inflated(json.size(), '\0');
    uLongf size = uLongf(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &size,
                         reinterpret_cast<const Bytef *>(compressed.data()), uLong(compressed.size())),
              Z_OK);
    // The buffer had exactly the expected size, so the size zlib reports is compared as well: a
    // shorter result must not pass.
    EXPECT_EQ(size, json.size());
    EXPECT_EQ(inflated, json);
}

TEST(CompressedText, HeadlessLayoutIsTheBodyAlone) {
    const std::string json = pseudo_json(40);
    Handle out;
    ASSERT_EQ(compression_compressjson_headless(json.data(), qlong(json.size()), out.h), 0);
    const std::string body = out.text();
    const qlong t = qlong(body.size());
    // Padding exists here too, although the body has no line ends: for t = 120 the handle has 120
    // + 2 + 11 = 133 bytes. Callers have to stop at the first zero.
    EXPECT_EQ(out.size(), t + t / 60 + 11);
    EXPECT_EQ(body.find_first_not_of("0123456789.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+"),
              std::string::npos);
    // The same encoded data as the framed text carries in its lines.
    const std::vector<std::string> lines = lines_of(compress(json));
    std::string framed;
    for (size_t i = 2; i + 2 < lines.size(); ++i)
        framed += lines[i];
    EXPECT_EQ(body, framed);
}

// The written count covers the compressed bytes, not the payload, so the decoder has to find the
// payload's size while inflating. The run of 200000 equal characters tests that growth, and the
// random bytes test a body that does not shrink.
TEST(CompressedText, EveryPayloadRoundTrips) {
    const struct {
        const char *what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"one byte", "{"},
        {"small object", "{ \"a\" : 1 }"},
        {"zero bytes inside", "a\0b\0\0c"s},
        {"patcher-like", pseudo_json(500)},
        {"over 32 KB of output in 1 KB of input", std::string(200000, 'x')},
        {"incompressible", random_bytes(70000, 7)},
    };
    for (const auto &c : cases) {
        for (bool headless : {false, true}) {
            const std::string text = compress(c.data, headless);
            EXPECT_EQ(decompress(text, headless), c.data) << c.what << (headless ? " (headless)" : "");
        }
        // Recognition is checked on the framed form, since it looks for the begin marker, which
        // the headless form does not have.
        const std::string text = compress(c.data);
        EXPECT_EQ(compression_istextcompressedjson(text.c_str(), qlong(text.size())), 1) << c.what;
    }
}

TEST(CompressedText, FoundInsideOtherTextWithAnyLineEnds) {
    const std::string json = pseudo_json(80);
    const std::string written = compress(json);
    // Writes the same text with another line end in place of each carriage return. An end with
    // blanks after it stands for text that was indented when pasted.
    auto replaced = [&](const std::string &end) {
        std::string s;
        for (char c : written)
            s += c == '\r' ? end : std::string(1, c);
        return s;
    };
    // The removed tags are 12 and 14 characters long, counting their carriage returns. The last
    // row shows that the first end marker closes the text: a second begin marker after it does no
    // harm.
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"as written", written},
        {"line feeds", replaced("\n")},
        {"carriage return and line feed", replaced("\r\n")},
        {"indented lines", replaced("\n    ")},
        {"inside a message", "Look at this patch:\n\n" + replaced("\r\n") + "\nthanks -- me ---\n"},
        {"without the tags", written.substr(12, written.size() - 12 - 14)},
        {"text after the end marker", written + kBegin + "\rgarbage\r"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compression_istextcompressedjson(c.text.data(), qlong(c.text.size())), 1) << c.what;
        EXPECT_EQ(decompress(c.text), json) << c.what;
    }
}

TEST(CompressedText, BeginMarkerNeedsRoomBeforeTheLength) {
    // The marker starts at offset 5 and ends at 43. It is found with a length of 44 but not of 43,
    // so at least one byte must follow it within the length.
    const std::string at5 = "12345" + kBegin + "\r";
    struct Case {
        const char *what;
        const char *text;
        qlong length;
        qlong found;
    } cases[] = {
        {"marker 39 bytes before the length", at5.c_str(), 5 + 39, 1},
        {"marker 38 bytes before the length", at5.c_str(), 5 + 38, 0},
        {"length cuts the marker", at5.c_str(), 20, 0},
        {"zero length", at5.c_str(), 0, 0},
        {"negative length", at5.c_str(), -1, 0},
        {"null text", nullptr, 100, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compression_istextcompressedjson(c.text, c.length), c.found) << c.what;

    // A zero byte ends the search even though the length goes on, so the marker behind it is not
    // found.
    std::string zero_first = "ab" + kBegin + "\r";
    zero_first[1] = '\0';
    EXPECT_EQ(compression_istextcompressedjson(zero_first.data(), qlong(zero_first.size())), 0);

    // The decoder searches the same way: a written text cut one byte after
    // its begin marker is found, and its missing body is refused.
    const std::string written = compress("{}");
    const qlong after_marker = qlong(written.find(kBegin) + kBegin.size());
    EXPECT_EQ(compression_istextcompressedjson(written.data(), after_marker + 1), 1);
    EXPECT_EQ(compression_istextcompressedjson(written.data(), after_marker), 0);
    // The first length misses the marker and the second finds it with no body behind it. Both must
    // end in the same refusal, with the handle untouched.
    for (qlong length : {after_marker, after_marker + 1}) {
        Handle out("kept");
        EXPECT_EQ(compression_decompressjson(written.data(), length, out.h), -1) << length;
        EXPECT_EQ(out.bytes(), "kept");
    }
    Handle out("kept");
    EXPECT_EQ(compression_decompressjson(nullptr, 10, out.h), -1);
    EXPECT_EQ(compression_decompressjson(written.data(), qlong(written.size()), nullptr), -1);
    EXPECT_EQ(compression_decompressjson_headless(nullptr, 10, out.h), -1);
    EXPECT_EQ(out.bytes(), "kept");
}

// Each damage makes the whole text unreadable: nothing partial is handed
// on, and the caller's handle keeps what it held.
TEST(CompressedText, DamagedBodyIsRefused) {
    const std::string json = pseudo_json(120);
    const std::string written = compress(json);
    // One more than the marker's end, to step over its carriage return; this is where the decimal
    // count begins.
    const size_t body = written.find(kBegin) + kBegin.size() + 1;
    const size_t end = written.find(kEnd);
    const size_t middle = body + (end - body) / 2;
    // Swaps a character with its neighbour in the alphabet, so the result is still a valid
    // character and the damage has to be noticed in the data itself. The argument must be in the
    // alphabet: a carriage return would give an index out of range.
    auto flip_low_bit = [](char c) {
        static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        return alphabet[alphabet.find(c) ^ 1];
    };
    const struct {
        const char *what;
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"a data character changed", [&](std::string &s) {
             // The middle may fall on a line end. The character after it is data, because body
             // lines are never empty.
             if (s[middle] == '\r')
                 s[middle + 1] = flip_low_bit(s[middle + 1]);
             else
                 s[middle] = flip_low_bit(s[middle]);
         }},
        {"the count changed", [&](std::string &s) { s[body] = s[body] == '9' ? '1' : char(s[body] + 1); }},
        {"a count too large to allocate", [&](std::string &s) { s.insert(body, "99999999999"); }},
        {"no count", [&](std::string &s) { s.erase(body, s.find('.', body) - body); }},
        {"a character missing", [&](std::string &s) { s.erase(middle, 1); }},
        {"a stray letter", [&](std::string &s) { s.insert(middle, "Q"); }},
        {"the last line missing", [&](std::string &s) {
             // The byte at end - 1 is the return closing the last body line. Searching back from
             // end - 2 finds the one before it, and the last line starts right after that.
             const size_t last = s.rfind('\r', end - 2) + 1;
             s.erase(last, end - last);
         }},
        {"no end marker, text cut", [&](std::string &s) { s.resize(end); }},
        {"the check value damaged", [&](std::string &s) {
             // The next to last character: wholly data, its low bit in
             // the Adler-32 trailer.
             size_t p = end - 3;
             // When the last line holds a single character, this position is the line end before
             // it, and the wanted character is one further back.
             if (s[p] == '\r')
                 --p;
             s[p] = flip_low_bit(s[p]);
         }},
        {"an empty body", [&](std::string &s) { s.erase(body, end - body); }},
    };
    for (const auto &c : cases) {
        std::string text = written;
        c.damage(text);
        // Makes sure that the damage really changed something; otherwise the refusal below would
        // be tested on a sound text.
        ASSERT_NE(text, written) << c.what;
        Handle out("kept");
        EXPECT_EQ(compression_decompressjson(text.data(), qlong(text.size()), out.h), -1) << c.what;
        EXPECT_EQ(out.bytes(), "kept") << c.what;
    }

    // The same for the headless form.
    const std::string headless = compress(json, true);
    // In turn: one character short, one too many, a count that does not fit the data, no count at
    // all, and an empty text. The number of characters has to match the count exactly, in both
    // directions.
    for (const std::string &text :
         {headless.substr(0, headless.size() - 1), headless + "A", "7." + headless.substr(headless.find('.') + 1),
          headless.substr(headless.find('.') + 1), ""s}) {
        Handle out("kept");
        EXPECT_EQ(compression_decompressjson_headless(text.data(), qlong(text.size()), out.h), -1) << text.size();
        EXPECT_EQ(out.bytes(), "kept");
    }
}

TEST(CompressedText, RefusedArgumentsAndMemoryLeaveTheHandle) {
    Handle out("kept");
    EXPECT_EQ(compression_compressjson(nullptr, 3, out.h), -1);
    EXPECT_EQ(compression_compressjson("abc", -1, out.h), -1);
    EXPECT_EQ(compression_compressjson("abc", 3, nullptr), -1);
    EXPECT_EQ(compression_compressjson_headless(nullptr, 3, out.h), -1);
    EXPECT_EQ(out.bytes(), "kept");
    // A null pointer is refused only together with a length above zero. With length 0 it is an
    // empty payload and compresses normally.
    EXPECT_EQ(compression_compressjson(nullptr, 0, out.h), 0) << "nothing to compress";

    const std::string text = compress("{ \"x\" : 1 }");
    Handle target("kept");
    // The text and the target handle are made before the failure is armed, so that it strikes
    // inside the call under test and not in the preparation.
    qor::alloc_fail_next(1);
    EXPECT_EQ(compression_decompressjson(text.data(), qlong(text.size()), target.h), -1);
    // Disarmed again before anything else allocates, since a failure left pending could hit the
    // checks that follow.
    qor::alloc_fail_next(0);
    EXPECT_EQ(target.bytes(), "kept");
    qor::alloc_fail_next(1);
    EXPECT_EQ(compression_compressjson("abc", 3, target.h), -1);
    qor::alloc_fail_next(0);
}

} // namespace
