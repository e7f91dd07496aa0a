// The font tables: the substitution lists, the legacy font numbers and
// names with their repeated rows and case-free lookup, the refused long
// names, the application object's messages and the table's dump.
#include "styles/fonts/font_tables.h"
#include "runtime/startup/startup_internal.h"
#include "styles/styles_entries.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::test {
namespace {

// The font tables are shared by the whole process, so the fixture empties them around each test.
// Several tests depend on that empty start: one expects lookups to fail before the table is built,
// others count rows in the save lists.
class FontTables : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        // Resetting here as well as in TearDown means a test does not depend on what ran before
        // it, including code outside this fixture that added rows.
        fontmap_reset();
        fontinfo_reset();
    }
    void TearDown() override {
        fontmap_reset();
        fontinfo_reset();
    }
};

// Returns the substitute, or the symbol for the name itself when there is no mapping, so a caller
// tells the two apart through found and not through the result. found may be null.
symbol *map(const char *name, char *found) { return fontmap_getmapping(gensym(name), found); }

TEST_F(FontTables, MappingReplacesOnlyTheSubstituteOfAMappedName) {
    fontmap_add(nullptr, gensym("Chicago"), gensym("Lato"));
    // Plain and generic mappings answer the same lookup: this second row for Chicago takes the
    // place of Lato, which is why the lookup below gives DejaVu Sans.
    fontmap_addgeneric(nullptr, gensym("Chicago"), gensym("DejaVu Sans"));
    fontmap_addgeneric(nullptr, gensym("Monaco"), gensym("Monaco")); // to itself: still found
    // Neither 0 nor 1, so the check after the first lookup also shows that the call wrote the
    // flag.
    char found = 7;
    EXPECT_STREQ(map("Chicago", &found)->name, "DejaVu Sans");
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(map("Monaco", &found)->name, "Monaco");
    EXPECT_EQ(found, 1);
    // Names are symbols: another case is another name.
    EXPECT_STREQ(map("chicago", &found)->name, "chicago");
    EXPECT_EQ(found, 0);
    EXPECT_EQ(fontmap_getmapping(nullptr, &found), nullptr);
    EXPECT_EQ(found, 0);
    EXPECT_STREQ(map("Chicago", nullptr)->name, "DejaVu Sans");
}

TEST_F(FontTables, SaveListsAppendAndAreNotLookedUp) {
    fontmap_addsave(nullptr, gensym("Geneva"), gensym("Lato"));
    // The same pair again is not merged with the first. Two plain rows and one generic row give
    // the count of 3.
    fontmap_addsave(nullptr, gensym("Geneva"), gensym("Lato"));
    fontmap_addsavegeneric(nullptr, gensym("Geneva"), gensym("DejaVu Sans"));
    EXPECT_EQ(fontmap_savecount(), 3u);
    char found = 1;
    EXPECT_STREQ(map("Geneva", &found)->name, "Geneva");
    EXPECT_EQ(found, 0);
}

TEST_F(FontTables, MappingWithoutBothNamesIsRefusedWithAnError) {
    PostCapture posts;
    // An empty substitute, an empty name and a null name are each refused with one post, in the
    // lookup table and the save list alike, hence the count of 3.
    fontmap_add(nullptr, gensym("Chicago"), gensym(""));
    fontmap_addsave(nullptr, gensym(""), gensym("Lato"));
    fontmap_add(nullptr, nullptr, gensym("Lato"));
    EXPECT_EQ(posts.count("needs a font name and its substitute"), 3u);
    char found = 1;
    map("Chicago", &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(fontmap_savecount(), 0u);
}

TEST_F(FontTables, BuiltInRowsAnswerByNumberAndLastRowByName) {
    EXPECT_EQ(fontinfo_getnumber(gensym("Arial")), -1) << "no table before it is built";
    fontinfo_init();
    // Looking up by number reads one row, so a name may sit under several numbers: Arial answers
    // for 0 and 127. 316 lies just past 315 and has no row, and 65539 keeps only its low 16 bits,
    // which leave 3.
    struct ByNumber {
        qlong number;
        const char *name;
    } numbers[] = {{0, "Arial"},
                   {2, "Times New Roman"},
                   {3, "Geneva"},
                   {4, "Courier New"},
                   {11, "Wingdings"},
                   {23, "Symbol"},
                   {127, "Arial"},
                   {128, "MS Serif"},
                   {142, "@Arial Unicode MS"},
                   {143, "@MS Mincho"},
                   {144, "ADMUI3Lg"},
                   {239, "Lucida Fax"},
                   {243, "Lucida Sans Unicode"},
                   {315, "WST_Span"},
                   {12077, "Arial Black"},
                   {316, "Arial"},         // unknown: the fallback
                   {-1, "Arial"},          // unknown
                   {65536 + 3, "Geneva"}}; // taken as 16-bit
    for (const ByNumber &c : numbers)
        EXPECT_STREQ(fontinfo_getname(c.number)->name, c.name) << c.number;
    // Looking up by name ignores case and gives the highest-numbered row with that name. Arial is
    // also at 0 and 127 but answers 139, and Wingdings is at 11 but answers 24. An unknown or
    // empty name gives -1, not a fallback.
    struct ByName {
        const char *name;
        qlong number;
    } names[] = {{"Arial", 139},
                 {"ARIAL", 139},
                 {"times new roman", 140},
                 {"Courier New", 141},
                 {"Baskerville Old Face", 152},
                 {"MS Serif", 130},
                 {"MS Sans Serif", 133},
                 {"Wingdings", 24},
                 {"Arial Black", 12077},
                 {"geneva", 3},
                 {"Wingdings 3", 309},
                 {"Lato", -1},
                 {"", -1}};
    for (const ByName &c : names)
        EXPECT_EQ(fontinfo_getnumber(gensym(c.name)), c.number) << c.name;
    EXPECT_EQ(fontinfo_getnumber(nullptr), -1);

    size_t rows = 0;
    // The lowest 16-bit value, so the first row visited passes the ascending check with any number
    // above it.
    int16_t last = -32768;
    bool ascending = true;
    // The callback captures nothing and reaches its state through the void pointer: a pair holding
    // the row counter and, nested inside, the last number seen and the ascending flag.
    auto count = [](int16_t number, symbol *, void *arg) {
        auto *state = static_cast<std::pair<size_t *, std::pair<int16_t *, bool *>> *>(arg);
        ++*state->first;
        // An equal number fails too, so this proves that no number has two rows, even though names
        // repeat.
        if (number <= *state->second.first)
            *state->second.second = false;
        *state->second.first = number;
    };
    std::pair<size_t *, std::pair<int16_t *, bool *>> state{&rows, {&last, &ascending}};
    EXPECT_TRUE(fontinfo_each(count, &state));
    // The count is checked against a literal as well as the constant below, so adding or removing
    // a built-in row means changing this test too.
    EXPECT_EQ(rows, 317u);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(fontinfo_builtin_count, 317u);
}

TEST_F(FontTables, SecondInitKeepsAddedRows) {
    fontinfo_init();
    // Number 3 is Geneva after the first init. If the second init filled the table again, Geneva
    // would come back and the next check would fail.
    fontinfo_add(nullptr, 3, gensym("Lato"));
    fontinfo_init();
    EXPECT_STREQ(fontinfo_getname(3)->name, "Lato");
    EXPECT_EQ(fontinfo_getnumber(gensym("LATO")), 3);
    // After a replacement the two directions no longer mirror each other: 3 gives Lato, yet both
    // Lato and Geneva lead to 3.
    EXPECT_EQ(fontinfo_getnumber(gensym("geneva")), 3) << "the old name keeps its row";
}

TEST_F(FontTables, AddBuildsTheTableAndNamesThatOverflowTheBufferAreRefused) {
    PostCapture posts;
    // Adding without an init creates a table that holds just the added rows. Number 0 then still
    // answers Arial, but as the fallback for an unknown number and not from a row.
    fontinfo_add(nullptr, 400, gensym("DejaVu Sans"));
    EXPECT_EQ(fontinfo_getnumber(gensym("dejavu sans")), 400);
    EXPECT_STREQ(fontinfo_getname(0)->name, "Arial") << "no built-in rows";

    // The limit counts the terminator: 1023 characters and a zero fill 1024 bytes, while 1024
    // characters would need 1025. The doubled name further down goes far past the edge.
    const std::string fits(1023, 'F'), too_long(1024, 'F');
    fontinfo_add(nullptr, 401, gensym(fits.c_str()));
    EXPECT_EQ(fontinfo_getnumber(gensym(fits.c_str())), 401);
    EXPECT_FALSE(posts.contains("too long"));
    fontinfo_add(nullptr, 402, gensym(too_long.c_str()));
    fontinfo_add(nullptr, 403, gensym((too_long + too_long).c_str()));
    EXPECT_EQ(posts.count("too long"), 2u);
    EXPECT_EQ(fontinfo_getnumber(gensym(too_long.c_str())), -1);
    // A refused name leaves no row behind, so its number gets the fallback.
    EXPECT_STREQ(fontinfo_getname(402)->name, "Arial");
    fontinfo_add(nullptr, 404, nullptr);
    EXPECT_TRUE(posts.contains("no font name"));
}

TEST_F(FontTables, SizesAndEncodingAnswers) {
    // A size comes back unchanged as a floating-point number, with a negative one neither clamped
    // nor made positive.
    EXPECT_EQ(fontinfo_getsize(12), 12.0);
    EXPECT_EQ(fontinfo_getsize(-9), -9.0);
    EXPECT_EQ(fontinfo_getencoding(), 0);
    EXPECT_EQ(fontinfo_prefcheckencoding(), 1);
}

// Copies the arguments into an array that can be passed as count and pointer. The result of the
// message is dropped, so a test sees whether it was understood only by its effect on the tables.
void send(object *app, const char *message, std::initializer_list<atom> args) {
    std::vector<atom> argv(args);
    typedmess(app, gensym(message), qlong(argv.size()), argv.data());
}

atom s(const char *text) {
    atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

atom l(qlong n) {
    atom a;
    atom_setlong(&a, n);
    return a;
}

TEST_F(FontTables, TheApplicationObjectTakesTheFontMessages) {
    object *app = application_object_init();
    ASSERT_NE(app, nullptr);
    send(app, "fontmap", {s("Chicago"), s("Lato")});
    send(app, "genericfontmap", {s("Chicago"), s("DejaVu Sans")});
    send(app, "savefontmap", {s("Monaco"), s("Lato")});
    send(app, "genericsavefontmap", {s("Monaco"), s("Lato")});
    send(app, "fontinfo", {l(500), s("Liberation Serif")});
    char found = 0;
    // The tables are read directly here, which shows that the messages reach the same state as the
    // plain functions. The two save messages carry the same pair and still count as two rows.
    EXPECT_STREQ(map("Chicago", &found)->name, "DejaVu Sans");
    EXPECT_EQ(fontmap_savecount(), 2u);
    EXPECT_EQ(fontinfo_getnumber(gensym("liberation serif")), 500);
    // This message is only looked up, not sent, so the test writes no file.
    EXPECT_NE(typedmess_lookup(app, gensym("fontinfomakecode"), 1), nullptr);
}

TEST_F(FontTables, MakeCodeWritesEveryRowOrNothing) {
    TempFolder temp("fontinfo_code");
    const std::string file = temp.full("fonts.c");
    PostCapture posts;
    fontinfo_makecode(nullptr, gensym(file.c_str()));
    EXPECT_TRUE(posts.contains("no font table"));
    EXPECT_EQ(temp.text("fonts.c"), "");

    fontinfo_init();
    // A name with quotes and a backslash must be escaped on output, or the generated C string
    // would end early or change its text.
    fontinfo_add(nullptr, 600, gensym("Quote \"and\" back\\slash"));
    fontinfo_makecode(nullptr, gensym(file.c_str()));
    const std::string code = temp.text("fonts.c");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the file begins with this text.
    EXPECT_EQ(code.rfind("static const struct { short number; const char *name; } "
                         "s_fontinfotable[] = {\n    {0, \"Arial\"},\n",
                         0),
              0u)
        << code.substr(0, 200);
    EXPECT_NE(code.find("    {3, \"Geneva\"},\n"), std::string::npos);
    EXPECT_NE(code.find("    {600, \"Quote \\\"and\\\" back\\\\slash\"},\n"), std::string::npos);
    // The closing brace follows this row directly: rows are written by number, so 600 comes before
    // 12077 although it was added last.
    EXPECT_NE(code.find("    {12077, \"Arial Black\"},\n};\n"), std::string::npos);

    // Drops the earlier posts so that the count covers just the two calls below, one into a folder
    // that does not exist and one with an empty file name.
    posts.clear();
    fontinfo_makecode(nullptr, gensym((temp.full("missing") + "/fonts.c").c_str()));
    fontinfo_makecode(nullptr, gensym(""));
    EXPECT_EQ(posts.count("fontinfomakecode"), 2u);
}

TEST_F(FontTables, HeightRatioOfANamedFont) {
    // The check is a range and not an exact value, so it tolerates small differences in the font's
    // metrics. A null name gives 0 and no fallback font's ratio.
    const double ratio = font_heightratio(gensym("Liberation Sans"), 12);
    EXPECT_GT(ratio, 1.0);
    EXPECT_LT(ratio, 1.5);
    EXPECT_EQ(font_heightratio(nullptr, 12), 0);
}

} // namespace
} // namespace qor::test
