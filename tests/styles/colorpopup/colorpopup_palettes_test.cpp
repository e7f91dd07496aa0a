// The pop-up's palette list: its order (user palettes, the "palettes"
// folders, the built-in palettes), palette files read and skipped, the
// user palettes kept in the plain preferences, storing a cell, the
// current palette, and import and export through the dialog layer.
#include "files/files_entries.h"
#include "files/loading/loading_hooks.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "styles/colorpopup/colorpopup_palettefiles.h"
#include "styles/colorpopup/colorpopup_palettes.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionaryfile.h"
#include "qor/live.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/startup.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Three coloured panels (the last without alpha) and the comment that
// names the palette, with a line that is no box at all.
const char *const kWarmPatcher = R"({ "patcher" : { "boxes" : [
  { "box" : { "qorclass" : "panel", "bgcolor" : [ 1.0, 0.0, 0.0, 1.0 ] } },
  { "box" : { "qorclass" : "comment", "varname" : "label", "text" : "Warm" } },
  { "box" : { "qorclass" : "panel", "bgcolor" : [ 0.0, 0.5, 0.0, 0.5 ] } },
  { "box" : { "qorclass" : "panel", "bgcolor" : [ 0.0, 0.0, 1.0 ] } },
  { "line" : { "source" : [ "obj-1", 0 ] } } ], "lines" : [ ] } })";

// Only the first cell holds a colour, as the 11 atoms of a colour info: the colour twice, a
// transform name, a long and a float. The remaining cells are empty dictionaries, which is how an
// unused cell is stored.
std::string user_palette_text(const char *label, int cells) {
    std::string text = std::string("{ \"label\" : \"") + label + "\", \"usercolors\" : [ ";
    for (int i = 0; i < cells; ++i)
        text += i ? ", { }" : "{ \"colorinfo\" : [ 0.1, 0.2, 0.3, 1.0, 0.1, 0.2, 0.3, 1.0, "
                              "\"mix with black\", 0, 0.0 ] }";
    return text + " ] }";
}

// Copies the atoms, so the vector outlives a change to the entry, but a dictionary inside an atom
// is still the palette's own. A null dictionary and a missing key both give an empty vector.
std::vector<atom> atoms_of(dictionary *d, const char *key) {
    qlong n = 0;
    atom *a = nullptr;
    if (!d || dictionary_getatoms(d, gensym(key), &n, &a) != QERR_NONE || !a)
        return {};
    return std::vector<atom>(a, a + n);
}

// A symbol becomes 0 instead of being dropped, so positions hold: a colour info still gives 11
// numbers, with 0 at index 8 for the transform name.
std::vector<double> floats_of(dictionary *d, const char *key) {
    std::vector<double> out;
    for (const atom &a : atoms_of(d, key))
        out.push_back(a.a_type == ATOM_SYM ? 0.0 : atom_getfloat(&a));
    return out;
}

// The result belongs to the palette and must not be freed. An index past the last cell gives null.
dictionary *cell_of(dictionary *palette, qlong index) {
    std::vector<atom> cells = atoms_of(palette, "usercolors");
    return index < qlong(cells.size()) ? atom_dictionary(cells[size_t(index)]) : nullptr;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (qlong i = 0; i < colorpopup_palettecount(); ++i)
        out.push_back(colorpopup_palettename(i)->name);
    return out;
}

qlong long_of(dictionary *d, const char *key) {
    // Stays -99 when the key is missing, which keeps an absent entry apart from a stored 0.
    qlong v = -99;
    dictionary_getlong(d, gensym(key), &v);
    return v;
}

// The fakes and dictionary_read name a folder by this number instead of by its text path.
int16_t path_of(const TempFolder &folder) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), QERR_NONE);
    return path;
}

// What the fake folder list and dialogs were asked and answer.
struct Fakes {
    std::vector<int16_t> folders;
    std::vector<std::string> asked;
    // -1 means the folder list was not asked for.
    qlong asked_flag = -1;
    // 0 accepts the dialog with the chosen name and path; the tests use 1 for a cancel.
    qerr answer = 0;
    std::string chosen;
    int16_t chosen_path = 0;
    std::vector<uint32_t> offered;
    std::string suggested;
    int dialogs = 0;
};
// The hooks are plain functions with no argument for test data, so their questions and answers go
// through this global. SetUp resets it for each test.
Fakes g_fake;

// Records the question before looking at the folders, so a test can tell an empty answer from no
// question at all. The list is a fresh allocation for the caller; without folders it is null with
// a count of 0.
qlong fake_subpaths(const char *name, qlong flag, int16_t **paths) {
    g_fake.asked.push_back(name);
    g_fake.asked_flag = flag;
    *paths = nullptr;
    if (g_fake.folders.empty())
        return 0;
    *paths = static_cast<int16_t *>(sysmem_newptr(qlong(g_fake.folders.size() * sizeof(int16_t))));
    std::memcpy(*paths, g_fake.folders.data(), g_fake.folders.size() * sizeof(int16_t));
    return qlong(g_fake.folders.size());
}

qerr answer_dialog(char *name, int16_t *path, const uint32_t *types, qlong count) {
    g_fake.dialogs++;
    // Copies the offered types, since the caller's array need not last beyond this call. A count
    // of 0 or less leaves the list empty.
    g_fake.offered.assign(types, types + (count > 0 ? count : 0));
    // On a cancel the caller's name and path stay untouched.
    if (g_fake.answer == 0) {
        std::strcpy(name, g_fake.chosen.c_str());
        *path = g_fake.chosen_path;
    }
    return g_fake.answer;
}

qerr fake_getfile(char *name, int16_t *path, uint32_t *, const uint32_t *types, qlong count,
                  int16_t, const char *, const char *) {
    return answer_dialog(name, path, types, count);
}

qerr fake_savefile(char *name, int16_t *path, uint32_t *, const uint32_t *types, qlong count,
                   int16_t, const char *defaultname, const char *, const char *, qlong) {
    // Kept apart from the other answers because only the save dialog receives a default name.
    g_fake.suggested = defaultname ? defaultname : "";
    return answer_dialog(name, path, types, count);
}

// Each test starts with no palette list, no stored user palettes and with the folder and dialog
// hooks replaced. A test therefore has to set its fakes and then call colorpopup_initpalettes()
// itself.
class Palettes : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        simpleprefs_init();
        style_initclass();
        // The list is built once and kept, so one left by an earlier test would hide this test's
        // folders. The stored entry goes too, or its cells would be read back.
        colorpopup_freepalettes();
        dictionary_deleteentry(simpleprefs_dictionary(), gensym("userpalettes"));
        // Saved before the replacement below, so TearDown can put the real functions back.
        saved_prototypes = prototypes_hooks();
        saved_loading = loading_hooks();
        prototypes_hooks().createsubpathlist = fake_subpaths;
        loading_hooks().jdialog_getfile = fake_getfile;
        loading_hooks().jdialog_savefile = fake_savefile;
        g_fake = Fakes{};
    }
    void TearDown() override {
        colorpopup_freepalettes();
        dictionary_deleteentry(simpleprefs_dictionary(), gensym("userpalettes"));
        prototypes_hooks() = saved_prototypes;
        loading_hooks() = saved_loading;
        // Safe mode is a global that one of the tests turns on, and left on it would hide the
        // folders from the tests after it.
        g_qor_safemode = 0;
    }
    PrototypesHooks saved_prototypes{};
    LoadingHooks saved_loading{};
};

// The list when no folder holds a palette. The tests rely on these positions: 0 to 2 are the user
// palettes, 3 and 4 the built-in colours, 5 the style colours, and 6 is the first index past the
// end.
const std::vector<std::string> kNoFiles = {"user palette 1", "user palette 2", "user palette 3",
                                           "Rira Colors 1",  "Rira Colors 2",  "Style Colors"};

// Nine names are expected: three user palettes, three from files and three built in. Cool comes
// before Warm although its file is written second, and a patcher without a label box is listed
// under its file name.
TEST_F(Palettes, UserPalettesThenFoldersInOrderThenTheBuiltInOnes) {
    TempFolder app("qor_pal_app"), package("qor_pal_pkg");
    app.put("warm.qorpat", kWarmPatcher);
    app.put("cool.qorpalette", user_palette_text("Cool", 30));
    app.put("bare.qorpalette", R"({ "label" : "Bare", "colors" : [ 1, 1, 1, 1 ] })");
    app.put("broken.qorpat", R"({ "patcher" : { "boxes" : [ )");
    // Holds a "usercolors" list, yet is left out of the names because of its suffix.
    app.put("notes.txt", "{ \"usercolors\" : [ ] }");
    package.put("plain.qorpat", R"({ "patcher" : { "boxes" : [
        { "box" : { "bgcolor" : [ 0.2, 0.2, 0.2, 1.0 ] } } ] } })");
    // The order here is the order of the list: the application's palettes come first, then the
    // package's.
    g_fake.folders = {path_of(app), path_of(package)};

    PostCapture posted;
    colorpopup_initpalettes();
    EXPECT_EQ(g_fake.asked, std::vector<std::string>{"palettes"});
    EXPECT_EQ(g_fake.asked_flag, 1) << "the application's own folder comes first";
    EXPECT_EQ(names(), (std::vector<std::string>{"user palette 1", "user palette 2",
                                                 "user palette 3", "Cool", "Warm",
                                                 "plain.qorpat", "Rira Colors 1",
                                                 "Rira Colors 2", "Style Colors"}));
    EXPECT_TRUE(posted.contains("broken.qorpat")) << "a file that does not read is told";
    EXPECT_TRUE(posted.contains("bare.qorpalette")) << "a palette file without cells is told";

    // Index 4, since the three user palettes and Cool take 0 to 3.
    dictionary *warm = colorpopup_paletteat(4);
    EXPECT_EQ(long_of(warm, "count"), 3);
    EXPECT_EQ(long_of(warm, "readonly"), 1);
    // Three panels give 12 numbers. The label comment and the line add no colour, and the last
    // panel, stored with three numbers, gets alpha 1.
    EXPECT_EQ(floats_of(warm, "colors"),
              (std::vector<double>{1, 0, 0, 1, 0, 0.5, 0, 0.5, 0, 0, 1, 1}));
    symbol *file = nullptr;
    dictionary_getsym(warm, gensym("filename"), &file);
    EXPECT_EQ(file, gensym("warm.qorpat"));

    // Built once: a second call changes nothing.
    colorpopup_initpalettes();
    EXPECT_EQ(colorpopup_palettecount(), 9);
}

TEST_F(Palettes, SafeModeListsNoFolders) {
    TempFolder app("qor_pal_safe");
    app.put("warm.qorpat", kWarmPatcher);
    g_fake.folders = {path_of(app)};
    // Must be set before the list is built. The folder does hold a readable palette, so its
    // absence below comes from safe mode and not from an empty folder.
    g_qor_safemode = 1;
    colorpopup_initpalettes();
    EXPECT_TRUE(g_fake.asked.empty());
    EXPECT_EQ(names(), kNoFiles);
}

// The readers' own cases, fed the dictionaries a file would hold.
TEST(PaletteReaders, PatcherDocumentsAsPalettes) {
    boot();
    // A case that is not taken expects a null palette and a posted message naming the file. A
    // malformed colour keeps its place as white, so three bad boxes still give 12 ones, while an
    // entry that is no box adds nothing.
    struct Case {
        const char *why, *json;
        bool taken;
        std::vector<double> colors;
        const char *label; // null: none; "*": a fresh name
    } cases[] = {
        {"no patcher", R"({ "boxes" : [ ] })", false, {}, nullptr},
        {"patcher not a dictionary", R"({ "patcher" : 5 })", false, {}, nullptr},
        {"boxes not a list", R"({ "patcher" : { "boxes" : 7 } })", true, {}, nullptr},
        {"malformed colours read as white",
         R"({ "patcher" : { "boxes" : [ { "box" : { "bgcolor" : "red" } },
            { "box" : { "bgcolor" : [ 0.5, 0.5 ] } },
            { "box" : { "bgcolor" : [ 0.1, "x", 0.2, 1 ] } } ] } })",
         true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, nullptr},
        {"entries that are no boxes are passed over",
         R"({ "patcher" : { "boxes" : [ 3, "x", { "box" : 4 }, { "nobox" : { } },
            { "box" : { "bgcolor" : [ 0, 0, 0, 1 ] } } ] } })",
         true, {0, 0, 0, 1}, nullptr},
        {"a label box without text gets a fresh name",
         R"({ "patcher" : { "boxes" : [ { "box" : { "varname" : "label" } } ] } })", true, {},
         "*"},
        {"a coloured box named label is a colour",
         R"({ "patcher" : { "boxes" : [ { "box" : { "varname" : "label", "text" : "L",
            "bgcolor" : [ 0, 0, 1, 1 ] } } ] } })",
         true, {0, 0, 1, 1}, nullptr},
    };
    for (const Case &c : cases) {
        dictionary *doc = dictionary_fromjson(c.json);
        ASSERT_NE(doc, nullptr) << c.why;
        // Made anew for each case, so a message from an earlier one cannot satisfy the check.
        PostCapture posted;
        dictionary *palette = palette_from_patcher(doc, "case.qorpat");
        EXPECT_EQ(palette != nullptr, c.taken) << c.why;
        EXPECT_EQ(posted.contains("case.qorpat"), !c.taken) << c.why;
        if (palette) {
            EXPECT_EQ(floats_of(palette, "colors"), c.colors) << c.why;
            // Four numbers make one colour, so 12 numbers mean a count of 3 and an empty list
            // means 0.
            EXPECT_EQ(long_of(palette, "count"), qlong(c.colors.size() / 4)) << c.why;
            symbol *label = nullptr;
            // The lookup returns 0 when the entry exists. A palette without a label box must have
            // no "label" entry at all, not an empty one.
            const bool labelled = dictionary_getsym(palette, gensym("label"), &label) == 0;
            EXPECT_EQ(labelled, c.label != nullptr) << c.why;
            if (labelled) {
                EXPECT_TRUE(label->name[0]) << c.why;
            }
            // The palette is an object of its own, so it and the document are freed separately.
            object_free(palette);
        }
        object_free(doc);
    }
}

TEST_F(Palettes, MissingOrUnusableUserPalettesAreMadeAfresh) {
    // Three starting states: no entry, an entry that is no dictionary, and a list whose members
    // are no dictionaries.
    for (const char *stored : {"", R"({ "userpalettes" : 5 })",
                               R"({ "userpalettes" : { "palettes" : [ 1, 2 ] } })"}) {
        // Without this the second and third rounds would still see the list built in the first.
        colorpopup_freepalettes();
        dictionary *prefs = simpleprefs_dictionary();
        dictionary_deleteentry(prefs, gensym("userpalettes"));
        if (*stored) {
            dictionary *d = dictionary_fromjson(stored);
            // Merges the entry into the live preferences, after which the parsed dictionary can be
            // freed.
            dictionary_copy_to_existing(d, prefs);
            object_free(d);
        }
        PostCapture posted;
        colorpopup_initpalettes();
        EXPECT_EQ(names(), kNoFiles) << stored;
        // Stored data that cannot be used is reported, while a missing entry is the normal first
        // start and stays silent.
        EXPECT_EQ(posted.contains("userpalettes"), *stored != 0) << stored;

        object *user = nullptr;
        // Looks in the preferences and not in the list: building the list must already have put
        // the fresh palettes there, without a save.
        ASSERT_EQ(dictionary_getdictionary(prefs, gensym("userpalettes"), &user), 0) << stored;
        std::vector<atom> palettes = atoms_of(reinterpret_cast<dictionary *>(user), "palettes");
        ASSERT_EQ(palettes.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            dictionary *p = atom_dictionary(palettes[i]);
            ASSERT_NE(p, nullptr);
            symbol *label = nullptr;
            dictionary_getsym(p, gensym("label"), &label);
            EXPECT_EQ(label, gensym(("user palette " + std::to_string(i + 1)).c_str()));
            std::vector<atom> cells = atoms_of(p, "usercolors");
            ASSERT_EQ(cells.size(), 30u);
            for (const atom &cell : cells) {
                ASSERT_NE(atom_dictionary(cell), nullptr);
                EXPECT_EQ(dictionary_getentrycount(atom_dictionary(cell)), 0);
            }
        }
    }
}

TEST_F(Palettes, AStoredCellSurvivesASaveAndARebuildFromThePreferences) {
    colorpopup_initpalettes();
    const jrgba orange = {1, 0.5, 0, 0.75};
    // Storing changes the palette in the list; the preferences keep the old cell until
    // colorpopup_saveuserpalettes().
    colorpopup_store(colorpopup_paletteat(1), 5, &orange);
    // Unsaved, a rebuild shows the stored palettes as they were.
    colorpopup_freepalettes();
    colorpopup_initpalettes();
    EXPECT_EQ(dictionary_getentrycount(cell_of(colorpopup_paletteat(1), 5)), 0);

    // Stored again because the rebuild above dropped the first one.
    colorpopup_store(colorpopup_paletteat(1), 5, &orange);
    colorpopup_saveuserpalettes();
    colorpopup_freepalettes();
    colorpopup_initpalettes();
    std::vector<atom> info = atoms_of(cell_of(colorpopup_paletteat(1), 5), "colorinfo");
    ASSERT_EQ(info.size(), 11u);
    const double rgba[4] = {1, 0.5, 0, 0.75};
    // The stored colour fills both halves of the info, so atoms 0 to 3 and 4 to 7 are compared
    // with the same four values.
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(atom_getfloat(&info[size_t(i)]), rgba[i % 4]) << i;
    EXPECT_EQ(atom_getsym(&info[8]), gensym("mix with black"));
    // The types are checked as well as the values, because a long and a float must come back from
    // the saved preferences as what they were.
    EXPECT_EQ(info[9].a_type, ATOM_LONG);
    EXPECT_EQ(atom_getlong(&info[9]), 0);
    EXPECT_EQ(info[10].a_type, ATOM_FLOAT);
    EXPECT_EQ(dictionary_getentrycount(cell_of(colorpopup_paletteat(0), 5)), 0)
        << "only the chosen palette's cell";
}

TEST_F(Palettes, StoringOutsideTheCellsOrIntoAColourPaletteDoesNothing) {
    colorpopup_initpalettes();
    const jrgba c = {0.1, 0.2, 0.3, 1};
    dictionary *user = colorpopup_paletteat(0);
    // The cells run from 0 to 29, so -1 and 30 are the nearest indices outside them.
    for (qlong index : {qlong(-1), qlong(30), qlong(1000)})
        colorpopup_store(user, index, &c);
    for (qlong i = 0; i < 30; ++i)
        EXPECT_EQ(dictionary_getentrycount(cell_of(user, i)), 0) << i;
    dictionary *rira = colorpopup_paletteat(3);
    // This palette holds plain colours and no cells, so an unchanged number of entries shows that
    // storing did not add a cell list to it.
    const qlong entries = dictionary_getentrycount(rira);
    colorpopup_store(rira, 0, &c);
    colorpopup_store(nullptr, 0, &c);
    colorpopup_store(user, 0, nullptr);
    EXPECT_EQ(dictionary_getentrycount(rira), entries);
}

TEST_F(Palettes, TheBuiltInPalettes) {
    colorpopup_initpalettes();
    dictionary *one = colorpopup_paletteat(3), *two = colorpopup_paletteat(4);
    EXPECT_EQ(long_of(one, "count"), 30);
    EXPECT_EQ(long_of(two, "count"), 12);
    std::vector<double> expected;
    // The two palettes split one run of 42 host colours: 0 to 29 fill the first and 30 to 41 the
    // second, so joining them must give the run back.
    for (qlong i = 0; i < 42; ++i) {
        jrgba c;
        live_default_color_rgba(&c, i);
        expected.insert(expected.end(), {c.red, c.green, c.blue, c.alpha});
    }
    std::vector<double> both = floats_of(one, "colors"), rest = floats_of(two, "colors");
    both.insert(both.end(), rest.begin(), rest.end());
    EXPECT_EQ(both, expected);

    // The global style's colours fill the read-only style palette in order.
    dictionary *style = colorpopup_paletteat(5);
    EXPECT_EQ(long_of(style, "readonly"), 1);
    // Collects the expected colours from the global style itself, taking the attributes marked
    // "rgba" in the order their names are returned, so the test holds no fixed list of them.
    object *global = reinterpret_cast<object *>(style_getglobal());
    qlong count = 0;
    symbol **attrs = nullptr;
    object_attr_getnames(global, &count, &attrs);
    std::vector<jrgba> colours;
    for (qlong i = 0; i < count; ++i) {
        jrgba c;
        if (object_attr_attr_getsym(global, attrs[i], gensym("style")) == gensym("rgba") &&
            object_attr_getjrgba(global, attrs[i], &c) == QERR_NONE)
            colours.push_back(c);
    }
    // The array of names is the caller's to free; the symbols in it are not.
    sysmem_freeptr(attrs);
    // Guards against a style with few or no colours, for which the loop below would prove little.
    ASSERT_GE(colours.size(), 10u);
    for (size_t i = 0; i < 30; ++i) {
        std::vector<double> info = floats_of(cell_of(style, qlong(i)), "colorinfo");
        // Cells beyond the last style colour must be empty, not black or white.
        if (i >= colours.size()) {
            EXPECT_TRUE(info.empty()) << i;
            continue;
        }
        ASSERT_EQ(info.size(), 11u) << i;
        EXPECT_EQ((std::vector<double>(info.begin(), info.begin() + 4)),
                  (std::vector<double>{colours[i].red, colours[i].green, colours[i].blue,
                                       colours[i].alpha}))
            << i;
    }
}

TEST_F(Palettes, TheCurrentPaletteAndItsNames) {
    colorpopup_initpalettes();
    EXPECT_EQ(colorpopup_currentpaletteindex(), 0);
    EXPECT_EQ(colorpopup_currentpalettename(), gensym("user palette 1"));
    EXPECT_EQ(colorpopup_currentpaletteisreadonly(), 0);
    colorpopup_setcurrentpalette(3);
    EXPECT_EQ(colorpopup_currentpalettename(), gensym("Rira Colors 1"));
    EXPECT_EQ(colorpopup_currentpaletteisreadonly(), 1);
    // The list has six palettes, so 6 is the first index too high. An index outside is ignored and
    // does not fall back to the nearest palette, so 3 stays current.
    for (qlong outside : {qlong(-1), qlong(6), qlong(99)}) {
        colorpopup_setcurrentpalette(outside);
        EXPECT_EQ(colorpopup_currentpaletteindex(), 3) << outside;
    }
    // Past the end the palette is null, but the name is an empty symbol, so callers can read it
    // without a check.
    EXPECT_EQ(colorpopup_paletteat(6), nullptr);
    EXPECT_EQ(colorpopup_palettename(6), gensym(""));

    qlong count = 0;
    symbol **all = nullptr;
    colorpopup_getpalettenames(&count, &all);
    ASSERT_EQ(count, 6);
    for (qlong i = 0; i < count; ++i)
        EXPECT_EQ(all[i]->name, kNoFiles[size_t(i)]);
    sysmem_freeptr(all);
}

// Imports go after the built-in palettes, at 6 and 7, and the file is read again each time, so
// changing one copy leaves the other alone.
TEST_F(Palettes, ImportingTheSameFileTwiceListsItTwiceForTheRun) {
    TempFolder files("qor_pal_import");
    files.put("cool.qorpalette", user_palette_text("Cool", 30));
    colorpopup_initpalettes();
    g_fake.chosen = "cool.qorpalette";
    g_fake.chosen_path = path_of(files);
    colorpopup_importpalette();
    colorpopup_importpalette();
    EXPECT_EQ(g_fake.offered, std::vector<uint32_t>{FOURCC('w', 'q', 'P', 'L')});
    std::vector<std::string> expected = kNoFiles;
    expected.insert(expected.end(), {"Cool", "Cool"});
    EXPECT_EQ(names(), expected);
    EXPECT_NE(colorpopup_paletteat(6), colorpopup_paletteat(7)) << "two copies, each its own";

    // A cancel adds nothing, and imports never reach the saved user palettes.
    g_fake.answer = 1;
    colorpopup_importpalette();
    EXPECT_EQ(colorpopup_palettecount(), 8);
    // Saves while the imports are still listed; the rebuild then shows that only the user palettes
    // were written.
    colorpopup_saveuserpalettes();
    colorpopup_freepalettes();
    colorpopup_initpalettes();
    EXPECT_EQ(names(), kNoFiles);
}

TEST_F(Palettes, ExportWritesTheCurrentPaletteLabelledByTheChosenName) {
    TempFolder files("qor_pal_export");
    colorpopup_initpalettes();
    colorpopup_setcurrentpalette(2);
    const jrgba green = {0, 1, 0, 1};
    // Gives the exported palette one filled cell, so the file read back can be checked for
    // contents as well as for its label.
    colorpopup_store(colorpopup_paletteat(2), 0, &green);
    g_fake.chosen = "fresh greens.qorpalette";
    g_fake.chosen_path = path_of(files);
    colorpopup_exportpalette();
    EXPECT_EQ(g_fake.suggested, "untitled");
    EXPECT_EQ(g_fake.offered, std::vector<uint32_t>{FOURCC('w', 'q', 'P', 'L')});

    dictionary *written = nullptr;
    // Read straight from disk into a dictionary the test owns, so this checks the file itself and
    // not the palette in memory.
    ASSERT_EQ(dictionary_read("fresh greens.qorpalette", g_fake.chosen_path, &written), 0);
    ASSERT_NE(written, nullptr);
    symbol *label = nullptr;
    dictionary_getsym(written, gensym("label"), &label);
    // The label is the chosen file name without its suffix.
    EXPECT_EQ(label, gensym("fresh greens"));
    EXPECT_EQ(atoms_of(written, "usercolors").size(), 30u);
    EXPECT_EQ(floats_of(cell_of(written, 0), "colorinfo").size(), 11u);
    object_free(written);
    EXPECT_EQ(colorpopup_palettename(2), gensym("user palette 3")) << "the list keeps its name";

    // Written back in, it is a palette like any other.
    g_fake.chosen = "fresh greens.qorpalette";
    colorpopup_importpalette();
    EXPECT_EQ(colorpopup_palettename(6), gensym("fresh greens"));

    // A cancel writes nothing; a read-only palette offers no export at all.
    g_fake = Fakes{};
    g_fake.answer = 1;
    colorpopup_exportpalette();
    // The one file is the palette exported earlier, so the cancelled export added none.
    EXPECT_EQ(folder_tree(files.dir).size(), 1u);
    colorpopup_setcurrentpalette(3);
    // The cancelled export did open a dialog, so the count starts again before the read-only
    // palette is tried.
    g_fake.dialogs = 0;
    colorpopup_exportpalette();
    EXPECT_EQ(g_fake.dialogs, 0);
}

} // namespace
} // namespace qor::test
