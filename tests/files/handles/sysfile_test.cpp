// File handles and buffered streams: reading and writing, positions and
// length, text with its encodings and line breaks, and streams over files
// and memory.
#include "qor/object.h"
#include "support/temp_folder.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Every test gets a fresh temporary folder, filled through put and checked through get behind the
// library's back, so what a handle wrote is compared with what really stands in the file.
class Files : public ::testing::Test {
public:
    // A fatal failure here makes the test framework skip the test body, so no test runs with a
    // path id that was never filled in.
    void SetUp() override { ASSERT_EQ(path_frompathname(dir.c_str(), &path, nullptr), 0); }
    void put(const std::string &name, const std::string &bytes) { temp.put(name, bytes); }
    std::string get(const std::string &name) { return temp.text(name); }
    qor::test::TempFolder temp{"qor_sysfile"};
    // Members are initialised in the order they are declared, so temp has to stay above this
    // reference to its member.
    const std::string &dir = temp.dir;
    int16_t path = 0;
};

TEST_F(Files, ReadWritePositionsAndLength) {
    filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("data", path, 0, &fh), 0);
    // The count goes both ways: the bytes asked for go in, the bytes moved come out, so it is set
    // again before each transfer.
    qlong count = 5;
    EXPECT_EQ(sysfile_write(fh, &count, "hello"), 0);
    EXPECT_EQ(count, 5);
    qlong size = 0;
    EXPECT_EQ(sysfile_geteof(fh, &size), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 1), 0);
    char buf[16] = {};
    count = 16;
    // The end of the file cut the read short.
    EXPECT_EQ(sysfile_read(fh, &count, buf), SYSFILE_ERR_EOF);
    EXPECT_EQ(count, 4);
    // Comparing as a C string works because buf started zeroed and only four of its 16 bytes were
    // filled.
    EXPECT_STREQ(buf, "ello");
    // Two back from the length of 5 is position 3, so only "lo" is left to read.
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMLEOF, -2), 0);
    count = 16;
    EXPECT_EQ(sysfile_read(fh, &count, buf), SYSFILE_ERR_EOF);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sysfile_seteof(fh, 2), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(get("data"), "he");

    ASSERT_EQ(path_opensysfile("data", path, &fh, PATH_READ_PERM), 0);
    handle h = nullptr;
    EXPECT_EQ(sysfile_readtohandle(fh, &h), 0);
    // The size comes from the handle, since the loaded bytes are not taken to end in a zero.
    EXPECT_EQ(std::string(*h, size_t(sysmem_handlesize(h))), "he");
    sysmem_freehandle(h);
    count = 1;
    EXPECT_NE(sysfile_write(fh, &count, "x"), 0); // opened for reading only
    EXPECT_EQ(sysfile_close(fh), 0);
    count = 1;
    EXPECT_EQ(sysfile_read(nullptr, &count, buf), SYSFILE_ERR_PARAM);
}

// Writes the bytes to a file, reads them back as text and returns what the handle holds, also when
// the read is expected to fail: the refused cases check the bytes left behind.
std::string read_text(Files &t, const std::string &bytes, qlong flags, qerr expected = 0) {
    t.put("text", bytes);
    filehandle fh = nullptr;
    EXPECT_EQ(path_opensysfile("text", t.path, &fh, PATH_READ_PERM), 0);
    handle h = sysmem_newhandle(0);
    EXPECT_EQ(sysfile_readtextfile(fh, h, 0, flags), expected);
    // Copied by size, as some texts hold zero bytes, and before the handle is freed.
    std::string out(*h, size_t(sysmem_handlesize(h)));
    sysmem_freehandle(h);
    sysfile_close(fh);
    return out;
}

TEST_F(Files, TextIsReadAsUtf8) {
    // Strings with zero bytes carry an explicit length. In the ten-byte UTF-16 case, D83D and DE00
    // are a surrogate pair for U+1F600, which becomes the four bytes F0 9F 98 80.
    struct Case {
        std::string bytes;
        qlong flags;
        std::string text;
        qerr result;
    } cases[] = {
        {"a\r\nb\rc\nd", SYSFILE_TEXT_LINEFEEDS, "a\nb\nc\nd", 0},
        {"a\r\nb", 0, "a\r\nb", 0},
        {"\xEF\xBB\xBFx", 0, "x", 0},
        {"\xEF\xBB\xBFx", SYSFILE_TEXT_KEEP_ENCODING, "\xEF\xBB\xBFx", 0},
        {std::string("\xFF\xFE"
                     "a\0\xE9\0\x3D\xD8\x00\xDE",
                     10),
         0, "a\xC3\xA9\xF0\x9F\x98\x80", 0},
        {std::string("\xFE\xFF\0a\0\r\0\n", 8), SYSFILE_TEXT_LINEFEEDS, "a\n", 0},
        // A conversion that is not clean, and binary contents, are refused
        // with the bytes as read left in the handle.
        {std::string("\xFF\xFE\x00\xD8", 4), 0, std::string("\xFF\xFE\x00\xD8", 4), -1},
        {std::string("bin\0\0ary", 8), 0, std::string("bin\0\0ary", 8), -1},
        {"caf\x8E", 0, "caf\xC3\xA9", 0}, // no UTF-8: guessed Mac Roman
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_text(*this, c.bytes, c.flags, c.result), c.text) << c.bytes;
}

TEST_F(Files, TextIsWrittenWithLineFeeds) {
    filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("out", path, 0, &fh), 0);
    // Twenty older bytes make a leftover tail visible: the new text is only seven bytes long, and
    // the file must end with it.
    qlong count = 20;
    sysfile_write(fh, &count, "older and longer....");
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    handle h = sysmem_newhandle(9);
    // Nine bytes take in the literal's own closing zero, so the text ends in two zeros. One is
    // dropped as the terminator and the other is written.
    memcpy(*h, "a;\rb\r\nc\0", 9);
    EXPECT_EQ(sysfile_writetextfile(fh, h, SYSFILE_TEXT_LINEFEEDS), 0);
    sysfile_close(fh);
    EXPECT_EQ(get("out"), std::string("a;\nb\nc\0", 7));
    sysmem_freehandle(h);
}

TEST_F(Files, StreamsReadAndWriteThroughTheirBuffer) {
    std::string big;
    // The letters repeat every 26 bytes, so neighbours differ and a position off by one shows.
    for (int i = 0; i < 1500; ++i)
        big += char('a' + i % 26);
    toolfile *w = toolfile_new("stream", path, FOURCC('q', 'o', 'r', 'b'));
    ASSERT_TRUE(w);
    EXPECT_EQ(toolfile_fwrite(w, big.data(), qlong(big.size())), qlong(big.size()));
    EXPECT_EQ(toolfile_length(w), 1500);
    // Position 1499 is the last byte, so the next byte replaces it instead of lengthening the
    // file.
    toolfile_seek(w, 1499);
    toolfile_putc(w, 'Z');
    EXPECT_EQ(toolfile_error(w), 0);
    // The stream goes before the file is looked at, so anything it still buffered must have been
    // written by then.
    freeobject(w);
    big[1499] = 'Z';
    EXPECT_EQ(get("stream"), big);

    toolfile *r = toolfile_new("stream", path, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(toolfile_length(r), 1500);
    std::string back(1500, 0);
    EXPECT_EQ(toolfile_fread(r, back.data(), 1500), 1500);
    EXPECT_EQ(back, big);
    EXPECT_EQ(toolfile_getc(r), -1);
    EXPECT_EQ(toolfile_putc(r, 'x'), -1); // a reader does not write
    toolfile_seek(r, 600);
    EXPECT_EQ(toolfile_getc(r), big[600]);
    // Loading the rest keeps the bytes already buffered.
    EXPECT_EQ(toolfile_burp(r), 0);
    // After the load, length and positions count from where the stream stood: 601 bytes were
    // behind it, 899 remain, and old position 1499 is now 898.
    EXPECT_EQ(toolfile_length(r), 1500 - 601);
    EXPECT_EQ(toolfile_getc(r), big[601]);
    toolfile_seek(r, 898);
    EXPECT_EQ(toolfile_getc(r), 'Z');
    EXPECT_EQ(toolfile_getc(r), -1);
    freeobject(r); // the loaded memory goes with it

    EXPECT_EQ(toolfile_new("missing", path, 0), nullptr);
    EXPECT_EQ(g_qor_fileerror, SYSFILE_ERR_NOTFOUND);
}

TEST_F(Files, StreamsOverAHandle) {
    handle h = sysmem_newhandle(4);
    memcpy(*h, "\x02\x00\x00\x00", 4);
    toolfile *m = toolfile_fromhandle(h, 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(toolfile_length(m), 3);
    unsigned char head[4] = {};
    EXPECT_EQ(toolfile_fread(m, head, 4), 3);
    EXPECT_EQ(toolfile_check(m, 2), 0);
    EXPECT_EQ(toolfile_check(m, 1), 1);
    EXPECT_EQ(toolfile_putc(m, 7), 0);
    EXPECT_EQ(toolfile_getc(m), 7);
    freeobject(m);
    // The handle outlived the stream, unlocked again.
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    // A length beyond the handle is cut to the handle's own four bytes.
    m = toolfile_fromhandle(h, 100);
    EXPECT_EQ(toolfile_length(m), 4);
    toolfile_freedata(m);
    EXPECT_EQ(toolfile_getc(m), -1);
    freeobject(m);
}

} // namespace
