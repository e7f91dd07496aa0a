// Start-up of the named colours: the theme list from the installation's
// and the packages' themes folders, the current theme and the
// "colortheme" preference, the default theme laid over the interface
// definition's colours, and the shipped theme against the ids the
// program paints with.
#include "tests/runtime/application/application_fixture.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "runtime/startup/startup_hooks.h"
#include "styles/colors/jcolor.h"
#include "styles/colors/jcolor_ids.h"
#include "styles/colors/jcolor_theme_list.h"
#include "styles/inheritance/default_style.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"
#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Builds folders of theme files, runs the theme start-up on them and checks the list, the
// preference and the colours that result. This list stands for the installed packages: a
// replacement for the start-up hook hands it out, so a test fills it before calling
// jcolor_initthemes. The fixture clears the colours, style defaults and themes, which are shared
// by the whole program, on both sides of a test. The last test uses the shipped interface folder
// instead of a made-up one.
std::vector<int16_t> g_packages;

// The packages' "interfaces" folders hold their themes; the snippet
// folders that the interface file's menus list are none here.
qlong package_folders(const char *name, qlong *count, short **paths) {
    // Only a request for "interfaces" sees the packages; another name gets a count of 0. The array
    // has one spare element, so even then the allocation is not of zero bytes.
    const size_t n = std::strcmp(name, "interfaces") == 0 ? g_packages.size() : 0;
    *count = qlong(n);
    *paths = static_cast<short *>(sysmem_newptr(qlong(sizeof(short) * (n + 1))));
    for (size_t i = 0; i < n; ++i)
        (*paths)[i] = g_packages[i];
    return 0;
}

int16_t folder_id(const std::string &dir) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(dir.c_str(), &path, nullptr), QERR_NONE) << dir;
    return path;
}

class ColourStartup : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        jcolor_clear();
        style_resetdefault();
        jcolor_themes_clear();
        // The real hook is kept before it is replaced, so TearDown can put it back for the tests
        // that follow.
        saved = startup_hooks().packages_getsubfolders;
        startup_hooks().packages_getsubfolders = package_folders;
        g_packages.clear();
    }
    void TearDown() override {
        startup_hooks().packages_getsubfolders = saved;
        jcolor_clear();
        style_resetdefault();
        jcolor_themes_clear();
    }
    // Joins the attribute's choices with single spaces, for comparison with the enum string. When
    // the attribute has none it returns "(none)", which a failed check then shows. The atom array
    // belongs to the caller and is freed here.
    std::string enumvals() {
        qlong argc = 0;
        atom *argv = nullptr;
        if (object_attr_attr_getvalueof(app, gensym("colortheme"), gensym("enumvals"), &argc,
                                        &argv) != QERR_NONE)
            return "(none)";
        std::string text;
        for (qlong i = 0; i < argc; ++i)
            text += (i ? " " : "") + std::string(atom_getsym(argv + i)->name);
        sysmem_freeptr(argv);
        return text;
    }
    qlong (*saved)(const char *, qlong *, short **) = nullptr;
};

TEST_F(ColourStartup, ThemesOfTheInstallationThenThePackagesDuplicatesKept) {
    TempFolder root("qor_themes");
    // The folder bare/interfaces has no themes folder inside, so that package must add nothing and
    // cause no failure.
    for (const char *dir : {"interfaces/themes", "pkg/interfaces/themes", "bare/interfaces"})
        std::filesystem::create_directories(root.full(dir));
    root.put("interfaces/themes/default.qortheme",
             R"({"colors":[{"id":"st_a","oncolor":[0.25,0.0,0.0,1.0]}],)"
             R"("styledefaults":{"bgcolor":[0.125,0.125,0.125,1.0]}})");
    root.put("interfaces/themes/Dark.qortheme", R"({"colors":[]})");
    root.put("interfaces/themes/notes.txt", "");
    // Listed as "old.qortheme", since only the last extension is dropped from the name; notes.txt
    // is not listed.
    root.put("interfaces/themes/old.qortheme.bak", "");
    root.put("pkg/interfaces/themes/Dark.qortheme", R"({"colors":[]})");
    g_packages = {folder_id(root.full("pkg/interfaces")), folder_id(root.full("bare/interfaces"))};
    const jrgba grey = {0.5, 0.5, 0.5, 1};
    // Both colours start at 0.5 before the themes load. The default theme names only st_a, so st_a
    // moves to 0.25 and st_b shows that the table is not emptied first.
    jcolor_new(gensym("st_a"), &grey, &grey, 0, nullptr, nullptr);
    jcolor_new(gensym("st_b"), &grey, &grey, 0, nullptr, nullptr);

    jcolor_initthemes(folder_id(root.full("interfaces")));

    std::vector<std::string> names;
    for (const ThemeRecord &t : jcolor_themes())
        names.push_back(t.name->name);
    // Dark appears twice, from the installation and from the package: the list is not merged by
    // name, and the installation's folder comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"Dark", "default", "old.qortheme", "Dark"}));
    char *joined = jcolor_theme_getenumstring(nullptr);
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, "Dark default old.qortheme Dark");
    // The joined string is allocated for the caller, who has to free it.
    sysmem_freeptr(joined);
    EXPECT_EQ(enumvals(), "Dark default old.qortheme Dark");

    jrgba a = {}, b = {};
    jcolor_getcolor(gensym("st_a"), &a, nullptr);
    jcolor_getcolor(gensym("st_b"), &b, nullptr);
    EXPECT_DOUBLE_EQ(a.red, 0.25) << "the default theme lies over the definition's colours";
    EXPECT_DOUBLE_EQ(b.red, 0.5) << "colours it does not name stay";
    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(style_getdefaultvalue(gensym("bgcolor"), &argc, &argv), QERR_NONE);
    ASSERT_EQ(argc, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(argv), 0.125) << "and its style defaults apply";
    sysmem_freeptr(argv);
    EXPECT_NE(class_findbyname(gensym("box"), gensym("themecolor")), nullptr);
}

TEST_F(ColourStartup, ColorthemeOnlyRecordsTheName) {
    // Folder 0 and an empty package list give no themes, and the enum string is then null rather
    // than empty, so callers must test for it.
    jcolor_initthemes(0);
    EXPECT_EQ(jcolor_theme_getenumstring(nullptr), nullptr) << "no themes, no names";
    EXPECT_EQ(preferences_getsym("colortheme"), gensym("default"));
    const jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_new(gensym("st_a"), &grey, &grey, 0, nullptr, nullptr);
    // No theme called "night" exists, yet the preference takes the name: it is not checked against
    // the list.
    EXPECT_EQ(preferences_setsym("colortheme", gensym("night")), QERR_NONE);
    EXPECT_EQ(preferences_getsym("colortheme"), gensym("night"));
    jrgba a = {};
    jcolor_getcolor(gensym("st_a"), &a, nullptr);
    EXPECT_DOUBLE_EQ(a.red, 0.5) << "no file is read";
}

TEST_F(ColourStartup, TheShippedThemeDefinesEveryIdTheProgramPaintsWith) {
    int16_t interfaces = 0;
    // This loads the interface definition's colours and yields the folder id that the theme
    // start-up needs, so it has to come first.
    ASSERT_EQ(qor::test::load_shipped_interface(&interfaces), QERR_NONE);
    jcolor_initthemes(interfaces);
    size_t count = 0;
    const char *const *ids = jcolor_ids(&count);
    // Stops the test on a nearly empty table, where the loop below would pass without checking
    // much.
    ASSERT_GT(count, 100u);
    for (size_t i = 0; i < count; ++i) {
        // An alpha still at -1 would mean that the call reported success without writing the
        // colour.
        jrgba on = {-1, -1, -1, -1};
        EXPECT_EQ(jcolor_getcolor(gensym(ids[i]), &on, nullptr), QERR_NONE) << ids[i] << " missing";
        EXPECT_GE(on.alpha, 0.0) << ids[i];
        // The first id has no predecessor to compare. The strict comparison rejects a repeated id
        // as well as one out of order.
        if (i > 0) {
            EXPECT_LT(std::strcmp(ids[i - 1], ids[i]), 0) << "the table is sorted: " << ids[i];
        }
    }
    bool listed = false;
    for (const ThemeRecord &t : jcolor_themes())
        listed = listed || t.name == gensym("default");
    EXPECT_TRUE(listed);
}

} // namespace
} // namespace qor::test
