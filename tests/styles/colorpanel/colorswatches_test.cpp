// The swatch table against real files: the preference folder's two names,
// how much of a file a read takes, entries that keep their slot, files
// that fail, and the write at quit (only after a change, always 56).
#include "files/paths/path_internal.h"
#include "styles/colorpanel/colorswatches.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qor::test::TempFolder;

// Exact comparison without a tolerance: a colour that goes through a file and back has to return
// the very same doubles.
bool same(const jrgba &a, const jrgba &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Builds the JSON of a swatch file. Blue is the entry's index over 100, so it tells which entry
// reached a slot: index 55 carries 0.55. Red is the same for the whole file and marks the slots
// that were read.
std::string entries(int count, double red) {
    std::string text = R"({"swatches": [)";
    for (int i = 0; i < count; i++)
        text += std::string(i ? ", " : "") + R"({"color": [)" + std::to_string(red) + ", 0.5, " +
                std::to_string(i / 100.0) + ", 1]}";
    return text + "]}";
}

// The tests share one swatch table in the process and one preference folder on disk, so both are
// cleared before and after each test. Files named by a test itself go to the temporary folder
// instead.
class Swatches : public testing::Test {
protected:
    void SetUp() override {
        qor::swatches_reset();
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        ASSERT_TRUE(qor::path_resolve(prefs, "", prefs_dir));
        for (const char *name : {"swatches.qorswatches", "swatches.qorpref"})
            std::filesystem::remove(prefs_dir + "/" + name);
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    }
    void TearDown() override {
        for (const char *name : {"swatches.qorswatches", "swatches.qorpref"})
            std::filesystem::remove(prefs_dir + "/" + name);
        qor::swatches_reset();
    }
    void put_pref(const char *name, const std::string &text) const {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk when the function returns.
        std::ofstream(prefs_dir + "/" + name, std::ios::binary) << text;
    }
    bool pref_exists(const char *name) const { return std::filesystem::exists(prefs_dir + "/" + name); }
    // How many entries a written swatch file holds, and its first colour.
    static qlong written_entries(const char *name, int16_t path, jrgba *first = nullptr) {
        dictionary *d = nullptr;
        // A file that cannot be read gives -1, which keeps it apart from a readable file with no
        // entries.
        if (dictionary_read(name, path, &d) != 0 || !d)
            return -1;
        qlong n = 0;
        atom *a = nullptr;
        dictionary_getatoms(d, gensym("swatches"), &n, &a);
        if (first && n > 0) {
            qlong k = 0;
            atom *c = nullptr;
            dictionary_getatoms(reinterpret_cast<dictionary *>(atom_getobj(&a[0])), gensym("color"), &k, &c);
            if (k == 4)
                *first = {atom_getfloat(&c[0]), atom_getfloat(&c[1]), atom_getfloat(&c[2]), atom_getfloat(&c[3])};
        }
        // The atoms were reached through this dictionary, so the count and the colour are copied
        // out before it is freed.
        object_free(d);
        return n;
    }

    TempFolder temp{"qor_swatches"};
    int16_t prefs = 0, folder = 0;
    std::string prefs_dir;
};

TEST_F(Swatches, TheDefaultTableHoldsItsFiftySixColoursOpaque) {
    EXPECT_TRUE(same(qor::swatches_get(0), {0, 0, 0, 1}));
    EXPECT_TRUE(same(qor::swatches_get(1), {1, 1, 1, 1}));
    EXPECT_TRUE(same(qor::swatches_get(12), {0.929412, 0.360784, 0.866667, 1}));
    EXPECT_TRUE(same(qor::swatches_get(55), {0.741176, 0.184314, 0.756863, 1}));
    // The last slot is 55. An index one past it answers with opaque black.
    EXPECT_TRUE(same(qor::swatches_get(56), {0, 0, 0, 1})) << "outside the table";
    EXPECT_FALSE(qor::swatches_changed());
}

TEST_F(Swatches, AReadTakesAtMostFiftySixEntriesAndKeepsTheSlotsItDoesNotName) {
    struct Case {
        const char *what;
        std::string text;
        qerr result;
        int replaced; // slots 0..replaced-1 read red 0.25 (except `kept`)
        int kept;     // a slot whose entry is not a colour, or -1
    };
    const std::string three_numbers =
        R"({"swatches": [{"color": [0.25, 0.5, 0, 1]}, {"color": [0.25, 0.5, 0]}, {"color": [0.25, 0.5, 0.02, 1]}]})";
    // An entry that is no colour still uses up its slot: in the three-number case slot 1 keeps its
    // default and the third entry lands in slot 2. Entries past the 56th are dropped without an
    // error. The integer case has red 1, so it counts no slot as replaced and is checked by itself
    // below.
    const Case cases[] = {
        {"three entries", entries(3, 0.25), 0, 3, -1},
        {"sixty entries", entries(60, 0.25), 0, 56, -1},
        {"a colour of three numbers keeps its slot", three_numbers, 0, 3, 1},
        {"an entry that is no dictionary",
         R"({"swatches": [{"color": [0.25, 0.5, 0, 1]}, 7, {"color": [0.25, 0.5, 0.02, 1]}]})", 0, 3, 1},
        {"integers are numbers", R"({"swatches": [{"color": [1, 0, 0, 1]}]})", 0, 0, -1},
        {"an empty array fails", R"({"swatches": []})", -1, 0, -1},
        {"no swatches key fails", R"({"colors": [{"color": [0.25, 0.5, 0, 1]}]})", -1, 0, -1},
        {"a swatches value that is no array fails", R"({"swatches": {"color": [0.25, 0.5, 0, 1]}})", -1, 0, -1},
        {"text that is no JSON fails", "swatches = 3", -1, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, slots filled by the previous case would still read 0.25 and hide a
        // read that did nothing.
        qor::swatches_reset();
        temp.put("in.json", c.text);
        EXPECT_EQ(swatches_read("in.json", folder), c.result);
        // The else branch also covers the failing cases, where no slot may change. It relies on
        // the default table having no red of exactly 0.25.
        for (int i = 0; i < qor::kSwatchCount; i++) {
            const jrgba got = qor::swatches_get(i);
            if (i < c.replaced && i != c.kept)
                EXPECT_EQ(got.red, 0.25) << "slot " << i;
            else
                EXPECT_NE(got.red, 0.25) << "slot " << i;
        }
        if (c.replaced == 56)
            EXPECT_DOUBLE_EQ(qor::swatches_get(55).blue, 0.55) << "the 56th entry lands in the last slot";
        // The case is found by its description, so this text has to stay the same as the one in
        // the table.
        if (std::string(c.what) == "integers are numbers")
            EXPECT_TRUE(same(qor::swatches_get(0), {1, 0, 0, 1}));
    }
}

TEST_F(Swatches, StartUpReadsTheSwatchFileElseTheOlderPreference) {
    struct Case {
        const char *what;
        const char *current; // null: no such file
        const char *older;
        double red0;
    };
    // The two files carry different reds, so slot 0 tells which one was read. An empty array
    // counts as a failed read, which is why the second case goes on to the older file.
    const Case cases[] = {
        {"the swatch file wins", R"({"swatches": [{"color": [0.1, 0, 0, 1]}]})",
         R"({"swatches": [{"color": [0.2, 0, 0, 1]}]})", 0.1},
        {"an empty swatch file falls back", R"({"swatches": []})", R"({"swatches": [{"color": [0.2, 0, 0, 1]}]})",
         0.2},
        {"no swatch file falls back", nullptr, R"({"swatches": [{"color": [0.3, 0, 0, 1]}]})", 0.3},
        {"neither keeps the defaults", nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qor::swatches_reset();
        // The previous round left its own swatch file with red 0.9 behind, so both names are
        // removed before the next case is set up.
        std::filesystem::remove(prefs_dir + "/swatches.qorswatches");
        std::filesystem::remove(prefs_dir + "/swatches.qorpref");
        if (c.current)
            put_pref("swatches.qorswatches", c.current);
        if (c.older)
            put_pref("swatches.qorpref", c.older);
        qor::swatches_ensure_loaded();
        EXPECT_DOUBLE_EQ(qor::swatches_get(0).red, c.red0);
        // A new file appears after the first load. The second call must leave it unread, also in
        // the last case, where the first call had found no file at all.
        put_pref("swatches.qorswatches", R"({"swatches": [{"color": [0.9, 0, 0, 1]}]})");
        qor::swatches_ensure_loaded();
        EXPECT_DOUBLE_EQ(qor::swatches_get(0).red, c.red0) << "read once a run";
    }
}

TEST_F(Swatches, QuitWritesOnlyAfterAChangeAndAlwaysFiftySixEntries) {
    // The table comes from the older name, so a swatch file found after the first shutdown could
    // have come from nothing but that shutdown.
    put_pref("swatches.qorpref", R"({"swatches": [{"color": [0.2, 0, 0, 1]}]})");
    qor::swatches_ensure_loaded();
    swatches_shutdown();
    EXPECT_FALSE(pref_exists("swatches.qorswatches")) << "nothing changed: nothing written";

    // Green 1.5 becomes 1 and blue -1 becomes 0, so the slot reads back as 0.5, 1, 0, 0.25 further
    // down.
    qor::swatches_set(3, {0.5, 1.5, -1, 0.25}); // components clamped
    EXPECT_TRUE(qor::swatches_changed());
    swatches_shutdown();
    ASSERT_TRUE(pref_exists("swatches.qorswatches"));
    jrgba first{};
    // The older file named a single entry. The written one holds the whole table, with that loaded
    // colour first, so it no longer depends on the older file.
    EXPECT_EQ(written_entries("swatches.qorswatches", prefs, &first), 56);
    EXPECT_TRUE(same(first, {0.2, 0, 0, 1}));

    // What was written reads back into a fresh run whole.
    qor::swatches_reset();
    // Both files exist now and the swatch file is tried first. Slot 3 proves it was read, since
    // the older preference has one entry.
    qor::swatches_ensure_loaded();
    EXPECT_TRUE(same(qor::swatches_get(3), {0.5, 1, 0, 0.25}));
    EXPECT_TRUE(same(qor::swatches_get(0), {0.2, 0, 0, 1}));
    // Loading fills slots without marking the table as changed; otherwise each run would write at
    // quit.
    EXPECT_FALSE(qor::swatches_changed());
}

TEST_F(Swatches, AWrittenFileHoldsEveryColourAsFloats) {
    // Whole-number components are the ones a writer could print without a decimal point.
    qor::swatches_set(7, {0, 0, 0, 1});
    ASSERT_EQ(swatches_write("out.qorswatches", folder), 0);
    const std::string text = temp.text("out.qorswatches");
    EXPECT_NE(text.find("\"swatches\""), std::string::npos);
    EXPECT_NE(text.find("0.0"), std::string::npos) << "integral values written as floats: " << text.substr(0, 80);
    EXPECT_EQ(written_entries("out.qorswatches", folder), 56);
    EXPECT_NE(swatches_read("missing.qorswatches", folder), 0);
}

} // namespace
