// Windows of files and of memory, positions in every mode, and 64-bit
// positions and lengths of plain files.
#include "files/handles/sysfile_internal.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Each byte's value is its own offset, from 0 to 199, so a read from the wrong place gives the
// wrong bytes.
std::string bytes200() {
    std::string s;
    for (int i = 0; i < 200; ++i)
        s += char(i);
    return s;
}

// Most checks here run once on a file and once on memory with equal contents, which shows where
// the two kinds of handle agree and where their answers differ.
class Windows : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &path, nullptr), 0);
        temp.put("data", bytes200());
    }
    // Memory opened here is not handed over to the file handle, so the fixture frees it, after the
    // test has closed the handle on it.
    void TearDown() override {
        if (memory)
            sysmem_freehandle(memory);
    }
    // The same 200 bytes behind either kind of handle.
    filehandle open(bool in_memory) {
        filehandle fh = nullptr;
        if (in_memory) {
            const std::string b = bytes200();
            // Only one memory handle is remembered for TearDown, so a test may ask for memory
            // once; a second call would lose the first.
            memory = sysmem_newhandle(200);
            std::memcpy(*memory, b.data(), 200);
            EXPECT_EQ(sysfile_openhandle(memory, SYSFILE_WRITABLE, &fh), 0);
        } else {
            EXPECT_EQ(path_opensysfile("data", path, &fh, PATH_RW_PERM), 0);
        }
        return fh;
    }
    qor::test::TempFolder temp{"qor_sysfile_window"};
    int16_t path = 0;
    handle memory = nullptr;
};

qlong pos(filehandle fh) {
    qlong at = -1;
    EXPECT_EQ(sysfile_getpos(fh, &at), 0);
    return at;
}

TEST_F(Windows, PositionsStayInsideTheWindow) {
    // A window of 100 bytes at offset 50; each step moves from where the
    // one before left the position.
    struct Step {
        // The order of the steps matters. From 100, ten back from the end gives 90, then -1000
        // stops at 0, +30 gives 30 and -5 gives 25. The steps with INT64_MAX and INT64_MIN start
        // at 40, where a plain sum would overflow or leave the window. An unknown mode answers 0
        // and moves nothing.
        qlong mode, offset, position;
    } steps[] = {
        {SYSFILE_FROMSTART, 120, 100}, {SYSFILE_FROMLEOF, -10, 90}, {SYSFILE_FROMMARK, -1000, 0},
        {SYSFILE_FROMMARK, 30, 30},    {SYSFILE_FROMMARK, -5, 25},  {SYSFILE_ATMARK, 70, 25},
        {SYSFILE_FROMSTART, -5, 0},    {SYSFILE_FROMLEOF, 5, 100},  {SYSFILE_FROMLEOF, -500, 0},
        {SYSFILE_FROMMARK, 1000, 100}, {SYSFILE_FROMMARK, -1, 100}, // at the end nothing moves
        {SYSFILE_FROMSTART, 40, 40},   {SYSFILE_FROMMARK, INT64_MAX, 100},
        {SYSFILE_FROMSTART, 40, 40},   {SYSFILE_FROMMARK, INT64_MIN, 0},
        {7, 12, 0},
    };
    for (bool in_memory : {false, true}) {
        SCOPED_TRACE(in_memory ? "memory" : "file");
        filehandle fh = open(in_memory);
        ASSERT_EQ(qor::sysfile_subfile(fh, 50, 100), 0);
        for (const Step &s : steps) {
            SCOPED_TRACE(testing::Message() << s.mode << " " << s.offset);
            EXPECT_EQ(sysfile_setpos(fh, s.mode, s.offset), 0);
            EXPECT_EQ(pos(fh), s.position);
            qlong raw = 0;
            EXPECT_EQ(qor::sysfile_getrawpos(fh, &raw), 0);
            // The raw position counts from the start of the whole file or memory, so it stays 50
            // ahead: 90 in the window is 140.
            EXPECT_EQ(raw, 50 + s.position);
        }
        qlong n = 0;
        EXPECT_EQ(sysfile_geteof(fh, &n), 0);
        EXPECT_EQ(n, 100);
        EXPECT_EQ(sysfile_close(fh), 0);
    }
}

TEST_F(Windows, ReadsEndAtTheWindowAndNothingIsWritten) {
    for (bool in_memory : {false, true}) {
        SCOPED_TRACE(in_memory ? "memory" : "file");
        filehandle fh = open(in_memory);
        ASSERT_EQ(qor::sysfile_subfile(fh, 50, 100), 0);
        ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 90), 0);
        char buf[32] = {};
        qlong count = 20;
        EXPECT_EQ(sysfile_read(fh, &count, buf), 0);
        // Only ten bytes lie between 90 and the window's end. Being cut short by the window is no
        // error, as long as something was read.
        EXPECT_EQ(count, 10);
        EXPECT_EQ(std::string(buf, 10), bytes200().substr(140, 10));
        count = 20;
        // At the end a file window answers the end of the file; memory
        // answers nothing read.
        EXPECT_EQ(sysfile_read(fh, &count, buf), in_memory ? 0 : SYSFILE_ERR_EOF);
        EXPECT_EQ(count, 0);
        // The uncached read cuts at the window's end the same way.
        ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 95), 0);
        count = 20;
        EXPECT_EQ(qor::sysfile_readnocache(fh, &count, buf), 0);
        EXPECT_EQ(std::string(buf, 5), bytes200().substr(145, 5));
        if (!in_memory) {
            // A window on a file refuses both ways of writing. This is checked for files only, as
            // is cutting the length.
            count = 3;
            EXPECT_EQ(sysfile_write(fh, &count, "xyz"), -1);
            EXPECT_EQ(qor::sysfile_writenocache(fh, &count, "xyz"), -1);
            // Cutting a file to its window's length would lose the rest.
            EXPECT_EQ(sysfile_seteof(fh, 10), -1);
        }
        EXPECT_EQ(sysfile_close(fh), 0);
    }
    EXPECT_EQ(temp.text("data"), bytes200());
}

TEST_F(Windows, AMemoryWindowMustLieInsideItsMemory) {
    filehandle fh = open(true);
    // The first window would end at 201, one past the 200 bytes. The second starts past the end,
    // so even a length of 0 does not save it. The third ends exactly at 200 and fits.
    EXPECT_EQ(qor::sysfile_subfile(fh, 150, 51), -1);
    EXPECT_EQ(qor::sysfile_subfile(fh, 201, 0), -1);
    EXPECT_EQ(qor::sysfile_subfile(fh, 150, 50), 0);
    char buf[64];
    qlong count = 64;
    EXPECT_EQ(sysfile_read(fh, &count, buf), 0);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(std::string(buf, 50), bytes200().substr(150));
    EXPECT_EQ(sysfile_close(fh), 0);
}

TEST_F(Windows, PlainFilesHold64BitPositions) {
    // A sparse file past 4 GB: positions, lengths and a window beyond the
    // 32-bit range.
    const qlong far = (qlong(1) << 32) + 1000;
    filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("big", path, 0, &fh), 0);
    // Positions on a plain file may go past its end. The write that follows leaves a gap, so the
    // file is over 4 GB long but holds only five written bytes.
    ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, far), 0);
    qlong count = 5;
    ASSERT_EQ(sysfile_write(fh, &count, "hello"), 0);
    qlong n = 0;
    EXPECT_EQ(sysfile_geteof(fh, &n), 0);
    EXPECT_EQ(n, far + 5);
    EXPECT_EQ(pos(fh), far + 5);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMMARK, -3), 0);
    EXPECT_EQ(pos(fh), far + 2);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_ATMARK, 99), 0);
    EXPECT_EQ(pos(fh), far + 2);
    // The window covers bytes 1 to 3 of "hello" and puts the position at its own start.
    ASSERT_EQ(qor::sysfile_subfile_64(fh, far + 1, 3), 0);
    EXPECT_EQ(pos(fh), 0);
    char buf[8] = {};
    count = 8;
    EXPECT_EQ(sysfile_read(fh, &count, buf), 0);
    EXPECT_EQ(std::string(buf, size_t(count)), "ell");
    EXPECT_EQ(sysfile_close(fh), 0);
    // Opened afresh because a file window refuses a new length; the new handle covers the whole
    // file again.
    ASSERT_EQ(path_opensysfile("big", path, &fh, PATH_RW_PERM), 0);
    EXPECT_EQ(sysfile_seteof(fh, 3), 0);
    EXPECT_EQ(sysfile_geteof(fh, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(sysfile_close(fh), 0);
}

TEST_F(Windows, PlatformFailuresComeBackAsFileErrors) {
    filehandle fh = open(false);
    qor::FileCalls failing = qor::system_file_calls();
    failing.read = [](int, void *, size_t) -> ssize_t { return errno = EIO, -1; };
    failing.write = [](int, const void *, size_t) -> ssize_t { return errno = ENOSPC, -1; };
    failing.lseek = [](int, off_t, int) -> off_t { return errno = EBADF, -1; };
    char buf[4];
    {
        // The replaced calls last for this block only, so the close below uses the real ones.
        qor::ScopedFileCalls scope(failing);
        qlong count = 4;
        EXPECT_EQ(sysfile_read(fh, &count, buf), SYSFILE_ERR_IO);
        // A failed read sets the count to 0, so a caller going by the count alone takes no bytes
        // from buf.
        EXPECT_EQ(count, 0);
        count = 4;
        EXPECT_EQ(sysfile_write(fh, &count, "abcd"), SYSFILE_ERR_DISKFULL);
        qlong at = 77;
        EXPECT_EQ(sysfile_getpos(fh, &at), SYSFILE_ERR_PARAM);
        EXPECT_EQ(at, 77); // stored only on success
    }
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(temp.text("data"), bytes200());
}

TEST_F(Windows, UncachedTransfersOfPlainFiles) {
    filehandle fh = open(false);
    qlong count = 4;
    EXPECT_EQ(qor::sysfile_writenocache(fh, &count, "WXYZ"), 0);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 2), 0);
    char buf[4] = {};
    count = 4;
    EXPECT_EQ(qor::sysfile_readnocache(fh, &count, buf), 0);
    // Position 2 lies in the middle of the four new bytes, so the read returns the last two of
    // them and then old bytes 4 and 5.
    EXPECT_EQ(std::string(buf, 4), std::string("YZ") + bytes200().substr(4, 2));
    // At the end: the platform's end of file; the count stays as asked.
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMLEOF, -1), 0);
    count = 4;
    EXPECT_EQ(qor::sysfile_readnocache(fh, &count, buf), SYSFILE_ERR_EOF);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(temp.text("data"), "WXYZ" + bytes200().substr(4));
    filehandle mem = open(true);
    count = 1;
    // The memory was opened writable, yet the uncached write still refuses it.
    EXPECT_EQ(qor::sysfile_writenocache(mem, &count, "x"), -1);
    EXPECT_EQ(sysfile_close(mem), 0);
}

TEST_F(Windows, SpoolCopyIntoAFileCutsItsOlderTail) {
    temp.put("old", std::string(5000, 'o'));
    filehandle src = open(true), dst = nullptr;
    ASSERT_EQ(path_opensysfile("old", path, &dst, PATH_RW_PERM), 0);
    // The copy takes bytes 10 to 29 only, so the target must shrink from 5,000 bytes to 20.
    ASSERT_EQ(qor::sysfile_subfile(src, 10, 20), 0);
    EXPECT_EQ(sysfile_spoolcopy(src, dst, 0), 0);
    EXPECT_EQ(sysfile_close(dst), 0);
    EXPECT_EQ(sysfile_close(src), 0);
    EXPECT_EQ(temp.text("old"), bytes200().substr(10, 20));
}

} // namespace
