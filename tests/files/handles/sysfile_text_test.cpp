// Text files through file handles: line breaks by flag (also across the
// reading steps), the encoding guessed and converted, the terminator,
// reading from the middle of a file, and writing that ends the file.
#include "core/memory/alloc_failure.h"
#include "files/handles/sysfile_internal.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using Reader = qerr (*)(filehandle, handle, qlong, qlong);

// Runs one text through a reader and hands back the handle's bytes together with the answer. The
// source can be a file or memory, so the same table of cases can be checked against both.
class Text : public ::testing::Test {
public:
    void SetUp() override { ASSERT_EQ(path_frompathname(temp.dir.c_str(), &path, nullptr), 0); }
    // Reads the bytes as a file (or from memory) with the flags; *result
    // gets the answer.
    std::string read(const std::string &bytes, qlong flags, qerr *result, bool in_memory = false,
                     qlong skip = 0, Reader reader = sysfile_readtextfile, qlong limit = 0) {
        filehandle fh = nullptr;
        handle source = nullptr;
        if (in_memory) {
            source = sysmem_newhandle(qlong(bytes.size()));
            std::memcpy(*source, bytes.data(), bytes.size());
            // With SYSFILE_HANDOVER the source belongs to the file handle, so it is not freed
            // here; closing fh has to take care of it.
            EXPECT_EQ(sysfile_openhandle(source, SYSFILE_HANDOVER, &fh), 0);
        } else {
            temp.put("text", bytes);
            EXPECT_EQ(path_opensysfile("text", path, &fh, PATH_READ_PERM), 0);
        }
        // The answer is not checked because a skip may lie past the end, such as 40 in a text of
        // 11 bytes.
        sysfile_setpos(fh, SYSFILE_FROMSTART, skip);
        // The handle starts with three bytes instead of none, so a reader that only grew it would
        // leave old bytes behind in the cases that expect an empty text.
        handle h = sysmem_newhandle(3);
        *result = reader(fh, h, limit, flags);
        // The size decides the length, which keeps zero bytes and a terminator visible to the
        // caller's comparison.
        std::string out(*h, size_t(sysmem_handlesize(h)));
        sysmem_freehandle(h);
        sysfile_close(fh);
        return out;
    }
    qor::test::TempFolder temp{"qor_sysfile_text"};
    int16_t path = 0;
};

TEST_F(Text, LineBreaksByFlag) {
    // The text has five breaks: CR LF, CR, LF, and then CR CR LF, which counts as a lone CR
    // followed by one CR LF. That is why two breaks stand before the "e" in every converted
    // result.
    const std::string mixed = "a\r\nb\rc\nd\r\r\ne";
    struct Case {
        qlong flags;
        std::string text;
    } cases[] = {
        {0, mixed},
        {SYSFILE_TEXT_LINEFEEDS, "a\nb\nc\nd\n\ne"},
        {SYSFILE_TEXT_CR, "a\rb\rc\rd\r\re"},
        {SYSFILE_TEXT_CRLF, "a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {SYSFILE_TEXT_NATIVE, "a\nb\nc\nd\n\ne"},
        // The first flag in the order 0x1, 0x2, 0x4, 0x8 wins.
        {SYSFILE_TEXT_CR | SYSFILE_TEXT_LINEFEEDS, "a\nb\nc\nd\n\ne"},
        {SYSFILE_TEXT_CRLF | SYSFILE_TEXT_CR, "a\rb\rc\rd\r\re"},
        {SYSFILE_TEXT_NATIVE | SYSFILE_TEXT_CRLF, "a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {SYSFILE_TEXT_CR | SYSFILE_TEXT_KEEP_ENCODING, "a\rb\rc\rd\r\re"},
    };
    for (bool in_memory : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.flags << (in_memory ? " memory" : " file"));
            qerr result = 1;
            EXPECT_EQ(read(mixed, c.flags, &result, in_memory), c.text);
            EXPECT_EQ(result, 0);
            // The lower-level reader must give the same text and answer for each case, so both
            // entries are held to one table.
            EXPECT_EQ(read(mixed, c.flags, &result, in_memory, 0, qor::sysfile_readtextfile_low), c.text);
            EXPECT_EQ(result, 0);
        }
}

TEST_F(Text, ABreakSplitAcrossReadingStepsStaysOneBreak) {
    // A CR as byte 4,096 and its LF as byte 4,097, at the step boundary
    // and one byte to either side of it.
    for (size_t at : {4094, 4095, 4096}) {
        // With 4,095 filler bytes the CR is byte 4,096 and the LF byte 4,097. With 4,094 both lie
        // before the boundary, and with 4,096 both lie after it.
        std::string bytes(at, 'x');
        // The text also ends in a lone CR. A reader that holds a CR back to see whether an LF
        // follows must still convert it when no more bytes come.
        bytes += "\r\nyy\r";
        for (qlong flags : {SYSFILE_TEXT_LINEFEEDS, SYSFILE_TEXT_CR, SYSFILE_TEXT_CRLF}) {
            SCOPED_TRACE(testing::Message() << at << " " << flags);
            const std::string brk = flags == SYSFILE_TEXT_LINEFEEDS ? "\n" : flags == SYSFILE_TEXT_CR ? "\r" : "\r\n";
            qerr result = 1;
            EXPECT_EQ(read(bytes, flags, &result), std::string(at, 'x') + brk + "yy" + brk);
            EXPECT_EQ(result, 0);
        }
    }
    // Many breaks that grow from one byte to two: CR LF LF is two.
    std::string lines, expected;
    // Each pair of rounds adds "ab", CR, LF, LF: five bytes that become six. Over 10,000 pairs the
    // text grows from 50,000 to 60,000 bytes, so the result cannot fit in the room the source
    // took.
    for (int i = 0; i < 20000; ++i) {
        lines += i % 2 ? "\n\n" : "ab\r";
        expected += i % 2 ? "\r\n" : "ab\r\n";
    }
    qerr result = 1;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
    EXPECT_TRUE(read(lines, SYSFILE_TEXT_CRLF, &result) == expected);
    EXPECT_EQ(result, 0);
}

TEST_F(Text, AFileLongerThanItsLengthSaidIsReadToItsEnd) {
    // The length is taken before the bytes are read: a file that grows in
    // between (here: one whose length is reported far too short) is still
    // read whole, its breaks converted across every reading step.
    std::string bytes, lf, cr, crlf;
    // The three kinds of break take turns. A letter follows each of them, so a CR from one line
    // never joins an LF from the next, and the growing numbers shift the breaks against the
    // reading steps.
    for (int i = 0; i < 30000; ++i) {
        const char *brk = i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n";
        bytes += "line" + std::to_string(i) + brk;
        lf += "line" + std::to_string(i) + "\n";
        cr += "line" + std::to_string(i) + "\r";
        crlf += "line" + std::to_string(i) + "\r\n";
    }
    qor::FileCalls shrinking = qor::system_file_calls();
    // The real call runs first and only the reported length is changed, to at most 100 bytes. The
    // bytes themselves still come from the real file.
    shrinking.fstat = [](int fd, struct stat *st) {
        const int err = ::fstat(fd, st);
        st->st_size = st->st_size > 100 ? 100 : st->st_size;
        return err;
    };
    struct Case {
        qlong flags;
        // A reference, so the long expected texts are not copied; the four strings have to outlive
        // the table.
        const std::string &text;
    } cases[] = {{SYSFILE_TEXT_LINEFEEDS, lf}, {SYSFILE_TEXT_CR, cr}, {SYSFILE_TEXT_CRLF, crlf}};
    for (bool shrunk : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.flags << (shrunk ? " length too short" : ""));
            // The optional lets one loop body run with or without the replaced calls. It ends with
            // each round, which puts the system's calls back before the next one.
            std::optional<qor::ScopedFileCalls> scope;
            if (shrunk)
                scope.emplace(shrinking);
            qerr result = 1;
            EXPECT_TRUE(read(bytes, c.flags, &result) == c.text);
            EXPECT_EQ(result, 0);
        }
}

TEST_F(Text, EncodingsAndTheTerminator) {
    // Some literals are split after the encoding mark because a hexadecimal escape takes every
    // following hex digit: "\xBF" written together with "ab" would be read as a single escape.
    // Where SYSFILE_TEXT_TERMINATE is set, the closing zero counts in the handle's size, so even
    // an empty file gives one byte.
    struct Case {
        std::string bytes;
        qlong flags;
        std::string text;
        qerr result;
    } cases[] = {
        {"\xEF\xBB\xBF" "ab", 0, "ab", 0},
        {"\xEF\xBB\xBF" "ab", SYSFILE_TEXT_TERMINATE, std::string("ab\0", 3), 0},
        {"\xEF\xBB\xBF" "a\r\n", 0x108, "\xEF\xBB\xBF" "a\n", 0},
        {"\xEF\xBB\xBF", 0, "", 0},
        {"", SYSFILE_TEXT_TERMINATE, std::string("\0", 1), 0},
        {"", 0, "", 0},
        {"caf\x8E\r\n", SYSFILE_TEXT_LINEFEEDS, "caf\xC3\xA9\n", 0},
        {"caf\x8E", SYSFILE_TEXT_KEEP_ENCODING | SYSFILE_TEXT_TERMINATE, std::string("caf\x8E\0", 5), 0},
        // UTF-16 whose characters hold CR and LF bytes (U+0D0A, U+010D):
        // its breaks are converted once it is UTF-8.
        {std::string("\xFF\xFE\x0A\x0D\r\0\n\0\x0D\x01", 10), SYSFILE_TEXT_LINEFEEDS,
         "\xE0\xB4\x8A\n\xC4\x8D", 0},
        {std::string("\xFE\xFF\x0D\x0A\0\r\x01\x0D", 8), SYSFILE_TEXT_CRLF | SYSFILE_TEXT_TERMINATE,
         std::string("\xE0\xB4\x8A\r\n\xC4\x8D\0", 8), 0},
        {std::string("\xFE\xFF\0a", 4), SYSFILE_TEXT_TERMINATE, std::string("a\0", 2), 0},
        {std::string("\x01\0\0\0\x02\0\0\0", 8), SYSFILE_TEXT_LINEFEEDS, std::string("\x01\0\0\0\x02\0\0\0", 8), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        qerr result = 1;
        EXPECT_EQ(read(c.bytes, c.flags, &result), c.text);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Text, ReadingFromTheMiddleOfAFile) {
    // Without a break flag the read is sized from the position, not from
    // the start of the file.
    struct Case {
        // Skipping 3 of the 11 bytes leaves "def", CR, LF, "ghi". Without a break flag the limit
        // is exact, so a limit of 4 stops between the CR and its LF. A limit of 100 gives just the
        // 8 bytes that are there.
        qlong skip, limit, flags;
        std::string text;
    } cases[] = {
        {3, 0, 0, "def\r\nghi"},
        {3, 4, 0, "def\r"},
        {3, 100, 0, "def\r\nghi"},
        {3, 0, SYSFILE_TEXT_LINEFEEDS, "def\nghi"},
        {3, 2, SYSFILE_TEXT_LINEFEEDS, "def\nghi"}, // the limit only sizes the first step
        {11, 0, 0, ""},
        {40, 0, 0, ""},
    };
    for (bool in_memory : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.skip << " " << c.limit << " " << c.flags);
            qerr result = 1;
            EXPECT_EQ(read("abcdef\r\nghi", c.flags, &result, in_memory, c.skip, sysfile_readtextfile, c.limit),
                      c.text);
            EXPECT_EQ(result, 0);
        }
}

TEST_F(Text, TheHandlesLockIsKeptAndFailuresLeaveNoDamage) {
    temp.put("text", "one\r\ntwo");
    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("text", path, &fh, PATH_READ_PERM), 0);
    handle h = sysmem_newhandle(0);
    // The reader has to resize a handle that its caller has locked, and must leave it locked.
    // Locking answers the former state, which is how the check after the read sees it.
    sysmem_lockhandle(h, 1);
    EXPECT_EQ(sysfile_readtextfile(fh, h, 0, SYSFILE_TEXT_LINEFEEDS), 0);
    EXPECT_EQ(std::string(*h, size_t(sysmem_handlesize(h))), "one\ntwo");
    EXPECT_EQ(sysmem_lockhandle(h, 0), SYSMEM_HANDLE_LOCKED);
    // Every allocation failing in turn: an answer, never a crash.
    for (qlong k = 0; k < 20; ++k) {
        // The round before may have moved the position, so each one starts again from the
        // beginning of the file.
        sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
        // Lets k allocations through and then refuses one, so successive rounds hit each
        // allocation of the read in turn.
        qor::alloc_fail_next(1, k);
        const qerr err = sysfile_readtextfile(fh, h, 0, SYSFILE_TEXT_CRLF | SYSFILE_TEXT_TERMINATE);
        // Asked before the next line switches the failures off, since that call resets what is
        // left.
        const bool failed_left = qor::alloc_failures_left() == 0;
        qor::alloc_fail_next(0);
        // The failure was never used up, so the read made no more than k allocations and ran
        // undisturbed. Its result must be complete, and later rounds would add nothing.
        if (!failed_left) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(std::string(*h, size_t(sysmem_handlesize(h))), std::string("one\r\ntwo\0", 9));
            break;
        }
        // Success is allowed here as well, because a refused allocation may be one the read can do
        // without.
        EXPECT_TRUE(err == 0 || err == -1) << err;
    }
    // A failing read answers -1.
    qor::FileCalls failing = qor::system_file_calls();
    // The comma expression sets errno and then yields -1, as a failing system call would. The
    // other calls stay real.
    failing.read = [](int, void *, size_t) -> ssize_t { return errno = EIO, -1; };
    // Flag 0 reads the bytes unconverted and flag 1 asks for a break conversion, so the failure is
    // met with and without one.
    for (qlong flags : {0, 1}) {
        sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
        qor::ScopedFileCalls scope(failing);
        EXPECT_EQ(sysfile_readtextfile(fh, h, 0, flags), -1);
    }
    EXPECT_EQ(sysfile_readtextfile(nullptr, h, 0, 0), -1);
    EXPECT_EQ(sysfile_readtextfile(fh, nullptr, 0, 0), -1);
    EXPECT_EQ(qor::sysfile_readtextfile_low(fh, nullptr, 0, 0), -1);
    sysfile_close(fh);
    sysmem_freehandle(h);
}

// Adds the way back: a handle's text goes into a file that already has contents, and the file's
// final bytes are returned.
class TextWriting : public Text {
public:
    std::string write(const std::string &text, qlong flags, const std::string &older = "") {
        // The file is created even when older is empty, since it is then opened, not created.
        // Longer older contents show whether writing also ends the file.
        temp.put("out", older);
        filehandle fh = nullptr;
        EXPECT_EQ(path_opensysfile("out", path, &fh, PATH_RW_PERM), 0);
        handle h = sysmem_newhandle(qlong(text.size()));
        std::memcpy(*h, text.data(), text.size());
        EXPECT_EQ(sysfile_writetextfile(fh, h, flags), 0);
        EXPECT_EQ(sysmem_lockhandle(h, 0), 0); // unlocked as it was
        sysmem_freehandle(h);
        sysfile_close(fh);
        // Read only after the handle is closed, so the comparison sees the finished file.
        return temp.text("out");
    }
};

TEST_F(TextWriting, BreaksAndTheEndOfTheFile) {
    std::string long_text;
    for (int i = 0; i < 3000; ++i)
        long_text += "ab\r\n";
    // Only a single zero at the very end counts as a terminator. The four bytes a, 0, b, 0 are
    // written as a, 0, b, with the inner zero kept.
    struct Case {
        std::string text;
        qlong flags;
        std::string older, file;
    } cases[] = {
        {"a\r\nb\rc\nd", 0, "", "a\r\nb\rc\nd"},
        {"a\r\nb\rc\nd", SYSFILE_TEXT_LINEFEEDS, "", "a\nb\nc\nd"},
        {"a\r\nb\rc\nd", SYSFILE_TEXT_CR, "", "a\rb\rc\rd"},
        {"a\r\nb\rc\nd", SYSFILE_TEXT_CRLF, "", "a\r\nb\r\nc\r\nd"},
        {std::string("ab\0", 3), 0, "", "ab"}, // a terminator is not written
        {std::string("a\0b\0", 4), 0, "", std::string("a\0b", 3)},
        {"new", SYSFILE_TEXT_LINEFEEDS, "an older and longer text", "new"},
        {"", 0, "older", ""},
        {long_text, SYSFILE_TEXT_LINEFEEDS, std::string(20000, 'o'), std::string(std::string(3000 * 3, 0))},
    };
    // The last case's file: every "ab\r\n" as "ab\n".
    std::string expected_long;
    for (int i = 0; i < 3000; ++i)
        expected_long += "ab\n";
    // The table's last entry gets its expected file by position, so the long case must stay last.
    // Its 12,000 bytes shrink to 9,000 and must also replace 20,000 older ones.
    cases[std::size(cases) - 1].file = expected_long;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(write(c.text, c.flags, c.older), c.file);
    }
}

TEST_F(TextWriting, ATextReadWithItsTerminatorWritesBackAsItWas) {
    temp.put("text", "\xEF\xBB\xBF" "line\none\n");
    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("text", path, &fh, PATH_RW_PERM), 0);
    handle h = sysmem_newhandle(0);
    EXPECT_EQ(sysfile_readtextfile(fh, h, 0, SYSFILE_TEXT_LINEFEEDS | SYSFILE_TEXT_TERMINATE), 0);
    // The text is nine bytes and its terminator the tenth; the three bytes of the encoding mark
    // are not among them.
    EXPECT_EQ(sysmem_handlesize(h), 10);
    // Reading left the position at the end, so without this the text would be written after the
    // old contents.
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 0), 0);
    EXPECT_EQ(sysfile_writetextfile(fh, h, SYSFILE_TEXT_LINEFEEDS), 0);
    sysfile_close(fh);
    sysmem_freehandle(h);
    // The file ends up three bytes shorter than it began: the terminator is not written, and the
    // mark dropped on reading does not come back.
    EXPECT_EQ(temp.text("text"), "line\none\n");
}

TEST_F(TextWriting, FailuresAnswerMinusOne) {
    temp.put("out", "keep");
    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("out", path, &fh, PATH_RW_PERM), 0);
    handle h = sysmem_newhandle(3);
    std::memcpy(*h, "a\nb", 3);
    qor::FileCalls failing = qor::system_file_calls();
    failing.write = [](int, const void *, size_t) -> ssize_t { return errno = ENOSPC, -1; };
    for (qlong flags : {0, 1}) {
        qor::ScopedFileCalls scope(failing);
        EXPECT_EQ(sysfile_writetextfile(fh, h, flags), -1);
    }
    {
        // Here the bytes can be written but the file cannot be cut to its new length. That has to
        // fail as well, or an older tail could stay behind unnoticed.
        qor::FileCalls no_cut = qor::system_file_calls();
        no_cut.ftruncate = [](int, off_t) { return errno = EIO, -1; };
        qor::ScopedFileCalls scope(no_cut);
        EXPECT_EQ(sysfile_writetextfile(fh, h, 0), -1);
    }
    EXPECT_EQ(sysfile_writetextfile(nullptr, h, 0), -1);
    EXPECT_EQ(sysfile_writetextfile(fh, nullptr, 0), -1);
    sysfile_close(fh);
    sysmem_freehandle(h);
    // Text written into memory ends the memory after it.
    handle mem = sysmem_newhandle(10);
    std::memcpy(*mem, "0123456789", 10);
    handle text = sysmem_newhandle(2);
    std::memcpy(*text, "ab", 2);
    // Without SYSFILE_HANDOVER the memory stays the test's own, so it can still be looked at after
    // the close and is freed below.
    ASSERT_EQ(sysfile_openhandle(mem, SYSFILE_WRITABLE | SYSFILE_GROWABLE, &fh), 0);
    EXPECT_EQ(sysfile_writetextfile(fh, text, 0), 0);
    sysfile_close(fh);
    // Two bytes written at the start leave a handle of size two; the other eight of the ten are
    // gone.
    EXPECT_EQ(std::string(*mem, size_t(sysmem_handlesize(mem))), "ab");
    sysmem_freehandle(mem);
    sysmem_freehandle(text);
}

} // namespace
