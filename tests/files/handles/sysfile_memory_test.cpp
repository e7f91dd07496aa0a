// File handles over memory handles and memory blocks: what a write may do
// by the handle's flags, growth by doubling, lengths that never grow the
// memory, what closing does to the memory, and the owner told "fclose".
#include "core/memory/alloc_failure.h"
#include "files/handles/sysfile_internal.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Exercises file handles whose bytes live in memory, checking each operation against both the
// length the file handle reports and the size of the memory underneath, which may be larger. A
// test usually fills a memory handle, opens it with flags, moves the position, reads or writes,
// closes, and then inspects the memory again. The open flags decide whether writes may grow it and
// who frees it, so whether a test frees the memory itself follows from them. Allocation failures
// are armed just before the call that should meet them.
handle filled(const std::string &bytes) {
    handle h = sysmem_newhandle(qlong(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Without a count the whole memory is taken. A count is needed while a growable handle is open,
// because the bytes beyond its length are spare room with no defined content.
std::string contents(handle h, qlong n = -1) {
    return std::string(*h, size_t(n < 0 ? sysmem_handlesize(h) : n));
}

qlong position(filehandle fh) {
    // Starts at a value that no position can have, so a call that left it unset would not pass for
    // position 0.
    qlong at = -1;
    EXPECT_EQ(sysfile_getpos(fh, &at), 0);
    return at;
}

qlong length(filehandle fh) {
    qlong n = -1;
    EXPECT_EQ(sysfile_geteof(fh, &n), 0);
    return n;
}

TEST(SysfileMemory, WritesByFlags) {
    // Ten bytes, eight written at position 6.
    struct Case {
        // The growable write ends at 6 + 8 = 14, and the memory becomes twice that, 28. The fixed
        // one has room for 10 - 6 = 4 bytes, which is a success with a smaller count. The refused
        // one leaves the count at 8.
        qlong flags;
        qerr result;
        qlong written, length, allocated;
        std::string bytes;
    } cases[] = {
        {SYSFILE_WRITABLE | SYSFILE_GROWABLE, 0, 8, 14, 28, "012345abcdefgh"},
        {SYSFILE_WRITABLE, 0, 4, 10, 10, "012345abcd"}, // what fits
        {0, -1, 8, 10, 10, "0123456789"},               // not writable
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        handle h = filled("0123456789");
        filehandle fh = nullptr;
        ASSERT_EQ(sysfile_openhandle(h, c.flags, &fh), 0);
        EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 6), 0);
        qlong count = 8;
        EXPECT_EQ(sysfile_write(fh, &count, "abcdefgh"), c.result);
        EXPECT_EQ(count, c.written);
        EXPECT_EQ(length(fh), c.length);
        // A refused write must not move the position, while a short one moves it by the bytes
        // actually written.
        EXPECT_EQ(position(fh), c.result ? 6 : 6 + c.written);
        EXPECT_EQ(sysmem_handlesize(h), c.allocated);
        EXPECT_EQ(contents(h, c.length), c.bytes);
        EXPECT_EQ(sysfile_close(fh), 0);
        // Closing trims a growable handle to its length; the handle stays
        // the caller's.
        EXPECT_EQ(contents(h), c.bytes);
        sysmem_freehandle(h);
    }
}

TEST(SysfileMemory, ReadsStopAtTheLengthWithoutAnError) {
    handle h = filled("abcdef");
    filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    char buf[8] = {};
    qlong count = 4;
    EXPECT_EQ(sysfile_read(fh, &count, buf), 0);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    // Six bytes less the four already read leave two, so the count comes back as 2 with no error.
    count = 8;
    EXPECT_EQ(sysfile_read(fh, &count, buf), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    // At the end the result is still 0, so a reader has to notice the end by the count and not by
    // the error.
    count = 8;
    EXPECT_EQ(sysfile_read(fh, &count, buf), 0);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_EQ(sysfile_read(fh, &count, buf), SYSFILE_ERR_PARAM);
    sysfile_close(fh);
    // Memory its owner shrank behind the handle: only what is still there
    // is read or written.
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_WRITABLE, &fh), 0);
    // The file handle was opened over six bytes, and now two remain. The read takes both and
    // leaves the position at 2, so the write that follows finds no room and reports 0 bytes, again
    // without an error.
    sysmem_resizehandle(h, 2);
    count = 8;
    EXPECT_EQ(sysfile_read(fh, &count, buf), 0);
    EXPECT_EQ(count, 2);
    count = 8;
    EXPECT_EQ(sysfile_write(fh, &count, "zzzzzzzz"), 0);
    EXPECT_EQ(count, 0);
    sysfile_close(fh);
    sysmem_freehandle(h);
}

TEST(SysfileMemory, GrowingRunsOfWritesAndAFailedGrowth) {
    handle h = sysmem_newhandle(0);
    filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_WRITABLE | SYSFILE_GROWABLE | SYSFILE_HANDOVER, &fh), 0);
    std::string expected;
    // The pieces add up to 10 * 2 + 90 * 3 + 900 * 4 = 3890 bytes, which takes many growths in
    // small steps.
    for (int i = 0; i < 1000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        qlong count = qlong(piece.size());
        ASSERT_EQ(sysfile_write(fh, &count, piece.data()), 0);
        expected += piece;
    }
    EXPECT_EQ(length(fh), qlong(expected.size()));
    EXPECT_GE(sysmem_handlesize(h), length(fh));
    // Growth takes twice the length needed at that moment and the length only rises here, so the
    // memory never exceeds double the length.
    EXPECT_LE(sysmem_handlesize(h), 2 * length(fh));
    EXPECT_EQ(contents(h, length(fh)), expected);

    // Memory that cannot be had fails the write and changes nothing.
    const qlong before = sysmem_handlesize(h);
    // As many bytes as the whole memory holds, written behind what is already there, cannot fit.
    // The write is therefore bound to ask for memory and meet the armed failure.
    qlong count = before;
    std::string more(size_t(before), 'x');
    qor::alloc_fail_next(1);
    EXPECT_EQ(sysfile_write(fh, &count, more.data()), -1);
    qor::alloc_fail_next(0);
    EXPECT_EQ(length(fh), qlong(expected.size()));
    EXPECT_EQ(position(fh), qlong(expected.size()));
    EXPECT_EQ(contents(h, length(fh)), expected);
    EXPECT_EQ(sysfile_close(fh), 0); // handed over: freed here
}

TEST(SysfileMemory, LengthNeverGrowsTheMemory) {
    handle h = filled("0123456789");
    filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_WRITABLE | SYSFILE_GROWABLE, &fh), 0);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMLEOF, 0), 0);
    // Even a growable handle refuses a length beyond its memory; only writing grows it. The
    // refusal leaves length, position and memory as they were.
    EXPECT_EQ(sysfile_seteof(fh, 11), -1);
    EXPECT_EQ(length(fh), 10);
    EXPECT_EQ(position(fh), 10);
    EXPECT_EQ(sysmem_handlesize(h), 10);
    EXPECT_EQ(sysfile_seteof(fh, 4), 0); // pulls the position back
    EXPECT_EQ(position(fh), 4);
    // Raising the length again uncovers the old bytes, since shortening did not clear them. That
    // is why the trimmed result below still has 4567 at its end.
    EXPECT_EQ(sysfile_seteof(fh, 8), 0); // within the memory: allowed
    EXPECT_EQ(length(fh), 8);
    EXPECT_EQ(position(fh), 4);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(contents(h), "01234567"); // trimmed to the length
    sysmem_freehandle(h);
}

TEST(SysfileMemory, BlocksAreTheCallers) {
    char block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    filehandle fh = nullptr;
    // A block cannot be moved for its owner, so asking for growth is refused at opening and no
    // file handle is made.
    EXPECT_EQ(sysfile_openptrsize(block, 8, SYSFILE_WRITABLE | SYSFILE_GROWABLE, &fh), -1);
    EXPECT_EQ(fh, nullptr);
    ASSERT_EQ(sysfile_openptrsize(block, 8, SYSFILE_WRITABLE | SYSFILE_HANDOVER, &fh), 0);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 5), 0);
    qlong count = 6;
    // Position 5 of 8 leaves room for three bytes, so only XYZ is stored.
    EXPECT_EQ(sysfile_write(fh, &count, "XYZUVW"), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sysfile_seteof(fh, 9), -1);
    // Shortens what the file handle shows and leaves the block alone: the copy ends at X, while
    // the block itself still holds Y and Z after closing.
    EXPECT_EQ(sysfile_seteof(fh, 6), 0);
    EXPECT_EQ(length(fh), 6);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 0), 0);
    char *copy = nullptr;
    // The copy is new memory that belongs to the caller, and it starts at the position, hence the
    // move back to 0 before it.
    EXPECT_EQ(sysfile_readtoptr(fh, &copy), 0);
    EXPECT_EQ(std::string(copy, 6), "abcdeX");
    sysmem_freeptr(copy);
    // Closing frees only what the opener made, even with the hand-over
    // flag: a block on the stack would not survive a free.
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(std::string(block, 8), "abcdeXYZ");

    // A null block is accepted only with size 0; the last test shows a null block of size 5 being
    // refused.
    ASSERT_EQ(sysfile_openptrsize(nullptr, 0, 0, &fh), 0);
    EXPECT_EQ(length(fh), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
}

TEST(SysfileMemory, ClosingByFlags) {
    // Each case closes a grown handle; the handle must be freed by close
    // exactly when `freed` says (the sanitizer sees a leak or a double
    // free otherwise).
    struct Case {
        qlong flags;
        bool freed;
        qlong size_after; // when not freed
    } cases[] = {
        {SYSFILE_WRITABLE | SYSFILE_GROWABLE, false, 6},
        {SYSFILE_WRITABLE | SYSFILE_GROWABLE | SYSFILE_BORROWED, false, 12},
        {SYSFILE_WRITABLE | SYSFILE_GROWABLE | SYSFILE_HANDOVER | SYSFILE_BORROWED, false, 12},
        {SYSFILE_WRITABLE | SYSFILE_GROWABLE | SYSFILE_HANDOVER, true, 0},
        {SYSFILE_WRITABLE | SYSFILE_GROWABLE | SYSFILE_RESOURCEHANDLE, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        handle h = filled("abc");
        filehandle fh = nullptr;
        ASSERT_EQ(sysfile_openhandle(h, c.flags, &fh), 0);
        // A new file handle starts at position 0, so without this the write would replace "abc"
        // instead of following it.
        EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMLEOF, 0), 0);
        qlong count = 3;
        EXPECT_EQ(sysfile_write(fh, &count, "def"), 0);
        // The length needed is 3 + 3 = 6, and growth doubles it to 12.
        EXPECT_EQ(sysmem_handlesize(h), 12);
        EXPECT_EQ(sysfile_close(fh), 0);
        if (!c.freed) {
            EXPECT_EQ(sysmem_handlesize(h), c.size_after);
            // Only the first six bytes are compared, because borrowed memory keeps its spare room
            // behind them.
            EXPECT_EQ(contents(h, 6), "abcdef");
            sysmem_freehandle(h);
        }
    }
}

// The method is called through a message and gets nothing but the object, so it reports back
// through these two globals.
int g_fclosed = 0;
void *g_fclosed_by = nullptr;

void *owner_fclose(object *x) {
    ++g_fclosed;
    g_fclosed_by = x;
    return nullptr;
}

// The two variants need different class names, and only one gets the method, which makes the other
// an owner that cannot be told.
qorclass *owner_class(bool with_fclose) {
    qorclass *c = class_new(with_fclose ? "sysfile_test_owner" : "sysfile_test_mute_owner", nullptr,
                            nullptr, sizeof(object), nullptr, 0);
    if (with_fclose)
        class_addmethod(c, reinterpret_cast<method>(owner_fclose), "fclose", 0);
    class_register(gensym("nobox"), c);
    return c;
}

TEST(SysfileMemory, TheOwnerIsToldOnceAtClose) {
    // Static, so that each class is registered once even if the test is run repeatedly in one
    // process.
    static qorclass *told = owner_class(true);
    static qorclass *mute = owner_class(false);
    void *owner = object_alloc(told);
    handle h = filled("x");
    filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    EXPECT_EQ(sysfile_setobject(fh, static_cast<object *>(owner)), 0);
    g_fclosed = 0;
    // Closing tells the owner but does not free it, so the test still frees the object afterwards.
    // The memory handle stays the caller's too and is opened again below.
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(g_fclosed, 1);
    EXPECT_EQ(g_fclosed_by, owner);
    object_free(owner);

    // An owner without the method: reported, and the handle still goes.
    void *other = object_alloc(mute);
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    sysfile_setobject(fh, static_cast<object *>(other));
    {
        // The capture covers the close alone, so the text found must have been posted by it.
        qor::test::PostCapture posts;
        EXPECT_EQ(sysfile_close(fh), 0);
        EXPECT_TRUE(posts.contains("fclose"));
    }
    object_free(other);
    sysmem_freehandle(h);
    EXPECT_EQ(sysfile_setobject(nullptr, nullptr), SYSFILE_ERR_PARAM);
}

TEST(SysfileMemory, WholeReadsStartAtThePosition) {
    handle h = filled("0123456789");
    filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, 4), 0);
    handle whole = nullptr;
    EXPECT_EQ(sysfile_readtohandle(fh, &whole), 0);
    ASSERT_NE(whole, nullptr);
    // The new memory has the handle's length whatever was left to read.
    EXPECT_EQ(sysmem_handlesize(whole), 10);
    // Reading from position 4 yields six bytes. The other four of the ten are not compared, as
    // nothing was read into them.
    EXPECT_EQ(contents(whole, 6), "456789");
    sysmem_freehandle(whole);
    // The variable still holds the handle freed above, so the null check after the failed call
    // shows that the result is cleared on failure.
    qor::alloc_fail_next(1);
    EXPECT_EQ(sysfile_readtohandle(fh, &whole), -1);
    qor::alloc_fail_next(0);
    EXPECT_EQ(whole, nullptr);
    EXPECT_EQ(sysfile_close(fh), 0);
    sysmem_freehandle(h);
}

TEST(SysfileMemory, SpoolCopiesExactlyAndEndsTheDestination) {
    std::string source;
    for (int i = 0; i < 10000; ++i)
        source += char('a' + i % 26);
    handle from = filled(source);
    // Longer than the largest copy of 3 + 10000 bytes, so the first case would show leftover #
    // signs if the destination were not ended. Later cases reuse this handle at the size the
    // previous close trimmed it to: the third needs 5003 bytes and finds 1003, so it must grow.
    handle to = filled(std::string(20000, '#'));
    // A count of 0 stands for everything from the source's position to its end. A count larger
    // than what is left copies only the rest: from 9990 that is 10 bytes, without an error.
    struct Case {
        qlong start, count;
        std::string copied;
    } cases[] = {
        {0, 0, source},                      // the source's length
        {9000, 0, source.substr(9000)},      // from the position to the end
        {100, 5000, source.substr(100, 5000)},
        {9990, 5000, source.substr(9990)},  // the source ends first
        {0, 4097, source.substr(0, 4097)},  // not a whole chunk more
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        filehandle src = nullptr, dst = nullptr;
        ASSERT_EQ(sysfile_openhandle(from, 0, &src), 0);
        ASSERT_EQ(sysfile_openhandle(to, SYSFILE_WRITABLE | SYSFILE_GROWABLE, &dst), 0);
        sysfile_setpos(src, SYSFILE_FROMSTART, c.start);
        // The copy begins at the destination's own position, so the first three # signs have to
        // survive in each case.
        sysfile_setpos(dst, SYSFILE_FROMSTART, 3);
        EXPECT_EQ(sysfile_spoolcopy(src, dst, c.count), 0);
        EXPECT_EQ(length(dst), 3 + qlong(c.copied.size()));
        sysfile_close(src);
        sysfile_close(dst);
        EXPECT_EQ(contents(to), "###" + c.copied);
    }
    sysmem_freehandle(from);
    sysmem_freehandle(to);
}

TEST(SysfileMemory, BadArgumentsAreRefused) {
    filehandle fh = nullptr;
    EXPECT_EQ(sysfile_openhandle(nullptr, 0, &fh), SYSFILE_ERR_PARAM);
    EXPECT_EQ(sysfile_openptrsize(nullptr, 5, 0, &fh), SYSFILE_ERR_PARAM);
    EXPECT_EQ(sysfile_close(nullptr), SYSFILE_ERR_PARAM);
    // A nonzero start value shows that the refused call still sets the length to 0.
    qlong n = 5;
    EXPECT_EQ(sysfile_geteof(nullptr, &n), SYSFILE_ERR_PARAM);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(sysfile_spoolcopy(nullptr, nullptr, 0), SYSFILE_ERR_PARAM);
    char block[4];
    // The arguments are valid this time, so the armed failure hits the opening itself. It has its
    // own error code, and no file handle is returned.
    qor::alloc_fail_next(1);
    EXPECT_EQ(sysfile_openptrsize(block, 4, 0, &fh), QERR_OUTOFMEM);
    qor::alloc_fail_next(0);
    EXPECT_EQ(fh, nullptr);
}

} // namespace
