// Suffixes: the plain and double suffix, dividing a name, what the table
// says of a suffix, and stripping only what a type list allows and never
// a suffix that belongs to the name.
#include "format_fixture.h"

#include "qor/symbol.h"

#include <cstring>

namespace {

using qor::test::FormatTable;

// The three calls differ at the edges. ".profile" is all suffix to fileformat_suffix, but dividing
// keeps it whole as the base. "..x" has the double suffix "..x" and divides into "." and ".x".
TEST(FormatSuffix, SuffixesAndDivision) {
    struct Case {
        const char *name, *suffix, *suffix2, *divided_suffix, *base;
    } cases[] = {
        {"a.txt", ".txt", "", ".txt", "a"},
        {"lesson.tut.xml", ".xml", ".tut.xml", ".xml", "lesson.tut"},
        {"noext", "", "", "", "noext"},
        {".profile", ".profile", "", "", ".profile"},
        {"..x", ".x", "..x", ".x", "."},
        {"a.b.c.d", ".d", ".c.d", ".d", "a.b.c"},
        {"trailing.", ".", "", ".", "trailing"},
        {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One buffer serves all three calls and starts uninitialised, so a name without a suffix
        // must still get an empty string written.
        char suffix[FILEFORMAT_SUFFIX_MAX], base[PATH_FILENAME_MAX];
        fileformat_suffix(c.name, suffix);
        EXPECT_STREQ(suffix, c.suffix);
        // The last two parts together, or empty when there is only one: "a.b.c.d" gives ".c.d",
        // "a.txt" nothing.
        fileformat_suffix2(c.name, suffix);
        EXPECT_STREQ(suffix, c.suffix2);
        fileformat_divide(c.name, suffix, base);
        EXPECT_STREQ(suffix, c.divided_suffix);
        EXPECT_STREQ(base, c.base);
    }
    // A suffix is cut to the room it has.
    const std::string longname = "x." + std::string(100, 's');
    char suffix[FILEFORMAT_SUFFIX_MAX];
    // The whole suffix would be 101 characters, the dot included; what is kept leaves room for the
    // terminator.
    fileformat_suffix(longname.c_str(), suffix);
    EXPECT_EQ(std::strlen(suffix), size_t(FILEFORMAT_SUFFIX_MAX - 1));

    // The buffer is both input and output: it brings the plain suffix in and is replaced by the
    // double one on a match, in the name's own case. Otherwise it stays as it was.
    char xml[FILEFORMAT_SUFFIX_MAX] = ".XML";
    EXPECT_EQ(fileformat_isxml_doublesuffix("lesson.tut.XML", xml), 1);
    EXPECT_STREQ(xml, ".tut.XML");
    std::strcpy(xml, ".xml");
    EXPECT_EQ(fileformat_isxml_doublesuffix("plain.xml", xml), 0);
    EXPECT_STREQ(xml, ".xml");
    // Two suffixes are not enough; the last one has to be the XML suffix.
    std::strcpy(xml, ".txt");
    EXPECT_EQ(fileformat_isxml_doublesuffix("a.b.txt", xml), 0);
}

TEST_F(FormatTable, WhatTheTableSaysOfASuffix) {
    uint32_t type = 1;
    EXPECT_EQ(fileformat_type("Foo.PAT", &type), 1);
    EXPECT_EQ(type, FOURCC('q', 'o', 'r', 'b'));
    // A suffix the table does not know still answers 1, with the type set to 0. Only a name
    // without any suffix answers 0.
    EXPECT_EQ(fileformat_type("Foo.unknown", &type), 1);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fileformat_type("nosuffix", &type), 0);

    EXPECT_EQ(fileformat_getflags("x.help"), FILEFORMAT_FLAG_NAMESUFFIX);
    EXPECT_EQ(fileformat_getflags("x.qorhelp"), FILEFORMAT_FLAG_NAMESUFFIX);
    EXPECT_EQ(fileformat_getflags("x.qorpat"), 0);
    // Answers 1 for a registered suffix without the name-suffix flag, and 0 both for a flagged one
    // and for an unknown one.
    EXPECT_EQ(fileformat_subok(gensym(".qorpat")), 1);
    EXPECT_EQ(fileformat_subok(gensym(".qorhelp")), 0);
    EXPECT_EQ(fileformat_subok(gensym(".nothing")), 0);

    EXPECT_EQ(fileformat_suffixcouldmap("a.QORPAT", FOURCC('J', 'S', 'O', 'N')), 1);
    EXPECT_EQ(fileformat_suffixcouldmap("a.txt", FOURCC('J', 'S', 'O', 'N')), 0);
    // Without a suffix nothing speaks against the type, so the answer is 1.
    EXPECT_EQ(fileformat_suffixcouldmap("nosuffix", FOURCC('J', 'S', 'O', 'N')), 1);
}

TEST_F(FormatTable, TypeSuffixAndStripping) {
    // Must come before the cases, which count on this double suffix being known for TUTR alone.
    fileformat_add(gensym(".tut.xml"), gensym("TUTR"), 0, nullptr, gensym(""));
    const uint32_t json[] = {FOURCC('J', 'S', 'O', 'N')};
    const uint32_t tutorial[] = {FOURCC('T', 'U', 'T', 'R')};
    const uint32_t text[] = {FOURCC('T', 'E', 'X', 'T')};
    struct Case {
        const char *name;
        const uint32_t *types;
        int16_t count;
        // A null list with a count of 0 allows any registered type. Finding a suffix does not mean
        // it is stripped: "lesson.tut.xml" with the JSON list reports ".xml", yet the name stays
        // whole.
        const char *typesuffix, *stripped, *stripped_with_flagged;
    } cases[] = {
        {"Song.QORPAT", json, 1, ".qorpat", "Song", "Song"},
        {"Song.qorpat", text, 1, "", "Song.qorpat", "Song.qorpat"},
        {"Song.qorpat", nullptr, 0, ".qorpat", "Song", "Song"},
        {"lesson.tut.xml", tutorial, 1, ".tut.xml", "lesson", "lesson"},
        // The double suffix is not registered for JSON: ".xml" stands for it.
        {"lesson.tut.xml", json, 1, ".xml", "lesson.tut.xml", "lesson.tut.xml"},
        {"other.a.xml", nullptr, 0, ".xml", "other.a", "other.a"},
        // Help files keep their suffix unless asked.
        {"osc.help", text, 1, ".help", "osc.help", "osc"},
        {"osc.qorhelp", nullptr, 0, ".qorhelp", "osc.qorhelp", "osc"},
        {"readme.md", nullptr, 0, "", "readme.md", "readme.md"},
        {"plain", nullptr, 0, "", "plain", "plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char suffix[FILEFORMAT_SUFFIX_MAX];
        // The suffix comes back as the table spells it: "Song.QORPAT" gives ".qorpat".
        fileformat_typesuffix(c.name, suffix, c.types, c.count);
        EXPECT_STREQ(suffix, c.typesuffix);
        char name[PATH_FILENAME_MAX];
        std::strcpy(name, c.name);
        fileformat_stripsuffix(name, c.types, c.count);
        EXPECT_STREQ(name, c.stripped);
        // Stripping edits the name in place, so the second call needs a fresh copy.
        std::strcpy(name, c.name);
        // The last argument asks for flagged suffixes to go too, which turns "osc.help" into
        // "osc".
        fileformat_stripsuffixnosub(name, c.types, c.count, 1);
        EXPECT_STREQ(name, c.stripped_with_flagged);
    }
}

} // namespace
