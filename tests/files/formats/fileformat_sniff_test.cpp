// Sniffing: each built-in sniffer on whole and short inputs, UTF-8 text
// read as its characters, the type list setting the priority, files typed
// by suffix, by sniffing when the suffix is ambiguous or missing, folders
// and packages, unreadable files, and "definesniffer".
#include "format_fixture.h"

#include "platform/files/scoped_file_calls.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "runtime/startup/startup_internal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

using qor::test::FormatTable;

std::string sniffed(const std::string &bytes, const uint32_t *types = nullptr, int16_t count = 0) {
    uint32_t type = 0;
    if (!fileformat_sniffdata(bytes.data(), qlong(bytes.size()), &type, types, count))
        return "-";
    return qor::test::type_text(type);
}

TEST_F(FormatTable, BuiltInSniffersJudgeTheBytesThereAre) {
    const std::string binbuf("\x02\x00\x01\x7f", 4);
    struct Case {
        std::string bytes;
        const char *type;
    } cases[] = {
        {"", "TEXT"}, // no bytes at all pass the text test
        {"hello world\n\tand more", "TEXT"},
        {binbuf, "qorb"},
        {std::string("\x03\x00", 2), "qorb"},
        // Four bytes or fewer that nothing else takes fit the movie
        // pattern, whose first four bytes are any.
        {std::string("\x02\x01", 2), "MooV"},
        {std::string("\x01", 1), "MooV"},
        {std::string("\x01\x01\x01\x01\x01", 5), "-"},
        {"wq@c\x01\x02", "wq@c"},
        {"FORM\x01\x02\x03\x04""AIFFxyz", "AIFF"},
        {"FORM", "TEXT"}, // a short AIFF file is text first
        {std::string("FORM\x00", 5), "AIFF"},
        {std::string(".snd\x00", 5), "NxTS"},
        {std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16), "WAVE"},
        {std::string("RIFF\x10\x00\x00\x00WAVX", 12), "-"},
        {std::string("MThd\x00\x00\x00\x06", 8), "Midi"},
        {std::string("GIF89a\x01\x00", 8), "GIFf"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), "JPEG"},
        {std::string("\x00\x00\x00\x20moov\x00", 9), "MooV"},
        {std::string("\x00\x00\x00\x20mdat", 8), "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sniffed(c.bytes), c.type) << testing::PrintToString(c.bytes);

    // High bytes read as Latin-1 letters are text, so JPEG is asked for.
    const uint32_t jpeg[] = {FOURCC('J', 'P', 'E', 'G')};
    const Case images[] = {
        {std::string("\xFF\xD8\xFF\xE1\x00\x00Exif", 10), "JPEG"},
        {std::string("\xFF\xD8\xFF", 3), "JPEG"},
        {std::string("\xFF\xD8", 2), "JPEG"},
        {std::string("\xFF\xD9\xFF\xE0", 4), "-"},
    };
    for (const Case &c : images)
        EXPECT_EQ(sniffed(c.bytes, jpeg, 1), c.type) << testing::PrintToString(c.bytes);
}

TEST_F(FormatTable, Utf8TextIsReadAsItsCharacters) {
    struct Case {
        std::string bytes;
        const char *type;
    } cases[] = {
        {"price: \xE2\x82\xAC 5", "TEXT"},                 // the euro sign has a C1 byte inside
        {"\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97", "TEXT"}, // CJK
        {"caf\xC3\xA9 na\xC3\xAFve", "TEXT"},
        {"caf\xE9 latin-1", "TEXT"},                     // a lone byte is its own code
        {"bad \x82\x83 bytes", "-"},                     // C1 controls are not text
        {"\xC2\x85 NEL", "-"},                           // nor when UTF-8 spells them
        {"\xE0\x80\x80 overlong", "-"},                  // overlong: judged bytewise, 0x80 fails
        {"\xED\xA0\x80 surrogate", "-"},
        {"12345678901234\xE2\x82", "TEXT"},             // cut by the 16-byte window, file goes on
        {"ends inside \xE2\x82", "-"},                   // the file itself ends inside
    };
    const uint32_t text[] = {FOURCC('T', 'E', 'X', 'T')};
    for (const Case &c : cases) {
        std::string bytes = c.bytes;
        if (std::string(c.bytes).rfind("12345678901234", 0) == 0)
            bytes += "\xAC more text after the window";
        EXPECT_EQ(sniffed(bytes, text, 1), c.type) << testing::PrintToString(bytes);
    }
}

TEST_F(FormatTable, TypeListOrderSetsThePriority) {
    // Both the text and the AIFF sniffer accept a 4-byte "FORM".
    const uint32_t aiff_first[] = {FOURCC('A', 'I', 'F', 'F'), FOURCC('T', 'E', 'X', 'T')};
    const uint32_t text_first[] = {FOURCC('T', 'E', 'X', 'T'), FOURCC('A', 'I', 'F', 'F')};
    const uint32_t midi_only[] = {FOURCC('M', 'i', 'd', 'i')};
    EXPECT_EQ(sniffed("FORM", aiff_first, 2), "AIFF");
    EXPECT_EQ(sniffed("FORM", text_first, 2), "TEXT");
    EXPECT_EQ(sniffed("FORM", midi_only, 1), "-");
}

TEST_F(FormatTable, FilesAreTypedBySuffixThenBySniffing) {
    put("Foo.PAT", std::string("\x02\x00rest", 6));
    put("Text.pat", "#N vpatcher 10 10;");
    put("Odd.pat", std::string("\x01\x01\x01", 3));
    put("Empty", "");
    put("Notes", "just some words here");
    put("Tune", std::string("MThd\x00\x00\x00\x06", 8));
    put("song.qorpat", std::string("\x01\x02", 2));
    put("picture.unknown", std::string("GIF89a\x01\x00", 8));
    struct Case {
        const char *name;
        qlong sniff;
        qlong answer;
        const char *type;
    } cases[] = {
        {"Foo.PAT", 1, 1, "qorb"},
        {"Text.pat", 1, 1, "TEXT"},
        {"Odd.pat", 1, 1, "qorb"},  // no sniffer knows it: the first ".pat" entry
        {"Text.pat", 0, 1, "qorb"}, // not opened
        {"Missing.pat", 0, 1, "qorb"},
        {"Empty", 1, 1, "TEXT"},
        {"Notes", 1, 1, "TEXT"},
        {"Tune", 1, 1, "Midi"},
        {"Tune", 0, 0, "none"},
        {"song.qorpat", 1, 1, "JSON"}, // unambiguous suffixes are not sniffed
        {"picture.unknown", 1, 1, "GIFf"},
        {"picture.unknown", 0, 1, ""}, // no recorded type
        {"Missing", 1, 0, "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.sniff ? " sniffed" : ""));
        uint32_t type = FOURCC('n', 'o', 'n', 'e');
        EXPECT_EQ(fileformat_filetype(c.name, folder, &type, nullptr, 0, c.sniff), c.answer);
        std::string four = qor::test::type_text(type);
        while (!four.empty() && four.back() == 0)
            four.pop_back();
        EXPECT_EQ(type ? four : "", c.type);
    }
    uint32_t type = 0;
    EXPECT_EQ(getfiletype("Foo.PAT", folder, &type), 0);
    EXPECT_EQ(type, FOURCC('q', 'o', 'r', 'b'));
    EXPECT_EQ(getfiletype("Tune", folder, &type), -1);
    EXPECT_EQ(getfiletype("Foo.PAT", 1, &type), -1); // no collective is open
}

TEST_F(FormatTable, SniffingOpensTheFileOnceAndReadsOnlyTheLeadingBytes) {
    put("Notes", std::string(4096, 'a'));
    static int opens = 0;
    static qlong largest_read = 0;
    opens = 0;
    largest_read = 0;
    qor::FileCalls counting = qor::file_calls();
    counting.open = [](const char *name, int flags, mode_t mode) {
        ++opens;
        return ::open(name, flags, mode);
    };
    counting.read = [](int fd, void *bytes, size_t count) {
        largest_read = std::max<qlong>(largest_read, qlong(count));
        return ::read(fd, bytes, count);
    };
    qor::ScopedFileCalls scope(counting);
    uint32_t type = 0;
    const uint32_t last_is_movie[] = {FOURCC('q', 'o', 'r', 'b'), FOURCC('M', 'o', 'o', 'V'),
                                      FOURCC('T', 'E', 'X', 'T')};
    EXPECT_EQ(fileformat_sniff("Notes", folder, &type, last_is_movie, 3), 1);
    EXPECT_EQ(type, FOURCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(opens, 1);
    EXPECT_LE(largest_read, FILEFORMAT_SNIFF_BYTES);
}

TEST_F(FormatTable, UnreadableFilesGetNoType) {
    put("Locked", "plain words");
    qor::FileCalls refusing = qor::file_calls();
    refusing.open = [](const char *, int, mode_t) -> int {
        errno = EACCES;
        return -1;
    };
    qor::ScopedFileCalls scope(refusing);
    uint32_t type = 0;
    EXPECT_EQ(fileformat_sniff("Locked", folder, &type, nullptr, 0), 0);
    EXPECT_EQ(fileformat_filetype("Locked", folder, &type, nullptr, 0, 1), 0);
    EXPECT_EQ(type, 0u);
}

TEST_F(FormatTable, FoldersAndPackages) {
    std::filesystem::create_directory(temp.full("Plain"));
    std::filesystem::create_directory(temp.full("Synth.wqo"));
    std::filesystem::create_directory(temp.full("Player.APP"));
    std::filesystem::create_directory(temp.full("Patches.qorpat")); // a folder, not a bundle type
    put("loose.wqo", "not a folder");
    struct Case {
        const char *name;
        qlong package;
        const char *suffix;
        uint32_t type;
    } cases[] = {
        {"Plain", 0, "", FILETYPE_FOLDER},
        {"Synth.wqo", 1, ".wqo", FOURCC('i', 'L', 'a', 'X')},
        {"Player.APP", 1, ".APP", FOURCC('A', 'P', 'P', 'L')},
        {"Patches.qorpat", 0, "", FILETYPE_FOLDER},
        {"loose.wqo", 0, "", FOURCC('i', 'L', 'a', 'X')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char suffix[FILEFORMAT_PKGSUFFIX_MAX] = "x";
        uint32_t recorded = 1;
        EXPECT_EQ(fileformat_ispkg(c.name, folder, suffix, &recorded), c.package);
        EXPECT_STREQ(suffix, c.suffix);
        uint32_t type = 0;
        EXPECT_EQ(fileformat_filetype(c.name, folder, &type, nullptr, 0, 1), 1);
        EXPECT_EQ(type, c.type);
    }
    // The path layer asks the same table: a suffix registered for a bundle
    // type at run time makes its folders packages there too.
    std::filesystem::create_directory(temp.full("Tool.bundle"));
    t_fileinfo info;
    ASSERT_EQ(path_fileinfo("Tool.bundle", folder, &info), 0);
    EXPECT_EQ(info.flags, PATH_FILEINFO_FOLDER);
    fileformat_add(gensym(".bundle"), gensym("iLaX"), 0, nullptr, gensym("object"));
    ASSERT_EQ(path_fileinfo("Tool.bundle", folder, &info), 0);
    EXPECT_EQ(info.flags, PATH_FILEINFO_FOLDER | PATH_FILEINFO_PACKAGE);
    EXPECT_EQ(path_namesfolder(folder, "Tool.bundle", 1), 0);
    ASSERT_EQ(path_fileinfo("Patches.qorpat", folder, &info), 0);
    EXPECT_EQ(info.flags, PATH_FILEINFO_FOLDER);

    // Without the folder test a folder is typed by its name like a file.
    uint32_t type = 0;
    EXPECT_EQ(fileformat_filetype_foldertest("Plain", folder, &type, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(fileformat_filetype_foldertest("Synth.wqo", folder, &type, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(type, FOURCC('i', 'L', 'a', 'X'));
}

TEST_F(FormatTable, DefinedSniffersMatchTheirPatternAndTheFirstOfATypeStays) {
    auto send = [](std::vector<atom> args) {
        typedmess(qor::application_object_init(), gensym("definesniffer"), int16_t(args.size()),
                  args.data());
    };
    std::vector<atom> args(5);
    atom_setsym(&args[0], gensym("PNGf"));
    atom_setlong(&args[1], 0x89);
    atom_setsym(&args[2], gensym("P"));
    atom_setsym(&args[3], gensym("*"));
    atom_setsym(&args[4], gensym("G"));
    send(args);
    const uint32_t png[] = {FOURCC('P', 'N', 'G', 'f')};
    EXPECT_EQ(sniffed("\x89PNG\r\n", png, 1), "PNGf");
    EXPECT_EQ(sniffed("\x89PxG", png, 1), "PNGf");
    EXPECT_EQ(sniffed("\x89QNG", png, 1), "-");

    // A second sniffer for AIFF is dropped, and so is a message without a type.
    atom_setsym(&args[0], gensym("AIFF"));
    send(args);
    atom_setlong(&args[0], 3);
    send(args);
    const uint32_t aiff[] = {FOURCC('A', 'I', 'F', 'F')};
    EXPECT_EQ(sniffed("\x89PNG", aiff, 1), "-");
    EXPECT_EQ(sniffed("FORM....AIF", aiff, 1), "AIFF");
    EXPECT_EQ(qor::fileformat_sniffers()->size(), 11u);
}

} // namespace
