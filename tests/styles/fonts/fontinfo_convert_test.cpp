// Legacy-encoded text to UTF-8: the encoding table, text with zero bytes
// inside (whose output was once sized from the text before its first
// zero), failures that hand out nothing and post the status, text that
// was decoded as Mac Roman by mistake, and a handle's text replaced only
// on success.
#include "styles/fonts/font_tables.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qor::test {
namespace {

class FontInfoConvert : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
};

// The converted bytes (zeros included, terminator excluded) and the
// status; "<none>" when nothing was handed out.
std::pair<qlong, std::string> convert(const std::string &text, qlong encoding,
                                      bool reconvert = false) {
    char *out = nullptr;
    const qlong status =
        reconvert ? fontinfo_reconvert(nullptr, text.data(), qlong(text.size()), encoding, &out)
                  : fontinfo_convert(nullptr, text.data(), qlong(text.size()), encoding, &out);
    if (!out)
        return {status, "<none>"};
    const size_t size = size_t(sysmem_ptrsize(out));
    EXPECT_GE(size, 1u);
    EXPECT_EQ(out[size - 1], 0) << "terminated";
    std::string bytes(out, size - 1);
    sysmem_freeptr(out);
    return {status, bytes};
}

TEST_F(FontInfoConvert, LegacyEncodingsBecomeUtf8) {
    struct Case {
        qlong encoding;
        const char *text;
        const char *utf8;
    } cases[] = {
        {0, "caf\x8E \xC9", "caf\xC3\xA9 \xE2\x80\xA6"},     // Mac Roman
        {1, "\x82\xA0\x83\x4A", "\xE3\x81\x82\xE3\x82\xAB"}, // Japanese
        {2, "\xA4\xA4", "\xE4\xB8\xAD"},                     // traditional Chinese
        {3, "\xB0\xA1", "\xEA\xB0\x80"},                     // Korean
        {25, "\xD6\xD0", "\xE4\xB8\xAD"},                    // simplified Chinese
        {7, "\x80", "\xD0\x90"},                             // Mac Cyrillic
        {0x0201, "\xE9", "\xC3\xA9"},                        // ISO Latin 1
        {0x0500, "\x80", "\xE2\x82\xAC"},                    // Windows Latin 1
        {0x0820, "\x1B$B$\"\x1B(B", "\xE3\x81\x82"},         // ISO-2022-JP, shift state
        {0, "", ""},
    };
    for (const Case &c : cases) {
        auto [status, bytes] = convert(c.text, c.encoding);
        EXPECT_EQ(status, FONTINFO_CONVERT_DONE) << c.encoding;
        EXPECT_EQ(bytes, c.utf8) << c.encoding;
    }
}

TEST_F(FontInfoConvert, ZeroBytesInsideAreConvertedWithTheRest) {
    // Nothing before the first zero: the output must still hold all of it.
    std::string text(1, '\0');
    std::string expected(1, '\0');
    for (int i = 0; i < 300; ++i)
        text += "\xC9", expected += "\xE2\x80\xA6";
    auto [status, bytes] = convert(text, 0);
    EXPECT_EQ(status, FONTINFO_CONVERT_DONE);
    EXPECT_EQ(bytes, expected);
}

TEST_F(FontInfoConvert, FailuresPostTheStatusAndHandOutNothing) {
    struct Case {
        const char *what;
        std::string text;
        qlong encoding;
        qlong status;
    } cases[] = {
        {"no converter", "abc", 9999, FONTINFO_CONVERT_NOCONVERTER},
        {"no converter for the script", "abc", 6, FONTINFO_CONVERT_NOCONVERTER},
        {"cut-off sequence", "ab\x82", 1, -EINVAL},
        {"invalid sequence", "a\x81", 0x0500, -EILSEQ},
        {"UTF-8 past U+10FFFF", "\xF6\x8E\xAE\x8E", 0x08000100, -EILSEQ},
    };
    for (const Case &c : cases) {
        PostCapture posts;
        auto [status, bytes] = convert(c.text, c.encoding);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(bytes, "<none>") << c.what;
        EXPECT_TRUE(posts.contains("error " + std::to_string(c.status) + " converting text"))
            << c.what;
    }
    PostCapture posts;
    char *out = reinterpret_cast<char *>(&posts); // must stay as it was
    char *const before = out;
    EXPECT_EQ(fontinfo_convert(nullptr, nullptr, 3, 0, &out), FONTINFO_CONVERT_BADARG);
    EXPECT_EQ(fontinfo_convert(nullptr, "abc", -1, 0, &out), FONTINFO_CONVERT_BADARG);
    EXPECT_EQ(fontinfo_reconvert(nullptr, "abc", 3, 0, nullptr), FONTINFO_CONVERT_BADARG);
    EXPECT_EQ(out, before);
    EXPECT_EQ(posts.count("converting text"), 3u);
}

TEST_F(FontInfoConvert, ReconvertUndoesAMistakenMacRomanDecoding) {
    // The Japanese bytes 82 A0 read as Mac Roman gave "Ç†".
    auto [status, bytes] = convert("\xC3\x87\xE2\x80\xA0", 1, true);
    EXPECT_EQ(status, FONTINFO_CONVERT_DONE);
    EXPECT_EQ(bytes, "\xE3\x81\x82");
    // Text with a character Mac Roman lacks cannot have come from it.
    PostCapture posts;
    auto [failed, none] = convert("\xE4\xB8\xAD", 1, true);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(none, "<none>");
    EXPECT_TRUE(posts.contains("error -1 converting text"));
}

handle text_handle(const char *text) {
    handle h = sysmem_newhandle(qlong(std::strlen(text) + 1));
    std::memcpy(*h, text, std::strlen(text) + 1);
    return h;
}

TEST_F(FontInfoConvert, AHandleTakesTheResultOnlyOnSuccess) {
    handle h = text_handle("\xC3\x87\xE2\x80\xA0");
    fontinfo_reconverthandle(nullptr, h, 1);
    EXPECT_STREQ(*h, "\xE3\x81\x82");
    EXPECT_EQ(sysmem_handlesize(h), 4);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0) << "left unlocked as it was";

    PostCapture posts;
    sysmem_hlock(h);
    fontinfo_reconverthandle(nullptr, h, 9999);
    EXPECT_STREQ(*h, "\xE3\x81\x82");
    EXPECT_EQ(sysmem_handlesize(h), 4);
    EXPECT_NE(sysmem_lockhandle(h, 0), 0) << "left locked as it was";
    EXPECT_TRUE(posts.contains("converting text"));
    sysmem_freehandle(h);

    // Text without its terminator is read to the handle's end, no further.
    h = sysmem_newhandle(3);
    std::memcpy(*h,
                "\xC3\x87"
                "a",
                3);
    fontinfo_reconverthandle(nullptr, h, 0);
    EXPECT_STREQ(*h, "\xC3\x87"
                     "a");
    sysmem_freehandle(h);
    fontinfo_reconverthandle(nullptr, nullptr, 0);
}

} // namespace
} // namespace qor::test
