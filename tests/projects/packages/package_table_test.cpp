// The package table built from package folders in the roots: names, case
// folding, domains, the copy that wins, refused platforms, translation
// records, the removed set, and what reaches the search path.
#include "tests/projects/packages/package_fixture.h"

#include "support/post_capture.h"

#include "files/paths/path_folder_stamp.h"

#include "qor/locatefile.h"
#include "qor/startup.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace qor::test::packages {
namespace {

using PackageTable = PackageFixture;

// Waits, within a bound, until listings of these folders would be kept
// by a build, so that the next builds read them from what they kept.
void wait_until_settled(const std::vector<std::string> &folders) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (const std::string &f : folders) {
        qor::FolderStamp stamp;
        int16_t id = 0;
        ASSERT_EQ(path_frompathname((f + "/").c_str(), &id, nullptr), 0) << f;
        ASSERT_TRUE(qor::path_folderstamp(id, stamp)) << f;
        while (!qor::path_stamp_settled(stamp, qor::path_listing_began()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(qor::path_stamp_settled(stamp, qor::path_listing_began())) << f;
    }
}

std::vector<std::string> table_names() {
    std::vector<std::string> out;
    for (auto &p : qor::packages::table())
        out.push_back(p.name->name);
    return out;
}

TEST_F(PackageTable, RenamedFoldedAndSortedPackagesWithTheirDomains) {
    folder(installed);
    put(primary + "/Foo/package-info.json", R"({"name": "Bar", "version": "1.0.0"})");
    put(primary + "/mypkg/package-info.json", R"({"name": "mypkg"})");
    folder(installed + "/MyPkg/externals");
    folder(primary + "/alpha");
    PostCapture posts;
    build();
    EXPECT_TRUE(posts.contains("packages: package name (Bar) is different from folder name (Foo)"));
    EXPECT_EQ(find("Foo"), nullptr);
    ASSERT_NE(find("Bar"), nullptr);
    EXPECT_EQ(find("Bar")->folder, id_of(primary + "/Foo"));
    // The copy in the installation folder joins the root's one.
    EXPECT_EQ(find("MyPkg"), nullptr);
    ASSERT_NE(find("mypkg"), nullptr);
    EXPECT_EQ(info_long("mypkg", "domains"), 32 | 4);
    // Base packages are there without folders, domain 1.
    for (const char *base : {"Qor", "Zdp", "Plivet", "Qor for Rira", "Yez"}) {
        EXPECT_EQ(info_long(base, "domain"), 1) << base;
        EXPECT_EQ(info_long(base, "q52install"), 1) << base;
        EXPECT_EQ(find(base)->folder, 0) << base;
    }
    const std::vector<std::string> expected = {"alpha", "Bar", "mypkg", "Plivet", "Qor",
                                               "Qor for Rira", "Yez", "Zdp"};
    EXPECT_EQ(table_names(), expected);
    EXPECT_EQ(info_long("alpha", "removable"), 0);
    EXPECT_EQ(info_long("alpha", "enable"), 1);
}

TEST_F(PackageTable, TheCopyThatWinsFollowsVersionsAndPlaces) {
    folder(installed);
    struct Case {
        const char *name, *root_version, *installed_version;
        qlong domain;
    } cases[] = {
        {"OlderInstalled", "2.0.0", "1.0.0", 32}, // the root's newer copy stays
        {"NewerInstalled", "1.0.0", "2.0.0", 4},
        {"UnversionedInstalled", "1.0.0", nullptr, 32}, // a version beats none
        {"UnversionedRoot", nullptr, "1.0.0", 4},
    };
    auto info = [](const char *v) {
        return v ? std::string(R"({"version": ")") + v + "\"}" : std::string("{}");
    };
    for (const Case &c : cases) {
        put(primary + "/" + c.name + "/package-info.json", info(c.root_version));
        put(installed + "/" + c.name + "/package-info.json", info(c.installed_version));
    }
    build();
    for (const Case &c : cases) {
        EXPECT_EQ(info_long(c.name, "domain"), c.domain) << c.name;
        EXPECT_EQ(info_long(c.name, "domains"), 36) << c.name;
        EXPECT_EQ(info_long(c.name, "removable"), c.domain == 4) << c.name;
        const std::string where = c.domain == 4 ? installed : primary;
        EXPECT_EQ(find(c.name)->folder, id_of(where + "/" + c.name)) << c.name;
    }
}

TEST_F(PackageTable, PackagesForOtherPlatformsAreRefusedWithTheirWarning) {
    struct Case {
        const char *name, *info, *warning; // null: admitted
    } cases[] = {
        {"OtherOs", R"({"os": {"windows": {}}})", "Could not load package 'OtherOs', unsupported platform 'macintosh'."},
        {"OtherArch", R"({"os": {"macintosh": {"platform": ["arm64"]}}})", "Could not load package 'OtherArch', 64-bit architecture unsupported."},
        {"Ours", R"({"os": {"macintosh": {"platform": ["x64", "arm64"]}}})", nullptr},
        {"AnyVersion", R"({"os": {"macintosh": {"min_version": "99.0.0"}}})", nullptr},
        {"NoneVersion", R"({"os": {"macintosh": {"min_version": "none"}}})", nullptr},
        {"Malformed", R"({"os": )", nullptr},
    };
    for (const Case &c : cases)
        put(primary + "/" + c.name + "/package-info.json", c.info);
    PostCapture posts;
    build();
    for (const Case &c : cases) {
#if !defined(__x86_64__)
        if (!std::strcmp(c.name, "OtherArch"))
            continue;
#endif
        EXPECT_EQ(find(c.name) == nullptr, c.warning != nullptr) << c.name;
        if (c.warning)
            EXPECT_EQ(posts.count(c.warning), 1u) << c.name;
    }
}

TEST_F(PackageTable, SearchPathHoldsEnabledPackagesFoldersButNeverSnippets) {
    put(primary + "/Tools/externals/deep/tool.qorpat", "{}");
    put(primary + "/Tools/snippets/bit.qorsnip", "{}");
    put(primary + "/Off/patchers/off.qorpat", "{}");
    put(prefs_file, R"({"Off": {"enable": 0}})");
    // An extension of a package that is not extensible is its own; one of
    // a disabled extensible package stays off the search path.
    put(primary + "/Loner/package-info.json", R"({"extends": "Tools"})");
    put(primary + "/Loner/help/loner.qorpat", "{}");
    put(primary + "/Base/package-info.json", R"({"extensible": 1})");
    put(primary + "/Base/help/base.qorpat", "{}");
    put(primary + "/Plugin/package-info.json", R"({"extends": "Base"})");
    put(primary + "/Plugin/help/plugin.qorpat", "{}");
    put(prefs_file, R"({"Off": {"enable": 0}, "Base": {"enable": 0}})");
    build();
    EXPECT_TRUE(on_search_path(id_of(primary + "/Tools/externals")));
    EXPECT_TRUE(on_search_path(id_of(primary + "/Tools/externals/deep")));
    EXPECT_FALSE(on_search_path(id_of(primary + "/Tools/snippets")));
    EXPECT_FALSE(on_search_path(id_of(primary + "/Off/patchers")));
    EXPECT_TRUE(on_search_path(id_of(primary + "/Loner/help")));
    EXPECT_FALSE(on_search_path(id_of(primary + "/Plugin/help")));
    EXPECT_EQ(info_long("Off", "enable"), 0);
    char name[PATH_FILENAME_MAX] = "tool.qorpat";
    int16_t where = 0;
    uint32_t type = 0;
    EXPECT_EQ(locatefile_extended(name, &where, &type, nullptr, 0), 0);
    EXPECT_EQ(where, id_of(primary + "/Tools/externals/deep"));
    std::strcpy(name, "off.qorpat");
    EXPECT_NE(locatefile_extended(name, &where, &type, nullptr, 0), 0);
    // Gone from disk, gone from the search path at the next build.
    const int16_t externals = id_of(primary + "/Tools/externals");
    fs::remove_all(primary + "/Tools");
    build();
    EXPECT_EQ(find("Tools"), nullptr);
    EXPECT_FALSE(on_search_path(externals));
}

// A rebuild lists again only the folders that changed since the last one,
// and still sees every change: folders added at any depth, information
// edited in place, a package folder replaced by another, one linked in.
TEST_F(PackageTable, RebuildsFromKeptListingsStillFollowEveryChange) {
    put(primary + "/Kept/package-info.json", R"({"version": "1.0.0"})");
    folder(primary + "/Kept/externals");
    folder(primary + "/Swapped/help");
    folder(primary + "/Elsewhere/patchers");
    wait_until_settled({primary, primary + "/Kept", primary + "/Kept/externals", primary + "/Swapped",
                        primary + "/Swapped/help"});
    build();
    build();
    ASSERT_NE(find("Kept"), nullptr);
    ASSERT_EQ(find("Kept")->subfolders.size(), 1u);
    EXPECT_TRUE(on_search_path(id_of(primary + "/Kept/externals")));

    folder(primary + "/Kept/help/deep");
    folder(primary + "/Kept/externals/sub");
    put(primary + "/Kept/package-info.json", R"({"version": "2.0.0"})");
    fs::rename(primary + "/Swapped", primary + "/.old");
    folder(primary + "/Swapped/media/clips");
    fs::create_directory_symlink(primary + "/Elsewhere", primary + "/Linked");
    build();
    ASSERT_NE(find("Kept"), nullptr);
    EXPECT_STREQ(qor::packages::text_of(find("Kept")->info, "version"), "2.0.0");
    EXPECT_EQ(find("Kept")->subfolders.size(), 2u);
    EXPECT_TRUE(on_search_path(id_of(primary + "/Kept/help")));
    EXPECT_TRUE(on_search_path(id_of(primary + "/Kept/help/deep")));
    EXPECT_TRUE(on_search_path(id_of(primary + "/Kept/externals/sub")));
    EXPECT_TRUE(on_search_path(id_of(primary + "/Swapped/media/clips")));
    EXPECT_FALSE(on_search_path(id_of(primary + "/.old/help")));
    ASSERT_NE(find("Linked"), nullptr);
    EXPECT_TRUE(on_search_path(id_of(primary + "/Elsewhere/patchers")));
    // A folder added behind the link leaves the link's folder as it was.
    folder(primary + "/Elsewhere/patchers/more");
    build();
    EXPECT_TRUE(on_search_path(id_of(primary + "/Elsewhere/patchers/more")));
}

// Rewrites a file with bytes of the same size and gives it back its
// modification time, as a tool that keeps dates does: only the change
// time (or, for a save by renaming, the item) tells the edit.
void rewrite_keeping_date(const std::string &file, const std::string &bytes, bool by_rename) {
    const auto date = fs::last_write_time(file);
    ASSERT_EQ(fs::file_size(file), bytes.size()) << file;
    if (by_rename) {
        std::ofstream(file + ".tmp", std::ios::binary) << bytes;
        fs::rename(file + ".tmp", file);
    } else {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    fs::last_write_time(file, date);
}

TEST_F(PackageTable, KeptRecordsStillFollowEveryChangeAtTheNextBuild) {
    folder(installed);
    const std::string kept = primary + "/Kept/package-info.json", moved = primary + "/Moved/package-info.json";
    put(kept, R"({"version": "1.0.0"})");
    put(moved, R"({"version": "1.0.0"})");
    put(primary + "/Dup/package-info.json", R"({"version": "1.0.0"})");
    folder(primary + "/Kept/externals");
    folder(primary + "/Gone/help");
    wait_until_settled({primary, primary + "/Kept", primary + "/Moved", primary + "/Dup", primary + "/Gone"});
    // The files' times are settled too: the second build keeps what the
    // first read.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    build();
    dictionary *first = find("Kept")->info;
    build();
    ASSERT_EQ(find("Kept")->info, first) << "an unchanged package's record is kept";
    EXPECT_EQ(info_long("Dup", "domains"), 32);
    const int16_t gone_help = id_of(primary + "/Gone/help");
    EXPECT_TRUE(on_search_path(gone_help));

    // Edits that leave size and date as they were, a package added, one
    // removed, and a newer copy of another in the installation folder.
    rewrite_keeping_date(kept, R"({"version": "2.0.0"})", false);
    rewrite_keeping_date(moved, R"({"version": "3.0.0"})", true);
    folder(primary + "/Added/patchers");
    fs::remove_all(primary + "/Gone");
    put(installed + "/Dup/package-info.json", R"({"version": "2.0.0"})");
    build();
    EXPECT_STREQ(qor::packages::text_of(find("Kept")->info, "version"), "2.0.0");
    EXPECT_STREQ(qor::packages::text_of(find("Moved")->info, "version"), "3.0.0");
    EXPECT_NE(find("Added"), nullptr);
    EXPECT_EQ(find("Gone"), nullptr);
    EXPECT_FALSE(on_search_path(gone_help));
    EXPECT_EQ(info_long("Dup", "domain"), 4);
    EXPECT_EQ(info_long("Dup", "domains"), 36);
    // The installed copy gone, the root's kept copy stands alone again.
    fs::remove_all(installed + "/Dup");
    build();
    EXPECT_EQ(info_long("Dup", "domain"), 32);
    EXPECT_EQ(info_long("Dup", "domains"), 32);
    EXPECT_EQ(find("Dup")->folder, id_of(primary + "/Dup"));

    // Enabling and disabling reach a kept record and the search path.
    packages_enablepackage_internal("Kept", 0, 0);
    build();
    EXPECT_EQ(info_long("Kept", "enable"), 0);
    EXPECT_FALSE(on_search_path(id_of(primary + "/Kept/externals")));
    packages_enablepackage_internal("Kept", 1, 0);
    build();
    EXPECT_EQ(info_long("Kept", "enable"), 1);
    EXPECT_TRUE(on_search_path(id_of(primary + "/Kept/externals")));
    packages_enablepackage_internal("Kept", -1, 0);
}

TEST_F(PackageTable, TranslationRecordsRemovedNamesAndSafeMode) {
    const std::string language = primary + "/../lang_de";
    put(language + "/packages/Tools/package-info.json", R"({"name": "Tools", "version": "9.9.9"})");
    folder(language + "/packages/OnlyTranslated");
    folder(primary + "/Tools");
    packages_settranslation("de", id_of(language));
    build();
    // The translated record stands for the root's copy.
    const char *version = nullptr;
    ASSERT_NE(find("Tools"), nullptr);
    ASSERT_EQ(dictionary_getstring(find("Tools")->info, gensym("version"), &version), 0);
    EXPECT_STREQ(version, "9.9.9");
    EXPECT_EQ(info_long("OnlyTranslated", "domain"), 0);
    qor::packages::remember_removed(gensym("Tools"));
    build();
    EXPECT_EQ(find("Tools"), nullptr);
    fs::remove_all(language);

    qor::packages::reset();
    g_qor_safemode = 1;
    build();
    const bool empty = qor::packages::table().empty();
    const int16_t answer = packages_getpackagepath_caseinsensitive("Qor");
    g_qor_safemode = 0;
    EXPECT_TRUE(empty);
    EXPECT_EQ(answer, 0);
}

// Runs the watcher's clock (from the scheduler's poll) and its notice
// (from the main queue) until the table is as asked, within a bound that
// a loaded machine's late watcher stays inside; the loop ends as soon as
// it is.
bool pump_until(const std::function<bool()> &done) {
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + seconds(30);
    while (!done() && steady_clock::now() < give_up) {
        sched_poll(1);
        sched_dequeue();
        std::this_thread::sleep_for(milliseconds(5));
    }
    return done();
}

TEST_F(PackageTable, FolderAddedUnderARootRebuildsThroughTheWatcher) {
    build();
    ASSERT_EQ(find("Later"), nullptr);
    folder(primary + "/Later/externals");
    ASSERT_TRUE(pump_until([] { return find("Later") != nullptr; }));
    EXPECT_TRUE(on_search_path(id_of(primary + "/Later/externals")));

    // The root removed and made again (a restore from a backup) is another
    // folder under the same name: its removal rebuilds, and the watcher
    // follows the new folder from then on.
    fs::remove_all(primary);
    folder(primary);
    ASSERT_TRUE(pump_until([] { return find("Later") == nullptr; }));
    folder(primary + "/Again/externals");
    ASSERT_TRUE(pump_until([] { return find("Again") != nullptr; }));
    EXPECT_TRUE(on_search_path(id_of(primary + "/Again/externals")));

    // The installation folder, made by the first install after the
    // watcher started, is watched from then on.
    ASSERT_FALSE(fs::exists(installed));
    ASSERT_NE(qor::packages::installation_root(true), 0);
    folder(installed + "/ByHand/externals");
    ASSERT_TRUE(pump_until([] { return find("ByHand") != nullptr; }));
    EXPECT_EQ(info_long("ByHand", "domain"), 4);
}

} // namespace
} // namespace qor::test::packages
