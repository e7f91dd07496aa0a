// Reading a collective's directory from its bytes: fields in any order,
// unknown tags skipped, names kept as stored and looked up folded, and
// every kind of broken length or name refusing the whole directory
// without reading past the bytes it was given.
#include "projects/collectives/collective_directory.h"

#include "qor/sysfile.h"
#include "support/post_capture.h"

#include "collective_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Builds collectives as byte strings, loads their directory through an in-memory file handle and
// compares the entries or the error code. The byte helpers make either a whole collective or one
// with a hand-made directory payload, and read does the opening, loading and closing for both.
// Stored data begins at byte 16, after an eight-byte chunk header and an eight-byte directory
// offset, and the expected offsets follow from that.
qerr read(const std::string &bytes, std::vector<qor::CollectiveEntry> &entries,
          bool dump = false) {
    // The handle is opened on this copy's memory, so the copy has to outlive sysfile_close.
    std::string copy = bytes;
    filehandle fh = nullptr;
    EXPECT_EQ(sysfile_openptrsize(copy.data(), qlong(copy.size()), 0, &fh), 0);
    const qerr err = qor::collective_loaddirectory(fh, entries, nullptr, "test.wqf", dump);
    sysfile_close(fh);
    return err;
}

TEST(CollectiveDirectory, EntriesReadInFileOrderWithEveryFieldTheWriterEmits) {
    const std::string bytes = collective({{"Main.qorpat", "JSON", "{\"patcher\":{}}", 0x11},
                                          {"Helper.qorpat", "JSON", "{}", 0},
                                          {"old", "xcfm", "cfm", 0x02}});
    std::vector<qor::CollectiveEntry> e;
    ASSERT_EQ(read(bytes, e), 0);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].filename, "Main.qorpat");
    EXPECT_EQ(e[0].lookup, "main.qorpat");
    EXPECT_EQ(e[0].type, code("JSON"));
    EXPECT_EQ(e[0].offset, 16u);
    EXPECT_EQ(e[0].size, 14u);
    EXPECT_EQ(e[0].flags, 0x11u);
    // The first file takes 14 bytes from offset 16, so the second begins at 30.
    EXPECT_EQ(e[1].offset, 30u);
    EXPECT_EQ(e[1].size, 2u);
    // Old code-fragment objects are known by their newer type.
    EXPECT_EQ(e[2].type, code("iLaF"));
    EXPECT_EQ(e[2].flags, 0x02u);
}

TEST(CollectiveDirectory, FieldsInAnyOrderWithUnknownTagsAndOtherChunksReadTheSame) {
    const std::string entry =
        chunk("dire", field32("mdat", 7) + field32("zzzz", 99) + field32("of32", 16) +
                          fieldstr("auth", "someone") + fieldstr("fnam", "abc") +
                          field32("cksm", 5) + field32("sz32", 3) + field32("type", code("TEXT")) +
                          fieldstr("dcpt", "decoder") + field32("flag", 0x20));
    // The "note" chunk stands beside the entry in the directory, so an unknown chunk must be
    // stepped over by its length, just like the unknown field "zzzz" inside the entry.
    const std::string bytes = with_directory("xyz", chunk("note", "skip me") + entry);
    std::vector<qor::CollectiveEntry> e;
    ASSERT_EQ(read(bytes, e), 0);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].filename, "abc");
    EXPECT_EQ(e[0].type, code("TEXT"));
    EXPECT_EQ(e[0].size, 3u);
    EXPECT_EQ(e[0].offset, 16u);
    EXPECT_EQ(e[0].moddate, 7u);
    EXPECT_EQ(e[0].checksum, 5u);
    EXPECT_EQ(e[0].author, "someone");
    EXPECT_EQ(e[0].decryptor, "decoder");
    EXPECT_EQ(e[0].flags, 0x20u);
}

TEST(CollectiveDirectory, StringFieldsArePaddedToFourAndAnEmptyCollectiveIsTwentyFourBytes) {
    // "abc" and its zero fill four bytes, and the chunk header adds eight. "abcd" needs a fifth
    // byte for its zero, which pads to eight and gives 16.
    EXPECT_EQ(fieldstr("fnam", "abc").size(), 12u);
    EXPECT_EQ(fieldstr("fnam", "abcd").size(), 16u);
    const std::string empty = collective({});
    ASSERT_EQ(empty.size(), 24u);
    std::vector<qor::CollectiveEntry> e;
    uint64_t offset = 0;
    std::string copy = empty;
    filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openptrsize(copy.data(), qlong(copy.size()), 0, &fh), 0);
    EXPECT_EQ(qor::collective_readheader(fh, &offset), 0);
    EXPECT_EQ(offset, 16u);
    sysfile_close(fh);
    EXPECT_EQ(read(empty, e), 0);
    EXPECT_TRUE(e.empty());
}

TEST(CollectiveDirectory, BrokenBytesRefuseTheWholeDirectory) {
    const std::string good = chunk("dire", fieldstr("fnam", "a") + field32("type", code("JSON")));
    std::string short_child = chunk("dire", "") ;
    // Bytes 4 to 7 of a chunk are its big-endian length, so index 7 changes the lowest byte.
    short_child[7] = 4; // a length below the header's own eight bytes
    std::string past_parent = good;
    // The entry is 32 bytes long and now claims 72, while the directory holds only the 32.
    past_parent[7] = char(past_parent[7] + 40); // runs past the directory
    std::string far_offset = collective({{"a", "JSON", "x"}});
    // Index 15 is the lowest byte of the directory offset: 17 becomes 240, in a file of 117 bytes.
    far_offset[15] = char(0xf0);              // the directory lies past the end
    std::string huge_directory = collective({});
    // The directory chunk starts at 16, so this is the top byte of its length.
    huge_directory[16 + 4] = char(0x7f);      // a directory longer than the file
    const struct Case {
        const char *what;
        std::string bytes;
        qerr expected;
    } cases[] = {
        {"truncated header", std::string("wq@c\0\0\0\x10\0\0", 10), qor::COLLDIR_ERR_HEADER},
        {"directory offset past the end", far_offset, qor::COLLDIR_ERR_SEEK},
        {"directory longer than the file", huge_directory, qor::COLLDIR_ERR_CHUNK},
        {"directory chunk of another tag", with_directory("", good, "list"),
         qor::COLLDIR_ERR_NOTDLST},
        {"child shorter than a header", with_directory("", good + short_child),
         qor::COLLDIR_ERR_MALFORMED},
        {"child running past its parent", with_directory("", past_parent),
         qor::COLLDIR_ERR_MALFORMED},
        {"name without its zero", with_directory("", chunk("dire", chunk("fnam", "abcd"))),
         qor::COLLDIR_ERR_MALFORMED},
        {"name longer than 511 bytes",
         with_directory("", chunk("dire", fieldstr("fnam", std::string(512, 'n')))),
         qor::COLLDIR_ERR_MALFORMED},
        {"number field too short", with_directory("", chunk("dire", chunk("sz32", "ab"))),
         qor::COLLDIR_ERR_MALFORMED},
    };
    for (const Case &c : cases) {
        // The vector starts with one entry, so finding it empty proves that a refused directory
        // clears what the caller passed in.
        std::vector<qor::CollectiveEntry> e(1);
        EXPECT_EQ(read(c.bytes, e), c.expected) << c.what;
        EXPECT_TRUE(e.empty()) << c.what;
    }
    // A name of exactly 511 bytes is still a name.
    std::vector<qor::CollectiveEntry> e;
    // With its zero the name fills 512 bytes, already a multiple of four, so no padding follows.
    EXPECT_EQ(read(with_directory("", chunk("dire", fieldstr("fnam", std::string(511, 'n'))))
                   , e),
              0);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].filename.size(), 511u);
}

TEST(CollectiveDirectory, TheDumpPostsEachEntryAndWhyAReadFailed) {
    PostCapture posts;
    std::vector<qor::CollectiveEntry> e;
    ASSERT_EQ(read(collective({{"main.qorpat", "JSON", "{}", 0x10}}), e, true), 0);
    // The data is the two bytes of "{}", so the directory starts at 16 + 2 = 18.
    EXPECT_TRUE(posts.contains("reading directory: starts at offset 18"));
    EXPECT_TRUE(posts.contains("--- chunk type dire:"));
    EXPECT_TRUE(posts.contains("  filename: main.qorpat"));
    // Flags are posted in hexadecimal: 0x10 appears as 10.
    EXPECT_TRUE(posts.contains("  item flags: 10"));
    EXPECT_TRUE(posts.contains("---- end of directory for"));
    posts.clear();
    EXPECT_EQ(read(with_directory("", "", "list"), e, true), qor::COLLDIR_ERR_NOTDLST);
    EXPECT_TRUE(posts.contains("the first chunk is list, not dlst, bailing"));
    posts.clear();
    // The same failure without the dump gives the same code and posts nothing.
    EXPECT_EQ(read(with_directory("", "", "list"), e, false), qor::COLLDIR_ERR_NOTDLST);
    EXPECT_TRUE(posts.lines().empty());
}

} // namespace
