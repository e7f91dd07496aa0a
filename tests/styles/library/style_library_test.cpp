// The style library: style files read into the factory and library
// tables, the style menu's rows and checked row read from the built
// toolkit menu, choosing an item (a library style merged first), style
// equality as the colours show, merging saved styles and a box keeping
// the look it was saved with, and deleting library files by name.
#include "boxes/base/box_record.h"
#include "files/paths/paths_hooks.h"
#include "core/classes/class_record.h"
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/patchers/patcher_object.h"
#include "styles/inheritance/style_record.h"
#include "styles/library/style_library.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "tests/patcher/document/document_fixture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/styles.h"
#include "qor/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qor::test {
namespace {

struct Tinted {
    object ob;
    void *obex;
    double bg[4];
};

// Builds a class whose instances are Tinted. The obex offset has to be set for the "#P" entry
// stored later, and bgcolor is marked as a style attribute so that a style can supply its value.
qorclass *make_class(const char *name, const char *name_space) {
    qorclass *k = class_new(name, nullptr, nullptr, sizeof(Tinted), nullptr, 0);
    class_obexoffset_set(k, offsetof(Tinted, obex));
    class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(Tinted, bg)));
    class_addstyleattr(k);
    class_attr_setstyle(k, gensym("bgcolor"));
    class_register(gensym(name_space), k);
    return k;
}

qorclass *tinted_class() {
    // Made once, on first use, since a registered class stays for the life of the process.
    static qorclass *c = make_class(unique_name("lib_", "tinted").c_str(), "nobox");
    return c;
}

qorclass *holder_class() {
    // The class carries the name "jpatcher" but is registered in a namespace of its own, so the
    // real jpatcher that the last test creates from "nobox" is not replaced.
    static qorclass *c = make_class("jpatcher", "stylelibtest");
    return c;
}

// Writes a style with a fixed green, blue and alpha, so two texts differ only by name, red and
// parent. std::to_string prints six decimals, so 0.502 becomes "0.502000"; a red with more
// decimals would not read back within the 1e-9 the tests allow.
std::string style_text(const char *name, double red, const char *parent = "") {
    return std::string("{ \"name\" : \"") + name + "\", \"parentstyle\" : \"" + parent +
           "\", \"multi\" : 0, \"default\" : { \"bgcolor\" : [ " + std::to_string(red) +
           ", 0.5, 0.5, 1.0 ] } }";
}

struct Row {
    std::string text;
    int id;
    bool ticked, separator, header;
    bool operator==(const Row &o) const {
        return text == o.text && id == o.id && ticked == o.ticked && separator == o.separator &&
               header == o.header;
    }
};

// Reads the rows back from the toolkit's own menu. The iterator does not enter submenus, so an
// index in the result is the row's position at the top level, with separators and headers counted.
std::vector<Row> rows_of(t_jpopupmenu *menu) {
    std::vector<Row> out;
    juce::PopupMenu *m = jpopupmenu_getjucemenu(menu);
    for (juce::PopupMenu::MenuItemIterator it(*m); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        out.push_back({item.text.toStdString(), item.itemID, item.isTicked, item.isSeparator,
                       item.isSectionHeader});
    }
    return out;
}

// Empties the three tables for a test and puts their styles back after.
class StyleLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        style_initclass();
        // saved gets one list per table in the order of tables(), and TearDown matches them by
        // index, so that order must stay the same.
        for (hashtab *t : tables())
            saved.push_back(take(t));
        holder = make(holder_class());
        box = make(tinted_class());
        // The "#P" entry ties the box to its patcher: lookups that start from the box reach the
        // styles merged into holder through it.
        object_obex_store(box, gensym("#P"), holder);
    }
    // Also runs after a fatal assertion in a test, so the shared tables get their styles back
    // either way. The box goes before the holder that its "#P" entry points to.
    void TearDown() override {
        object_free(box);
        // The holder may have no table of its own, and the call may then give null or the library
        // table. The library table is left to the loop below, which empties and refills it.
        if (hashtab *own = style_gethashtab(holder, 0); own && own != style_gethashtab(nullptr, 0))
            free_all(own);
        object_free(holder);
        std::vector<hashtab *> t = tables();
        for (size_t i = 0; i < t.size(); ++i) {
            free_all(t[i]);
            for (auto &[key, value] : saved[i])
                hashtab_store(t[i], key, value);
        }
    }
    static std::vector<hashtab *> tables() {
        return {style_gethashtab(nullptr, 0), style_factory_table(0), style_factory_table(1)};
    }
    // Empties a table and hands its values to the caller, who must store them again or free them.
    // The keys come as a separate array, so removing entries inside the loop does not disturb the
    // walk; chucking a key leaves its value alive.
    static std::vector<std::pair<symbol *, void *>> take(hashtab *t) {
        std::vector<std::pair<symbol *, void *>> out;
        qlong n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(t, &n, &keys);
        for (qlong i = 0; i < n; ++i) {
            void *v = nullptr;
            hashtab_lookup(t, keys[i], &v);
            out.push_back({keys[i], v});
            hashtab_chuckkey(t, keys[i]);
        }
        if (keys)
            sysmem_freeptr(keys);
        return out;
    }
    static void free_all(hashtab *t) {
        // take() has finished before the first object is freed, so the table never holds a pointer
        // to a freed style.
        for (auto &[key, value] : take(t))
            object_free(value);
    }
    object *make(qorclass *c) {
        auto *x = static_cast<Tinted *>(object_alloc(c));
        // These objects are allocated bare, without a constructor, so their style support has to
        // be set up by hand.
        object_style_init(&x->ob);
        return &x->ob;
    }
    // Stores a style straight into a table, bypassing the folder reader and the merge. The table
    // then owns it, and TearDown frees it. The assertion only leaves this helper, not the test
    // that called it.
    void put(hashtab *t, const char *name, double red, const char *parent = "") {
        dictionary *d = parse_json(style_text(name, red, parent));
        t_style *s = style_fromdictionary(d);
        object_free(d);
        ASSERT_NE(s, nullptr);
        hashtab_store(t, gensym(name), s);
    }
    // Adds a style to the holder by the same merge that the tests check. The dictionary stays the
    // caller's and is freed here.
    void local(const char *name, double red) {
        dictionary *d = parse_json(style_text(name, red));
        ASSERT_EQ(style_mergetopatcher(holder, d, nullptr), QERR_NONE);
        object_free(d);
    }
    static double red(object *x) {
        // -2 is no colour value, so a read that fills nothing in shows up as -2 rather than as a
        // plausible red.
        double rgba[4] = {-2, -2, -2, -2};
        object_attr_getdouble_array(x, gensym("bgcolor"), 4, rgba);
        return rgba[0];
    }

    std::vector<std::vector<std::pair<symbol *, void *>>> saved;
    object *holder = nullptr, *box = nullptr;
};

// The same folder layout is read twice: as factory folder, where greenroom styles go to the second
// table, and as library folder, where both levels land in one table. The text file and the
// unfinished JSON must add nothing to any of them.
TEST_F(StyleLibrary, FoldersFillTheTablesAndTheUsersLibraryWins) {
    TempFolder factory("qor_stylef"), package("qor_stylep");
    std::filesystem::create_directories(factory.full("greenroom"));
    std::filesystem::create_directories(package.full("greenroom"));
    factory.put("plain.qorstyle", style_text("plain", 0.1));
    factory.put("greenroom/back.qorstyle", style_text("back", 0.2));
    factory.put("notes.txt", "not a style");
    package.put("shared.qorstyle", style_text("shared", 0.3));
    package.put("greenroom/inner.qorstyle", style_text("inner", 0.4));
    package.put("broken.qorstyle", "{ \"name\" : ");
    int16_t fpath = 0, ppath = 0;
    ASSERT_EQ(path_frompathname(factory.dir.c_str(), &fpath, nullptr), 0);
    ASSERT_EQ(path_frompathname(package.dir.c_str(), &ppath, nullptr), 0);
    style_loadstylesfromfolder(fpath, 1, 0);
    style_loadstylesfromfolder(ppath, 0, 0);
    EXPECT_EQ(style_table_names(style_factory_table(0)), std::vector<symbol *>{gensym("plain")});
    EXPECT_EQ(style_table_names(style_factory_table(1)), std::vector<symbol *>{gensym("back")});
    EXPECT_EQ(style_table_names(style_gethashtab(nullptr, 0)),
              (std::vector<symbol *>{gensym("inner"), gensym("shared")}))
        << "a library's greenroom is a folder like any other";

    // The user's library is read again last: its style of a package's name wins.
    const int16_t user = style_prefslibrarypath();
    ASSERT_NE(user, 0);
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(user, "", full), 0);
    std::string dir = full;
    // Cuts the volume name off to get a path the standard library can open. For "Vol:/tmp/lib" the
    // match is at 3, so the text from 4 on remains: "/tmp/lib". Without a ":/" npos + 1 wraps to 0
    // and the whole string is kept.
    dir = dir.substr(dir.find(":/") + 1);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the library is read again.
    std::ofstream(dir + "/shared.qorstyle") << style_text("shared", 0.9);
    style_restorelibrary();
    EXPECT_NEAR(red(&style_lookup(nullptr, gensym("shared"))->header), 0.9, 1e-9);
    // This is the real library folder of the test process, not a TempFolder, so the file has to be
    // removed by hand or later reads would find it.
    std::filesystem::remove(dir + "/shared.qorstyle");
}

TEST_F(StyleLibrary, MenuRowsAndTheCheckedRow) {
    hashtab *factory = style_factory_table(0);
    // B goes in before A, so the expected rows show that the menu sorts by name and not by order
    // of insertion.
    put(factory, "B", 0.2);
    put(factory, "A", 0.1);
    // 7 marks both outputs as untouched: without an object there is no menu, and row must keep its
    // value.
    qlong row = 7, section = 7;
    EXPECT_EQ(style_getmenu(nullptr, gensym("B"), 0, &row, &section), nullptr);
    EXPECT_EQ(row, 7);

    // No local or library styles; B current.
    t_jpopupmenu *menu = style_getmenu(box, gensym("B"), 0x10000, &row, &section);
    ASSERT_NE(menu, nullptr);
    const std::vector<Row> plain = {{"No Style", 0x10001, false, false, false},
                                    {"", 0, false, true, false},
                                    {"Factory Styles:", 0, false, false, true},
                                    {"A", 0x10000 | 6000, false, false, false},
                                    {"B", 0x10000 | 6001, true, false, false}};
    std::vector<Row> got = rows_of(menu);
    ASSERT_EQ(got.size(), plain.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, plain[i].text) << i;
        EXPECT_EQ(got[i].ticked, plain[i].ticked) << i;
        EXPECT_EQ(got[i].separator, plain[i].separator) << i;
        EXPECT_EQ(got[i].header, plain[i].header) << i;
        // Only rows that can be chosen have an id that matters, so the ids of headers and
        // separators are left out of the comparison.
        if (!plain[i].header && !plain[i].separator) {
            EXPECT_EQ(got[i].id, plain[i].id) << i;
        }
    }
    // The row index counts the separator and the header, which puts B at 4. The section is the
    // number of headings down to the checked row, here one.
    EXPECT_EQ(row, 4);
    EXPECT_EQ(section, 1);
    jpopupmenu_destroy(menu);

    // One local style, one library style (never checked), B current.
    local("L", 0.3);
    put(style_gethashtab(nullptr, 0), "Lib", 0.4, "A");
    menu = style_getmenu(box, gensym("B"), 0, &row, &section);
    got = rows_of(menu);
    std::vector<std::string> texts;
    for (const Row &r : got)
        texts.push_back(r.separator ? "-" : r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"No Style", "-", "Local Styles:", "L",
                                               "Library Styles:", "Lib (based on A)",
                                               "Factory Styles:", "A", "B"}));
    // With all three groups present, B follows three headings: Local at 2, Library at 4 and
    // Factory at 6, then A at 7 and B at 8, hence section 3.
    EXPECT_EQ(row, 8);
    EXPECT_EQ(section, 3);
    jpopupmenu_destroy(menu);
    for (const char *current : {"L", "", "Lib"}) {
        menu = style_getmenu(box, gensym(current), 0, &row, &section);
        // L sits right below the first heading, at row 3. A library style as the current one
        // checks no row, which is reported as row -1 with section 0.
        const qlong want_row = std::string(current) == "L" ? 3 : std::string(current).empty() ? 0 : -1;
        EXPECT_EQ(row, want_row) << current;
        EXPECT_EQ(section, std::string(current) == "L" ? 1 : 0) << current;
        jpopupmenu_destroy(menu);
    }
}

// Item ids are a group's start plus the index in its sorted names: 2000 local, 4000 library, 6000
// factory. The library holds diff, fresh and same, so these are 4000, 4001 and 4002.
TEST_F(StyleLibrary, ChoosingAnItemNamesItsStyleAndMergesALibraryOne) {
    put(style_factory_table(0), "F", 0.1);
    put(style_gethashtab(nullptr, 0), "same", 0.2);
    put(style_gethashtab(nullptr, 0), "diff", 0.3);
    put(style_gethashtab(nullptr, 0), "fresh", 0.4, "F");
    // The local diff has another colour than the library's (0.8 against 0.3), while same matches,
    // so one merge needs a new name and the other can reuse the style already there.
    local("diff", 0.8);
    local("same", 0.2);
    symbol *name = gensym("x");
    struct Case {
        qlong id;
        const char *name; // null: none
    } cases[] = {{6000, "F"}, {6001, nullptr}, {4000, "diff-1"}, {4002, "same"},
                 {4003, nullptr}, {2000, "diff"}, {2005, nullptr}, {5, ""}, {-1, nullptr}};
    // The cases run in order on one patcher and share name. Each null case follows one that set a
    // name, so it also shows that the handler clears the output instead of leaving the old value.
    // Choosing 4000 adds diff-1 to the local styles; 2005 is still past their end.
    for (const Case &c : cases) {
        style_handlemenu(box, c.id, &name);
        EXPECT_EQ(name, c.name ? gensym(c.name) : nullptr) << c.id;
    }
    EXPECT_NE(style_lookup(box, gensym("diff-1")), nullptr) << "the patcher holds both";
    style_handlemenu(box, 4001, &name);
    ASSERT_EQ(name, gensym("fresh"));
    t_style *merged = style_lookup(box, gensym("fresh"));
    ASSERT_NE(merged, nullptr);
    // The merge must make a copy: the patcher's style and the library's are separate objects, each
    // freed with its own table.
    EXPECT_NE(merged, style_lookup(nullptr, gensym("fresh")));
    EXPECT_EQ(merged->parent, gensym("F"));
    EXPECT_NEAR(red(&merged->header), 0.4, 1e-9);
}

TEST_F(StyleLibrary, ColoursAreEqualWhenTheyShowTheSame) {
    // Returns a style that belongs to no table, so the caller frees it.
    auto style = [](double red) {
        dictionary *d = parse_json(style_text("eq", red));
        t_style *s = style_fromdictionary(d);
        object_free(d);
        return s;
    };
    t_style *half = style(0.5);
    struct Case {
        double red;
        qlong equal;
    } cases[] = {{0.5, 1}, {0.502, 1}, {0.498, 0}, {0.9, 0}};
    for (const Case &c : cases) {
        t_style *other = style(c.red);
        EXPECT_EQ(style_equal(half, other), c.equal) << c.red;
        object_free(other);
    }
    dictionary *d = parse_json("{ \"name\" : \"eq\", \"default\" : { \"fontsize\" : 12 } }");
    t_style *other = style_fromdictionary(d);
    object_free(d);
    EXPECT_EQ(style_equal(half, other), 0) << "other attributes";
    object_free(other);
    object_free(half);
}

TEST_F(StyleLibrary, ASavedStyleNamedLikeAFactoryOneIsComparedAndTheBoxKeepsItsLook) {
    put(style_factory_table(0), "F", 0.1);
    dictionary *saved = parse_json(style_text("F", 0.7));
    // Starts at -1, a value neither outcome gives, so the check proves that the merge wrote its
    // answer.
    qlong changed = -1;
    ASSERT_EQ(style_mergetopatcher(holder, saved, &changed), QERR_NONE);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(style_lookup(holder, gensym("F")), style_lookup(nullptr, gensym("F")))
        << "not stored in the patcher";
    object_attr_setsym(box, gensym("style"), gensym("F"));
    EXPECT_NEAR(red(box), 0.1, 1e-9);
    // The saved dictionary must still be alive here: it supplies the 0.7 that is written onto the
    // box, while the box's style name stays F.
    style_applydifferences(holder, box, gensym("F"), saved);
    EXPECT_EQ(object_attr_getsym(box, gensym("style")), gensym("F"));
    EXPECT_NEAR(red(box), 0.7, 1e-9) << "the saved colour is the box's own now";
    object_free(saved);

    dictionary *same = parse_json(style_text("F", 0.1));
    ASSERT_EQ(style_mergetopatcher(holder, same, &changed), QERR_NONE);
    EXPECT_EQ(changed, 0);
    object_free(same);
}

TEST_F(StyleLibrary, CopyingUpTheParentChain) {
    put(style_factory_table(0), "base", 0.3);
    dictionary *d = parse_json(
        "{ \"name\" : \"child\", \"parentstyle\" : \"base\", \"default\" : { \"fontsize\" : 9 } }");
    t_style *child = style_fromdictionary(d);
    object_free(d);
    t_style *copy = style_new(gensym("copy"));
    // Both copies go into the same target, so the check that bgcolor is absent has to come before
    // the second call, which brings it in from base.
    style_copy_internal(nullptr, child, copy, 1);
    EXPECT_EQ(style_attrlookup(copy, gensym("bgcolor")), nullptr) << "no context: no parents";
    EXPECT_NE(style_attrlookup(copy, gensym("fontsize")), nullptr);
    style_copy_internal(box, child, copy, 0);
    EXPECT_NE(style_attrlookup(copy, gensym("bgcolor")), nullptr) << "the parent's values too";
    object_free(copy);
    object_free(child);
}

TEST_F(StyleLibrary, LibraryFilesAreDeletedByPlainNamesOnly) {
    const int16_t user = style_prefslibrarypath();
    ASSERT_NE(user, 0);
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(user, "", full), 0);
    std::string dir = full;
    dir = dir.substr(dir.find(":/") + 1);
    std::ofstream(dir + "/gone.qorstyle") << style_text("gone", 0.1);
    // This file really exists one level above the library, so its survival shows that the name was
    // refused and not merely that nothing was found.
    std::ofstream(dir + "/../kept.qorstyle") << style_text("kept", 0.1);
    PostCapture posts;
    style_removelibraryfile(gensym("../kept"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/../kept.qorstyle"));
    EXPECT_TRUE(posts.contains("no folder separators"));
    style_removelibraryfile(gensym("gone"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/gone.qorstyle"));
    // The file is already gone by now, so this call takes the path where there is nothing to
    // delete.
    style_removelibraryfile(gensym("gone"));
    EXPECT_TRUE(posts.contains("deleting style gone"));
    std::filesystem::remove(dir + "/../kept.qorstyle");
}

// The shared folder the system would name, for the whole process: the
// path layer finds the shared "qor" folder once and keeps its id.
const std::string &shared_folder() {
    // The TempFolder is held by a pointer and never deleted, so the folder stays usable for as
    // long as the path layer keeps its id.
    static TempFolder *shared = [] {
        auto *t = new TempFolder("qor_shared");
        std::filesystem::create_directories(t->full("qor"));
        return t;
    }();
    return shared->dir;
}

// The hook is a plain function pointer and can capture nothing, so the folder id reaches it
// through this variable, which must be set before the hook is installed.
int16_t s_shared = 0;
void shared_folder_path(int16_t *path) { *path = s_shared; }

// Style files left in the old shared place move to the user's library;
// the emptied folders go, and a folder still holding something stays.
TEST_F(StyleLibrary, FixupMovesOldSharedStylesIntoTheLibrary) {
    ASSERT_EQ(path_frompathname(shared_folder().c_str(), &s_shared, nullptr), 0);
    TempFolder library("qor_library");
    int16_t destination = 0;
    ASSERT_EQ(path_frompathname(library.dir.c_str(), &destination, nullptr), 0);
    auto &hook = paths_hooks().usersharedfolderpath;
    const auto saved_hook = hook;
    // From here to the line that puts the hook back, only EXPECT checks are used; an ASSERT would
    // return early and leave the hook in place for later tests.
    hook = shared_folder_path;
    const std::string qor = shared_folder() + "/qor/Packages/Qor";
    struct Case {
        const char *also; // a file beside "styles", or none
        bool qor_stays;
    };
    for (const Case &c : {Case{nullptr, false}, Case{"readme.txt", true}}) {
        SCOPED_TRACE(c.also ? c.also : "nothing else");
        // The empty subfolder checks that a folder without any style file does not keep "styles"
        // from being removed.
        std::filesystem::create_directories(qor + "/styles/empty");
        std::ofstream(qor + "/styles/a.qorstyle") << style_text("a", 0.1);
        std::ofstream(qor + "/styles/b.qorstyle") << style_text("b", 0.2);
        if (c.also)
            std::ofstream(qor + "/" + c.also) << "x";
        style_fixup(destination);
        EXPECT_EQ(folder_tree(library.dir), (std::set<std::string>{"a.qorstyle", "b.qorstyle"}));
        EXPECT_EQ(library.text("a.qorstyle"), style_text("a", 0.1));
        EXPECT_FALSE(std::filesystem::exists(qor + "/styles"));
        EXPECT_EQ(std::filesystem::exists(qor), c.qor_stays);
        EXPECT_TRUE(std::filesystem::exists(shared_folder() + "/qor/Packages"));
        // Clears what the round left, so the next one starts from the same state. When the fixup
        // has already removed the folder, remove_all finds nothing and reports no error.
        std::filesystem::remove_all(qor);
        std::filesystem::remove(library.full("a.qorstyle"));
        std::filesystem::remove(library.full("b.qorstyle"));
    }
    // Nothing left to move: the library is untouched and nothing is made.
    style_fixup(destination);
    EXPECT_TRUE(folder_tree(library.dir).empty());
    EXPECT_FALSE(std::filesystem::exists(qor));
    hook = saved_hook;
}

struct SavedLookBox {
    jbox b;
    double bg[4];
};

// The constructor needs its class to allocate an instance but is only handed message arguments, so
// the class is kept here; the reference lets make_saved_look_class fill it in.
qorclass *&saved_look_class() {
    static qorclass *c = nullptr;
    return c;
}

// The first atom is the box's dictionary. The order counts: the box part is set up first, then the
// saved attributes are applied, and only then is the box declared ready.
void *saved_look_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<SavedLookBox *>(object_alloc(saved_look_class()));
    if (!x || jbox_new(&x->b, 0, argc, argv) != QERR_NONE) {
        if (x)
            object_free(x);
        return nullptr;
    }
    attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv)));
    jbox_ready(&x->b);
    return x;
}

void saved_look_free(SavedLookBox *x) { jbox_free(&x->b); }

void make_saved_look_class() {
    if (saved_look_class())
        return;
    qorclass *c = class_new("style_library_test_box", as_method(saved_look_new),
                            as_method(saved_look_free), sizeof(SavedLookBox), nullptr,
                            ATOM_GIMME, 0);
    // Makes the class take a dictionary as its constructor argument, which saved_look_new relies
    // on when it reads the first atom as one.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(SavedLookBox, bg)));
    class_addstyleattr(c);
    class_attr_setstyle(c, gensym("bgcolor"));
    // The "box" namespace together with the class name is what the "qorclass" entry in the test's
    // document refers to.
    class_register(gensym("box"), c);
    saved_look_class() = c;
}

// A document read back: its boxes keep the colour of the saved style when
// the style known now under that name (a factory one) differs.
TEST_F(StyleLibrary, ADocumentsBoxesKeepTheirSavedLook) {
    jpatcher_initclass();
    make_saved_look_class();
    put(style_factory_table(0), "F", 0.1);
    // With 0.7 the saved style differs from the factory's 0.1, so the box must get the colour as
    // its own value. With 0.1 they agree, and the box goes on inheriting from F. The colour shown
    // equals the saved one in both rounds.
    for (double saved : {0.7, 0.1}) {
        const std::string doc =
            "{ \"patcher\" : { \"styles\" : [ " + style_text("F", saved) +
            " ], \"boxes\" : [ { \"box\" : { \"qorclass\" : \"style_library_test_box\", "
            "\"id\" : \"obj-1\", \"patching_rect\" : [ 10, 10, 50, 20 ], "
            "\"style\" : \"F\" } } ] } }";
        auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        ASSERT_NE(p, nullptr);
        dictionary *d = parse_json(doc);
        jpatcher_fromdictionary(p, d);
        object_free(d);
        object *b = jpatcher_get_firstobject(p);
        ASSERT_NE(b, nullptr) << saved;
        EXPECT_EQ(object_attr_getsym(b, gensym("style")), gensym("F"));
        EXPECT_NEAR(red(b), saved, 1e-9);
        EXPECT_EQ(object_attr_getinherited(b, gensym("bgcolor")) != 0, saved == 0.1)
            << "only a differing saved look becomes the box's own value";
        object_free(p);
    }
}

} // namespace
} // namespace qor::test
