// The buffered byte stream: refills of 512 bytes and the sticky end, the
// lazy block write and the final flush, failed reads and writes losing no
// byte, the version check, and memory streams (lock state, appending,
// pulling a file in).
#include "files/toolfile/toolfile_internal.h"
#include "platform/files/scoped_file_calls.h"
#include "support/temp_folder.h"

#include "qor/object.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::FileCalls;
using qor::ScopedFileCalls;

// Every read and write the streams make, by size, and a switch that makes
// the next ones fail the way a failing disk would.
struct CallLog {
    // A read is logged by what it returned, so an end-of-file read appears as 0. A write is logged
    // by the size asked for, before it is made.
    static inline std::vector<ssize_t> reads, writes;
    static inline bool fail_reads = false, fail_writes = false;
    static ssize_t read(int fd, void *bytes, size_t n) {
        // Answering before the log is touched means a refused call leaves no entry, so tests can
        // count only the calls that reached the system.
        if (fail_reads) {
            errno = EIO;
            return -1;
        }
        const ssize_t got = qor::system_file_calls().read(fd, bytes, n);
        reads.push_back(got);
        return got;
    }
    static ssize_t write(int fd, const void *bytes, size_t n) {
        if (fail_writes) {
            errno = ENOSPC;
            return -1;
        }
        writes.push_back(ssize_t(n));
        return qor::system_file_calls().write(fd, bytes, n);
    }
    // The logs and switches are static and outlive a test, so building the table also resets them.
    // Only read and write are replaced; the other calls stay the system's.
    static FileCalls table() {
        reads.clear();
        writes.clear();
        fail_reads = fail_writes = false;
        FileCalls calls = qor::system_file_calls();
        calls.read = read;
        calls.write = write;
        return calls;
    }
};

class Toolfile : public ::testing::Test {
public:
    void SetUp() override { ASSERT_EQ(path_frompathname(temp.dir.c_str(), &path, nullptr), 0); }
    // Byte i is i * 7 + 3 modulo 256, giving 3, 10, 17 and so on, and repeating after 256 bytes.
    // Every byte value turns up, 0 and 255 included, so neither may be mistaken for an end mark.
    std::string bytes(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += char(i * 7 + 3);
        return s;
    }
    qor::test::TempFolder temp{"qor_toolfile"};
    int16_t path = 0;
};

TEST_F(Toolfile, ReadsInBlocksAndStaysAtTheEnd) {
    const std::string data = bytes(1000);
    temp.put("in", data);
    ScopedFileCalls calls(CallLog::table());
    toolfile *f = toolfile_new("in", path, 0);
    ASSERT_TRUE(f);
    std::string back;
    // The wide type keeps a byte of 255 apart from the -1 that ends the loop; narrowing to char
    // happens only after the test.
    for (qlong c; (c = toolfile_getc(f)) >= 0;)
        back += char(c);
    EXPECT_EQ(back, data);
    std::vector<ssize_t> blocks;
    // Reads that returned 0 at the end are left out, so only the refills that brought data count:
    // 1000 = 512 + 488.
    for (ssize_t n : CallLog::reads)
        if (n > 0)
            blocks.push_back(n);
    EXPECT_EQ(blocks, (std::vector<ssize_t>{512, 488}));
    // The end is remembered: later calls ask the file nothing.
    const size_t asked = CallLog::reads.size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(toolfile_getc(f), -1);
    EXPECT_EQ(CallLog::reads.size(), asked);

    // The seek also lifts the end mark. From 996 only four of the 1000 bytes remain, so asking for
    // ten gives a short count and no error.
    toolfile_seek(f, 996);
    char four[10] = {};
    EXPECT_EQ(toolfile_fread(f, four, 10), 4);
    EXPECT_EQ(std::string(four, 4), data.substr(996));
    toolfile_seek(f, 0);
    EXPECT_EQ(toolfile_getc(f), (unsigned char)data[0]);
    freeobject(f);
}

TEST_F(Toolfile, WritesAFullBlockOnlyWhenTheNextByteComes) {
    const std::string data = bytes(513);
    ScopedFileCalls calls(CallLog::table());
    toolfile *f = toolfile_new("out", path, FOURCC('T', 'E', 'X', 'T'));
    ASSERT_TRUE(f);
    // Whatever opening the file may have written is dropped from the log, so the checks below see
    // only the stream's own blocks.
    CallLog::writes.clear();
    EXPECT_EQ(toolfile_fwrite(f, data.data(), 512), 512);
    EXPECT_TRUE(CallLog::writes.empty());
    // Byte 513 finds the buffer full, so the 512 waiting bytes go out first and this one stays
    // behind in the emptied buffer.
    EXPECT_EQ(toolfile_putc(f, (unsigned char)data[512]), 0);
    EXPECT_EQ(CallLog::writes, std::vector<ssize_t>{512});
    freeobject(f); // the last byte goes out here
    EXPECT_EQ(CallLog::writes, (std::vector<ssize_t>{512, 1}));
    EXPECT_EQ(temp.text("out"), data);
}

TEST_F(Toolfile, CreatingTruncatesAnOlderFile) {
    // The old file is far longer than the three new bytes, so leftover content would show in the
    // comparison.
    temp.put("out", std::string(2000, 'x'));
    toolfile *f = toolfile_new("out", path, FOURCC('T', 'E', 'X', 'T'));
    ASSERT_TRUE(f);
    toolfile_fwrite(f, "new", 3);
    freeobject(f);
    EXPECT_EQ(temp.text("out"), "new");
}

TEST_F(Toolfile, AFailedBlockWriteKeepsEveryByteForTheNextTry) {
    const std::string data = bytes(520);
    ScopedFileCalls calls(CallLog::table());
    toolfile *f = toolfile_new("out", path, FOURCC('T', 'E', 'X', 'T'));
    ASSERT_TRUE(f);
    EXPECT_EQ(toolfile_fwrite(f, data.data(), 512), 512);
    CallLog::fail_writes = true;
    // The full block has to leave before this byte fits. As that write fails, the byte is refused
    // and the 512 buffered ones stay.
    EXPECT_EQ(toolfile_putc(f, (unsigned char)data[512]), -1);
    EXPECT_EQ(toolfile_error(f), -1);
    // A count of 0 tells the caller that none of the eight bytes was taken, so all of them must be
    // offered again.
    EXPECT_EQ(toolfile_fwrite(f, data.data() + 512, 8), 0);
    CallLog::fail_writes = false;
    // The same eight bytes go in from offset 512. Since the refused calls kept nothing, the file
    // ends at 512 + 8 = 520 bytes with none doubled.
    EXPECT_EQ(toolfile_fwrite(f, data.data() + 512, 8), 8);
    // Why the first write failed reaches whoever closes the stream.
    EXPECT_EQ(qor::toolfile_close(f), SYSFILE_ERR_DISKFULL);
    EXPECT_EQ(temp.text("out"), data);
}

TEST_F(Toolfile, AFailedReadEndsReadingWithWhatCame) {
    const std::string data = bytes(1500);
    temp.put("in", data);
    ScopedFileCalls calls(CallLog::table());
    toolfile *f = toolfile_new("in", path, 0);
    ASSERT_TRUE(f);
    std::string back;
    // Exactly one block is used up here, so the next call needs a refill, which is the read that
    // fails.
    for (int i = 0; i < 512; ++i)
        back += char(toolfile_getc(f));
    CallLog::fail_reads = true;
    EXPECT_EQ(toolfile_getc(f), -1);
    CallLog::fail_reads = false;
    // No further read is made until a seek clears the mark.
    EXPECT_EQ(toolfile_getc(f), -1);
    // The single entry is the first block: the failed refill is not logged, and the call after it
    // made no read although reads worked again.
    EXPECT_EQ(CallLog::reads.size(), 1u);
    EXPECT_EQ(back, data.substr(0, 512));
    toolfile_seek(f, 512);
    EXPECT_EQ(toolfile_getc(f), (unsigned char)data[512]);
    freeobject(f);
}

TEST_F(Toolfile, AcceptsFormatVersionsTwoAndThree) {
    const struct {
        qlong version, answer;
    } cases[] = {{2, 0}, {3, 0}, {1, 1}, {4, 1}, {5, 1}, {6, 1}, {0, 1}, {-2, 1}};
    handle h = sysmem_newhandle(1);
    toolfile *f = toolfile_fromhandle(h, 1);
    for (auto c : cases)
        EXPECT_EQ(toolfile_check(f, c.version), c.answer) << c.version;
    // Freeing the stream leaves the handle to the caller, who frees it afterwards; the stream must
    // go first because it works on that handle.
    freeobject(f);
    sysmem_freehandle(h);
}

TEST_F(Toolfile, AMemoryStreamLeavesItsHandleLockedAsItFoundIt) {
    for (const bool locked : {false, true}) {
        handle h = sysmem_newhandle(8);
        sysmem_lockhandle(h, locked);
        toolfile *f = toolfile_fromhandle(h, 8);
        // The call returns the state from before it, so it checks the lock while setting it to
        // what it already is.
        EXPECT_EQ(sysmem_lockhandle(h, 1), SYSMEM_HANDLE_LOCKED); // locked while in use
        freeobject(f);
        // Here the returned state is the one freeobject left behind, which must match the state
        // set before the stream was made.
        EXPECT_EQ(sysmem_lockhandle(h, 0), locked ? SYSMEM_HANDLE_LOCKED : 0) << locked;
        sysmem_freehandle(h);
    }
}

TEST_F(Toolfile, AMemoryStreamAppendsWrittenBytesInBlocks) {
    handle h = sysmem_newhandle(2);
    std::memcpy(*h, "ab", 2);
    toolfile *f = toolfile_fromhandle(h, 2);
    const std::string data = bytes(600);
    EXPECT_EQ(toolfile_fwrite(f, data.data(), 512), 512);
    EXPECT_EQ(sysmem_handlesize(h), 2); // waiting in the buffer
    EXPECT_EQ(toolfile_putc(f, (unsigned char)data[512]), 0);
    EXPECT_EQ(sysmem_handlesize(h), 2 + 512);
    toolfile_fwrite(f, data.data() + 513, 87);
    // The length is 2 + 600, although the last 88 bytes have not filled a block: buffered bytes
    // count too.
    EXPECT_EQ(toolfile_length(f), 602);
    std::string back;
    // Appending did not move the reading position, so the first byte read is the 'a' that was
    // there before.
    for (qlong c; (c = toolfile_getc(f)) >= 0;)
        back += char(c);
    EXPECT_EQ(back, "ab" + data);
    // At or past the end, the next read answers -1 until a seek back.
    toolfile_seek(f, 700);
    EXPECT_EQ(toolfile_getc(f), -1);
    toolfile_seek(f, 1);
    EXPECT_EQ(toolfile_getc(f), 'b');
    freeobject(f);
    // The handle is dereferenced afresh, because its block may have moved while it grew from 2 to
    // 602 bytes.
    EXPECT_EQ(std::string(*h, 602), "ab" + data);
    sysmem_freehandle(h);
}

TEST_F(Toolfile, PullingAFileInClosesItAndReadsFromMemory) {
    const std::string data = bytes(1200);
    temp.put("in", data);
    toolfile *f = toolfile_new("in", path, 0);
    ASSERT_TRUE(f);
    ASSERT_EQ(toolfile_burp(f), 0);
    EXPECT_EQ(toolfile_burp(f), QERR_GENERIC); // nothing left to pull in
    EXPECT_EQ(toolfile_length(f), 1200);
    toolfile_seek(f, 1199);
    // Byte 1199 is 204, which a signed char would hold as a negative number; the cast matches the
    // 0 to 255 that toolfile_getc answers.
    EXPECT_EQ(toolfile_getc(f), (unsigned char)data[1199]);
    EXPECT_EQ(toolfile_getc(f), -1);
    toolfile_freedata(f);
    EXPECT_EQ(toolfile_getc(f), -1);
    freeobject(f);

    // Freed without toolfile_freedata, the bytes it pulled in go with it.
    f = toolfile_new("in", path, 0);
    ASSERT_EQ(toolfile_burp(f), 0);
    freeobject(f);
}

TEST_F(Toolfile, ANullStreamOrAMissingFile) {
    EXPECT_EQ(toolfile_new("missing", path, 0), nullptr);
    EXPECT_EQ(toolfile_getc(nullptr), -1);
    EXPECT_EQ(toolfile_putc(nullptr, 1), -1);
    EXPECT_EQ(toolfile_error(nullptr), -1);
    EXPECT_EQ(toolfile_length(nullptr), 0);
    EXPECT_EQ(toolfile_fromhandle(nullptr, 4), nullptr);
    // These two return nothing to compare; they pass by coming back without a crash.
    toolfile_seek(nullptr, 0);
    toolfile_freedata(nullptr);
}

} // namespace
