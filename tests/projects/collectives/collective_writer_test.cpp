// Writing collectives: each field's presence rule and order, every field
// read back as written, string padding, the empty collective, the chunk
// primitives' lengths, hidden resource entries, whole files spooled in,
// the directory dump's lines, and a build that fails midway leaving the
// file built before as it was.
#include "platform/files/scoped_file_calls.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_directory.h"
#include "projects/collectives/collective_record.h"
#include "projects/collectives/collective_writer.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "runtime/application/application_record.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "collective_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Reads a big-endian 32-bit number, so 00 00 00 10 gives 16. The bytes pass through uint8_t
// because a plain char of 0x80 or more would be sign-extended where char is signed. Four bytes
// must exist from `at` on.
uint32_t be32at(const std::string &s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

class CollectiveWriter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
    void TearDown() override {
        // The volume ids are copied out before a collective is let go, since letting go may change
        // the registry walked here. The second loop then dereferences until an id finds nothing,
        // so the number of references a test took doesn't matter.
        std::vector<int16_t> open;
        for (qor::CollectiveRecord *c : qor::collective_registry())
            if (c->volume)
                open.push_back(c->volume);
        for (int16_t vol : open)
            while (object *c = xpcoll_fromvolid(vol))
                xpcoll_dereference(c);
    }
    object *begin(const char *name = "out.wqf") {
        object *c = nullptr;
        EXPECT_EQ(xpcoll_beginwrite(name, path, &c), 0);
        return c;
    }
    // Copies the bytes into a handle, which is freed as soon as the add returns. The entry handed
    // back can still be changed: the directory is written when the build ends, so fields set
    // between add and finish reach the file. The 1234 comes back as the entry's moddate.
    static xpcentry *add(object *c, const std::string &bytes, const char *name, const char *type,
                         uint32_t restype = 0, qlong flags = 0) {
        handle h = sysmem_newhandle(qlong(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        xpcentry *e = xpcoll_addhandle(c, h, name, code(type), restype, 7, flags, 1234);
        sysmem_freehandle(h);
        return e;
    }
    // Ending has to come before freeing. A collective freed without being ended leaves no file, as
    // the padding test below checks.
    static void finish(object *c) {
        EXPECT_EQ(xpcoll_endwrite(c), 0);
        object_free(c);
    }
    // The tags of the first entry's fields, in file order.
    std::vector<std::string> tags_of(const std::string &bytes) {
        // Offset 12 holds where the directory starts. With a single entry of 3 bytes the data runs
        // from 16 to 18, the directory starts at 19, its first entry at 27, after the 8-byte
        // "dlst" header, and that entry's first field at 35.
        const size_t directory = be32at(bytes, 12);
        std::vector<std::string> tags;
        const size_t dire = directory + 8;
        const size_t end = dire + be32at(bytes, dire + 4);
        // A chunk's length counts its own 8-byte header, so adding it to the chunk's start lands
        // on the next tag. The bound asks for a whole header before the end of the entry.
        for (size_t at = dire + 8; at + 8 <= end; at += be32at(bytes, at + 4))
            tags.push_back(bytes.substr(at, 4));
        return tags;
    }
    std::vector<qor::CollectiveEntry> read_back(const std::string &name = "out.wqf") {
        std::string bytes = folder.text(name);
        filehandle fh = nullptr;
        sysfile_openptrsize(bytes.data(), qlong(bytes.size()), 0, &fh);
        std::vector<qor::CollectiveEntry> entries;
        EXPECT_EQ(qor::collective_loaddirectory(fh, entries, nullptr, name.c_str(), false), 0);
        sysfile_close(fh);
        return entries;
    }
    TempFolder folder{"qor_collwriter"};
    int16_t path = 0;
};

TEST_F(CollectiveWriter, EachFieldIsWrittenByItsPresenceRuleInTheFixedOrder) {
    using Tags = std::vector<std::string>;
    const Tags always = {"type", "fnam", "sz32", "of32", "vers", "flag", "mdat"};
    struct Case {
        const char *what;
        const char *type;
        void (*set)(xpcentry *);
        Tags tags;
    } cases[] = {
        {"nothing extra", "TEXT", [](xpcentry *) {}, always},
        {"resource fields off an rsrc entry", "TEXT",
         [](xpcentry *e) {
             // The entry's type decides, not these fields: with type TEXT, a restype and a resname
             // that are set still give no "rsrc", "rsid" or "rnam".
             e->restype = code("snd ");
             e->resname = "beep";
         },
         always},
        {"rsrc with a name", "rsrc", [](xpcentry *e) { e->resname = "beep"; },
         {"type", "fnam", "sz32", "of32", "vers", "rsrc", "rsid", "rnam", "flag", "mdat"}},
        {"rsrc without a name", "rsrc", [](xpcentry *) {},
         {"type", "fnam", "sz32", "of32", "vers", "rsrc", "rsid", "flag", "mdat"}},
        {"author, creator, versions, compression, decryptor", "TEXT",
         [](xpcentry *e) {
             e->author = "me";
             e->creator = code("qor2");
             e->creatorversion = 3;
             e->compression = 9;
             e->decryptor = "unlock";
         },
         {"type", "fnam", "sz32", "of32", "vers", "auth", "crea", "cvrs", "comp", "dcpt", "flag",
          "mdat"}},
        {"zero creator fields stay out", "TEXT",
         [](xpcentry *e) {
             e->creator = 0;
             e->checksum = 5; // read, never written
         },
         always},
    };
    for (const Case &c : cases) {
        object *coll = begin();
        xpcentry *e = add(coll, "abc", "a.txt", c.type);
        ASSERT_NE(e, nullptr) << c.what;
        c.set(e);
        finish(coll);
        EXPECT_EQ(tags_of(folder.text("out.wqf")), c.tags) << c.what;
    }
    // An entry without a name has no "fnam".
    object *coll = begin();
    add(coll, "abc", "", "TEXT");
    finish(coll);
    EXPECT_EQ(tags_of(folder.text("out.wqf")),
              (Tags{"type", "sz32", "of32", "vers", "flag", "mdat"}));
}

TEST_F(CollectiveWriter, EveryFieldReadsBackAsWritten) {
    object *coll = begin();
    // The 0x20 passed here reads back unchanged below. The restype is set after the add, and so
    // doesn't bring the 0x02 flag that a resource type handed to the add itself does.
    xpcentry *e = add(coll, "resource bytes", "Snd.rsrc", "rsrc", 0, 0x20);
    e->restype = code("snd ");
    e->resid = 128;
    e->resname = "Beep";
    e->version = 4;
    e->author = "Someone";
    e->creator = code("qor2");
    e->creatorversion = 6;
    e->compression = 0xabc;
    e->decryptor = "unlocker";
    add(coll, "{}", "Main.qorpat", "JSON", 0, 0x11);
    finish(coll);
    const std::vector<qor::CollectiveEntry> back = read_back();
    ASSERT_EQ(back.size(), 2u);
    const qor::CollectiveEntry &r = back[0];
    EXPECT_EQ(r.filename, "Snd.rsrc");
    EXPECT_EQ(r.lookup, "snd.rsrc");
    EXPECT_EQ(r.type, code("rsrc"));
    EXPECT_EQ(r.offset, 16u);
    EXPECT_EQ(r.size, 14u);
    EXPECT_EQ(r.restype, code("snd "));
    EXPECT_EQ(r.resid, 128u);
    EXPECT_EQ(r.resname, "Beep");
    EXPECT_EQ(r.version, 4u);
    EXPECT_EQ(r.author, "Someone");
    EXPECT_EQ(r.creator, code("qor2"));
    EXPECT_EQ(r.creatorversion, 6u);
    EXPECT_EQ(r.compression, 0xabcu);
    EXPECT_EQ(r.decryptor, "unlocker");
    EXPECT_EQ(r.flags, 0x20u);
    EXPECT_EQ(r.moddate, 1234u);
    // The second entry's data follows the first's directly: 16 + 14 = 30, with no padding between
    // them.
    EXPECT_EQ(back[1].offset, 30u);
    EXPECT_EQ(back[1].flags, 0x11u);
    EXPECT_EQ(back[1].decryptor, "");
}

TEST_F(CollectiveWriter, StringsArePaddedToAMultipleOfFourFromThePayloadStart) {
    // A field is an 8-byte header plus the text and at least one more byte, rounded up to a
    // multiple of four. "abc" takes 8 + 4 = 12, while "abcd" needs 8 + 8 = 16 because its own four
    // bytes leave no room for the extra one. The check adds 16 for the collective's header.
    const struct {
        const char *text;
        uint32_t length;
    } cases[] = {{"", 12}, {"a", 12}, {"ab", 12}, {"abc", 12}, {"abcd", 16}, {"abcdefgh", 20}};
    for (const auto &c : cases) {
        object *coll = begin();
        xpcoll_writestringfield(coll, code("auth"), c.text);
        qlong eof = 0;
        sysfile_geteof(qor::collective_record(coll)->file, &eof);
        EXPECT_EQ(eof, 16 + qlong(c.length)) << c.text;
        object_free(coll); // never ended: nothing is left behind
    }
    std::error_code ec;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.dir, ec),
                            std::filesystem::directory_iterator()),
              0);
}

TEST_F(CollectiveWriter, AChunkWriterFillsInItsLengthAfterThePayload) {
    object *coll = begin();
    xpcoll_writechunk(
        coll, code("outr"),
        [](object *c, void *) {
            xpcoll_write32field(c, code("one "), 1);
            xpcoll_writechunk(c, code("innr"), [](object *c2, void *) {
                xpcoll_writestringfield(c2, code("name"), "abcd");
            }, nullptr);
        },
        nullptr);
    finish(coll);
    const std::string bytes = folder.text("out.wqf");
    EXPECT_EQ(bytes.substr(16, 4), "outr");
    // The outer length is its header, the 12-byte number field, the inner header and the 16-byte
    // string field: 44. The inner chunk therefore starts at 16 + 8 + 12 = 36, and its length sits
    // at 40 and is 8 + 16 = 24.
    EXPECT_EQ(be32at(bytes, 20), 8u + 12u + 8u + 16u);
    EXPECT_EQ(bytes.substr(36, 4), "innr");
    EXPECT_EQ(be32at(bytes, 40), 24u);
}

TEST_F(CollectiveWriter, AnEmptyCollectiveIsTwentyFourBytesAndOpens) {
    // With no entries the directory follows the 16-byte header at once and is just its own "dlst"
    // header, whose length of 8 counts itself: 16 + 8 = 24 bytes.
    finish(begin("empty.wqf"));
    const std::string bytes = folder.text("empty.wqf");
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 4), "wq@c");
    EXPECT_EQ(be32at(bytes, 4), 16u);
    EXPECT_EQ(be32at(bytes, 12), 16u);
    EXPECT_EQ(bytes.substr(16, 4), "dlst");
    EXPECT_EQ(be32at(bytes, 20), 8u);
    object *c = xpcoll_open("empty.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    EXPECT_TRUE(qor::collective_record(c)->entries->empty());
}

TEST_F(CollectiveWriter, AnEntryAddedWithAResourceTypeIsNeverFoundByName) {
    object *coll = begin();
    add(coll, "plain", "plain.txt", "TEXT");
    // The resource type is passed to the add, which sets flag 0x02 by itself although the flags
    // given are 0. Lookups by name pass over such an entry.
    xpcentry *hidden = add(coll, "resource", "res.txt", "TEXT", code("STR "));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->flags & 0x02, 0x02u);
    finish(coll);
    object *c = xpcoll_open("out.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    const int16_t vol = xpcoll_getvol(c);
    uint32_t type = 0;
    EXPECT_EQ(xpcoll_gettype("plain.txt", vol, &type), 0);
    EXPECT_NE(xpcoll_gettype("res.txt", vol, &type), 0);
    EXPECT_EQ(qor::collective_record(c)->entries->size(), 2u); // still counted
}

TEST_F(CollectiveWriter, AWholeFileIsSpooledInAndReadsBackFromTheVolume) {
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char(i * 7 % 251);
    folder.put("big.bin", big);
    filehandle src = nullptr;
    ASSERT_EQ(path_opensysfile("big.bin", path, &src, PATH_READ_PERM), 0);
    sysfile_setpos(src, SYSFILE_FROMSTART, 1000); // spooled from the start all the same
    object *coll = begin();
    add(coll, "head", "head.txt", "TEXT");
    xpcentry *e = xpcoll_addfilehandle(coll, "Big.bin", src, code("BINA"), 99, 0);
    sysfile_close(src);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offset, 20u);
    EXPECT_EQ(e->size, big.size());
    finish(coll);
    object *c = xpcoll_open("out.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    filehandle fh = nullptr;
    // The entry was added as Big.bin and is asked for as big.bin. The folder holds a real big.bin
    // too, but the volume id makes this open the collective's copy.
    ASSERT_EQ(xpcoll_openfile("big.bin", xpcoll_getvol(c), &fh, PATH_READ_PERM), 0);
    // Ten bytes of slack: a read that ran past the entry into the directory behind it would come
    // back longer than `big`. The check rests on the count left in n.
    std::string back(big.size() + 10, '\0');
    qlong n = qlong(back.size());
    sysfile_read(fh, &n, back.data());
    sysfile_close(fh);
    EXPECT_EQ(back.substr(0, size_t(n)), big);
}

namespace {
int g_writes_left = 0;
}

TEST_F(CollectiveWriter, ABuildFailingMidwayLeavesThePreviousFileByteForByte) {
    object *first = begin();
    add(first, "the first build", "a.txt", "TEXT");
    finish(first);
    const std::string before = folder.text("out.wqf");
    ASSERT_FALSE(before.empty());

    qor::FileCalls failing = qor::system_file_calls();
    failing.write = [](int fd, const void *bytes, size_t count) -> ssize_t {
        // Tested before the decrement: with 2 allowed, the first two writes see 2 and 1 and go
        // through, and the third sees 0 and fails. The count then goes below zero, so later writes
        // fail too, as on a disk that stays full.
        if (g_writes_left-- <= 0)
            return errno = ENOSPC, -1;
        return qor::system_file_calls().write(fd, bytes, count);
    };
    for (int allowed : {0, 1, 2, 3, 5}) {
        PostCapture posts;
        object *second = nullptr;
        {
            g_writes_left = allowed;
            qor::ScopedFileCalls scope(failing);
            if (xpcoll_beginwrite("out.wqf", path, &second) == 0) {
                // The adds' results aren't looked at: whichever write failed, the end has to
                // report it, and the collective still has to be freed after a failed end.
                add(second, std::string(5000, 'x'), "b.txt", "TEXT");
                add(second, "more", "c.txt", "TEXT");
                EXPECT_NE(xpcoll_endwrite(second), 0) << allowed;
                object_free(second);
            }
        }
        EXPECT_EQ(folder.text("out.wqf"), before) << allowed;
        EXPECT_TRUE(posts.contains("out.wqf: error writing collective")) << allowed;
    }
    // Nothing but the first build is left in the folder.
    std::vector<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(folder.dir))
        names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.wqf"});
}

TEST_F(CollectiveWriter, WritingToAHandleTruncatesItFirst) {
    // An empty build is 24 bytes; had the 1000 old ones not been cut off first, the size would
    // still be 1000.
    folder.put("handle.wqf", std::string(1000, 'z'));
    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("handle.wqf", path, &fh, PATH_RW_PERM), 0);
    object *coll = nullptr;
    ASSERT_EQ(xpcoll_beginwritetofilehandle(nullptr, path, fh, &coll), 0);
    EXPECT_EQ(xpcoll_getvol(coll), 0); // never found by the searches
    finish(coll);
    EXPECT_EQ(folder.text("handle.wqf").size(), 24u);
}

TEST_F(CollectiveWriter, TheDumpPostsEachFieldAsItIsRead) {
    object *coll = begin("dump.wqf");
    // The 0x18 shows in the dump as hexadecimal 18. The second entry's flags are 0, and it gets no
    // flags line though the field is in the file.
    xpcentry *e = add(coll, "abc", "Dump.txt", "TEXT", 0, 0x18);
    e->author = "me";
    e->creator = code("qor2");
    e->moddate = 0;
    // Dates count seconds from 1 January 1904: the 96 years to 2000 hold 35,064 days, and 35,064 x
    // 86,400 = 3,029,529,600.
    add(coll, "x", "none.txt", "TEXT")->moddate = 3029529600; // 1 January 2000, 0:00
    finish(coll);
    PostCapture posts;
    const uint8_t saved = g_qor_dumpxpcolls;
    xpcoll_setdebug(1);
    object *c = xpcoll_open("dump.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    xpcoll_setdebug(0);
    g_qor_dumpxpcolls = saved;
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    std::vector<std::string> lines;
    for (const auto &l : posts.lines()) {
        std::string t = l.text;
        while (!t.empty() && t.back() == '\n')
            t.pop_back();
        if (l.kind == PostCapture::kSystemLog)
            lines.push_back(t);
    }
    // The first and last lines carry the collective's address in hexadecimal, so they can be built
    // only after the open. The directory starts at 16 + 3 + 1 = 20.
    char head[128], tail[128];
    std::snprintf(head, sizeof head, "xpcoll %lx (dump.wqf) reading directory: starts at offset 20",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c)));
    std::snprintf(tail, sizeof tail, "---- end of directory for %lx (dump.wqf)",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c)));
    const std::vector<std::string> want = {
        head,
        "--- chunk type dire:",
        "  filetype: TEXT",
        "  filename: Dump.txt",
        "  size: 3",
        "  offset: 16",
        "  author info: me",
        "  creator type: qor2",
        "  item flags: 18",
        "  file mod date is zero",
        "-------",
        "--- chunk type dire:",
        "  filetype: TEXT",
        "  filename: none.txt",
        "  size: 1",
        "  offset: 19",
        "  file mod date: 1/1/2000, 0:0:0",
        "-------",
        tail,
    };
    EXPECT_EQ(lines, want);
}

} // namespace
