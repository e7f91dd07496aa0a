// The format table: the built-in rows in order, registering and
// re-registering suffixes, the "fileformat" and "formats" messages, type
// codes and type lists.
#include "format_fixture.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "runtime/startup/startup_internal.h"
#include "support/post_capture.h"

#include <vector>

namespace {

using qor::test::FormatTable;
using qor::test::PostCapture;

// Drives the format table from outside and compares it row by row as printed text. Rows are read
// by running the print call under a post capture, so a row's index in the result is its place in
// the table, and messages go to the application object as a patch would send them. The tests built
// on the fixture start from a fresh table and may add rows freely. The code and type list tests
// use no rows, and the last test takes the table away and checks what lookups then answer.
std::vector<std::string> listed() {
    PostCapture cap;
    fileformat_printlist();
    std::vector<std::string> lines;
    for (const auto &line : cap.lines())
        lines.push_back(line.text);
    return lines;
}

void send(const char *selector, std::vector<atom> args) {
    typedmess(qor::application_object_init(), gensym(selector), int16_t(args.size()), args.data());
}

atom sym(const char *text) {
    atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

atom num(qlong value) {
    atom a;
    atom_setlong(&a, value);
    return a;
}

TEST_F(FormatTable, BuiltInRowsInOrderWithPatAndHelpAmbiguous) {
    // There are 24 rows here, and tests further down rely on that count and on these positions, so
    // a new built-in row means changing them too. A suffix is ambiguous when it stands in more
    // than one row, as .pat does with qorb and TEXT.
    const std::vector<std::string> expected = {
        ".txt -> TEXT, flags 0, ambiguous 0",    ".wqo -> iLaX, flags 0, ambiguous 0",
        ".wqe -> iLaF, flags 0, ambiguous 0",    ".wqe64 -> wq64, flags 0, ambiguous 0",
        ".app -> APPL, flags 0, ambiguous 0",    ".pat -> qorb, flags 0, ambiguous 1",
        ".wqb -> qorb, flags 0, ambiguous 0",    ".pat -> TEXT, flags 0, ambiguous 1",
        ".wqf -> wq@c, flags 0, ambiguous 0",    ".help -> qorb, flags 1, ambiguous 1",
        ".help -> TEXT, flags 1, ambiguous 1",   ".qorpat -> JSON, flags 0, ambiguous 0",
        ".qorhelp -> JSON, flags 1, ambiguous 0", ".strings -> TEXT, flags 0, ambiguous 0",
        ".qdev -> qdev, flags 0, ambiguous 0",   ".qorsnap -> wq@s, flags 0, ambiguous 0",
        ".qormap -> qMap, flags 0, ambiguous 0", ".qorsnip -> qSnp, flags 0, ambiguous 0",
        ".qorcoll -> qQur, flags 0, ambiguous 0", ".js -> TEXT, flags 0, ambiguous 0",
        ".lua -> TEXT, flags 0, ambiguous 0",
        ".cpp -> TEXT, flags 0, ambiguous 0",    ".cp -> TEXT, flags 0, ambiguous 0",
        ".yezexpr -> TEXT, flags 0, ambiguous 0",
    };
    EXPECT_EQ(listed(), expected);

    symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX], *descriptions[FILEFORMAT_TYPE_SUFFIXES_MAX];
    qlong count = 0;
    fileformat_typetosuffix_description(FOURCC('T', 'E', 'X', 'T'), suffixes, descriptions, &count);
    // TEXT stands in nine of the rows above, and the suffixes come back in table order.
    ASSERT_EQ(count, 9);
    const char *text_suffixes[] = {".txt", ".pat", ".help", ".strings", ".js", ".lua", ".cpp", ".cp", ".yezexpr"};
    for (qlong i = 0; i < count; ++i)
        EXPECT_STREQ(suffixes[i]->name, text_suffixes[i]);
    EXPECT_STREQ(descriptions[0]->name, "Text file");
    // A row without a description answers with the empty symbol, not a null pointer, so the name
    // can be read without a check.
    EXPECT_STREQ(descriptions[1]->name, "");
    symbol *first = nullptr;
    fileformat_typetofirstsuffix(FOURCC('J', 'S', 'O', 'N'), &first);
    EXPECT_STREQ(first->name, ".qorpat");
    // The variable still holds .qorpat from the call before, so this also shows that an unknown
    // type overwrites the result with the empty symbol.
    fileformat_typetofirstsuffix(FOURCC('n', 'o', 'n', 'e'), &first);
    EXPECT_STREQ(first->name, "");
}

TEST_F(FormatTable, ReRegisteringAPairOnlyChangesItsDescription) {
    // The suffix matches the .pat row with type TEXT although the case differs, so no row is
    // added: the count stays 24 and only the second TEXT description changes.
    fileformat_add(gensym(".PAT"), gensym("TEXT"), 0, gensym("Old patcher text"), gensym(""));
    std::vector<std::string> lines = listed();
    EXPECT_EQ(lines.size(), 24u);
    symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX], *descriptions[FILEFORMAT_TYPE_SUFFIXES_MAX];
    qlong count = 0;
    fileformat_typetosuffix_description(FOURCC('T', 'E', 'X', 'T'), suffixes, descriptions, &count);
    ASSERT_EQ(count, 9);
    EXPECT_STREQ(descriptions[1]->name, "Old patcher text");

    // A new type for a known suffix makes every entry of it ambiguous.
    fileformat_add(gensym(".TXT"), gensym("RTF"), 0, nullptr, gensym(""));
    lines = listed();
    // The pair is new, so a row is appended at index 24. It keeps the suffix as written, and the
    // three letters of RTF are padded with a space to four.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], ".txt -> TEXT, flags 0, ambiguous 1");
    EXPECT_EQ(lines[24], ".TXT -> RTF , flags 0, ambiguous 1");
    // Of the two rows that now match, the earlier one decides, so the old type survives the
    // ambiguity.
    EXPECT_EQ(fileformat_suffixtotype(gensym(".txt")), FOURCC('T', 'E', 'X', 'T'));
}

TEST_F(FormatTable, FileformatMessageTakesFlagsDescriptionAndKinds) {
    // The number is the flags, the symbol after it the description, and the remaining symbols are
    // kinds. The pair joins both kinds: the file name answers with the first, while the second
    // also lists the type.
    send("fileformat", {sym(".qorref"), sym("XML"), num(1), sym("Reference"), sym("reference"),
                        sym("document")});
    send("fileformat", {sym(".json"), sym("JSON")});
    // Fewer than two symbols: nothing.
    send("fileformat", {sym(".lonely")});
    // Two arguments, but only one of them is a symbol, so this is refused like the lone suffix
    // above.
    send("fileformat", {sym(".num"), num(3)});
    send("fileformat", {});
    const std::vector<std::string> lines = listed();
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[24], ".qorref -> XML , flags 1, ambiguous 0");
    EXPECT_EQ(lines[25], ".json -> JSON, flags 0, ambiguous 0");
    symbol *kind = nullptr;
    EXPECT_EQ(filekind_getname_fromfilename("a.qorref", 0, &kind), 0);
    EXPECT_STREQ(kind->name, "reference");
    qlong count = 0, allocated = 0;
    uint32_t *types = nullptr;
    ASSERT_EQ(filekind_getfiletypes(gensym("document"), &count, &types, &allocated), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], FOURCC('X', 'M', 'L', ' '));
    // The call allocated the array, and freeing it is the caller's job.
    sysmem_freeptr(types);
    // No kind given: the pair belongs to none.
    EXPECT_EQ(filekind_getname_fromfilename("a.json", 0, &kind), -1);
    EXPECT_STREQ(kind->name, "");
}

TEST_F(FormatTable, FormatsMessagePostsTheTable) {
    PostCapture cap;
    send("formats", {});
    // The arrow occurs once in each printed row, so counting it counts the 24 rows.
    EXPECT_EQ(cap.count(" -> "), 24u);
    EXPECT_TRUE(cap.contains(".qorsnap -> wq@s, flags 0, ambiguous 0"));
}

TEST(FileTypeCodes, SymbolsAndTextBothWays) {
    // Going to a type pads with spaces or cuts to four characters, and coming back drops the
    // trailing spaces. So "ab" survives the round trip, while "longer" returns as "long". The
    // first character sits in the highest byte: T is 0x54 in 0x54455854.
    struct Case {
        const char *symbol;
        uint32_t type;
        const char *back;
    } cases[] = {
        {"TEXT", 0x54455854, "TEXT"}, {"JSON", FOURCC('J', 'S', 'O', 'N'), "JSON"},
        {"ab", FOURCC('a', 'b', ' ', ' '), "ab"}, {"", FOURCC(' ', ' ', ' ', ' '), ""},
        {"longer", FOURCC('l', 'o', 'n', 'g'), "long"}, {"wq@c", FOURCC('w', 'q', '@', 'c'), "wq@c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        uint32_t type = 0;
        fileformat_symtofiletype(gensym(c.symbol), &type);
        EXPECT_EQ(type, c.type);
        symbol *s = nullptr;
        fileformat_filetypetosym(type, &s);
        EXPECT_STREQ(s->name, c.back);
    }
    symbol *s = nullptr;
    // Zero bytes at the end are dropped just as padding spaces are.
    fileformat_filetypetosym(FOURCC('a', 'b', 0, 0), &s);
    EXPECT_STREQ(s->name, "ab");
    // Four characters and the terminator. Unlike the symbol form, this text keeps its trailing
    // spaces.
    char text[5];
    fileformat_typetostring(FOURCC('a', ' ', ' ', ' '), text);
    EXPECT_STREQ(text, "a   ");
}

TEST(TypeLists, FlagsAppendTheirTypesInAFixedOrder) {
    uint32_t types[TYPELIST_MAX];
    // Starts at a value no list can have, so the check below shows that the call sets the count
    // itself instead of adding to it.
    int16_t count = -1;
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_EXTERNALS, &count);
    ASSERT_EQ(count, 9);
    EXPECT_EQ(types[0], FOURCC('i', 'L', 'a', 'X'));
    EXPECT_EQ(types[1], FOURCC('J', 'S', 'O', 'N'));
    EXPECT_EQ(types[8], FOURCC('q', 'P', 'a', 'k'));

    // Sets the seven lowest flag bits together, which fills the list to its maximum. The types
    // compared next begin at index 9, right behind the nine that the first call produced.
    typelist_make(types, 0x7f, &count);
    EXPECT_EQ(count, TYPELIST_MAX);
    const uint32_t tail[] = {FOURCC('w', 'q', '@', 'c'), FOURCC('q', 'd', 'e', 'v'),
                             FOURCC('w', 'q', '@', 's'), FOURCC('y', 'D', 'S', 'P'),
                             FOURCC('y', 'W', 'U', 'G'), FOURCC('q', 'S', 'n', 'p')};
    for (size_t i = 0; i < std::size(tail); ++i)
        EXPECT_EQ(types[9 + i], tail[i]) << i;
    typelist_make(types, 0, &count);
    EXPECT_EQ(count, 0);

    const uint32_t two[] = {FOURCC('T', 'E', 'X', 'T'), FOURCC('J', 'S', 'O', 'N')};
    // JSON is the second entry, so it is found with a count of 2 and missed with a count of 1.
    EXPECT_EQ(typelist_included(FOURCC('J', 'S', 'O', 'N'), two, 2), 1);
    EXPECT_EQ(typelist_included(FOURCC('J', 'S', 'O', 'N'), two, 1), 0);
    // An empty list means no restriction: with a count of zero or below the answer is yes, and a
    // null list is then accepted.
    EXPECT_EQ(typelist_included(FOURCC('a', 'n', 'y', ' '), two, 0), 1);
    EXPECT_EQ(typelist_included(FOURCC('a', 'n', 'y', ' '), nullptr, -1), 1);
}

TEST(FormatTableAbsent, LookupsAnswerNotFound) {
    // Whatever an earlier test of the process built is put away first, as
    // the table fixture leaves it.
    fileformat_shutdown();
    filekind_shutdown();
    // The value 7 is a marker: lookups that find nothing must leave the caller's type alone, which
    // the last line checks. The count below is the opposite case and must be reset to 0.
    uint32_t type = 7;
    EXPECT_EQ(fileformat_type("a.txt", &type), 0);
    EXPECT_EQ(fileformat_filetype("a.txt", 0, &type, nullptr, 0, 0), 0);
    EXPECT_EQ(fileformat_suffixtotype(gensym(".txt")), 0u);
    EXPECT_EQ(fileformat_subok(gensym(".txt")), 0);
    EXPECT_EQ(fileformat_sniffdata("text", 4, &type, nullptr, 0), 0);
    qlong count = 5;
    fileformat_typetosuffix(FOURCC('T', 'E', 'X', 'T'), nullptr, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(type, 7u);
}

} // namespace
