// The search list as the cache and the finders see it: folders entering
// and leaving the cache with the list, the re-scan after a change, named
// folders, and single files with their refusals.
#include "files/search/search_internal.h"
#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/startup.h"
#include "runtime/startup/startup_internal.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A failed conversion is recorded but does not stop the test, which then goes on with whatever id
// is in path, 0 if nothing was written.
int16_t id_of(const std::string &native) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(native.c_str(), &path, nullptr), 0) << native;
    return path;
}

// Asks the list alone. path_insearchpath can still answer 0 for a listed folder, namely when the
// cache refused it.
bool listed(int16_t path) { return qor::pathlink_find(*path_searchlist(), path) != nullptr; }

// Finds a name through the process-wide cache; the folder, or 0.
int16_t found_in(const char *name) {
    // The lookup writes the stored spelling of the answer back into the name, so it gets a
    // writable buffer of full path length, not the caller's literal.
    char buffer[PATH_CHARS_MAX];
    std::strcpy(buffer, name);
    int16_t path = 0;
    uint32_t type = 0;
    return pathcache_fast_locatefile(path_getcache(), buffer, &path, &type, nullptr, 0) == 0 ? path
                                                                                           : int16_t(0);
}

// These tests work on the process-wide list and cache, not on copies of their own. Whatever a test
// adds has to be taken out again, or the next one starts with it.
class SearchListAndCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Built by whichever test comes first and then kept, since TearDown empties lib out of it
        // but does not free it.
        if (!path_getcache())
            path_buildcache();
        ASSERT_NE(path_getcache(), nullptr);
        fs::create_directories(tree.full("lib/one"));
        fs::create_directories(tree.full("lib/two"));
        tree.put("lib/one/alpha.txt", "a");
        tree.put("lib/two/beta.txt", "b");
        // Only the id is taken here. Nothing is searched until a test builds lib into the list.
        lib = id_of(tree.full("lib"));
    }
    void TearDown() override {
        // Runs while the temporary folder still exists, because members are destroyed after
        // TearDown. The second removal goes by parent links and so also catches a lib node that is
        // not the root of a build.
        path_removepath(lib);
        std::error_code ignored;
        // The error_code overload keeps a failing disk query from throwing out of the teardown.
        if (fs::exists(tree.full("lib"), ignored))
            path_remove(path_searchlist(), lib, 1);
    }
    qor::test::TempFolder tree{"qor_searchcache"};
    int16_t lib = 0;
};

TEST_F(SearchListAndCache, FoldersEnterAndLeaveTheCacheWithTheList) {
    const int16_t one = id_of(tree.full("lib/one")), two = id_of(tree.full("lib/two"));
    path_build(path_searchlist(), lib, 1);
    for (const int16_t path : {lib, one, two})
        EXPECT_EQ(path_insearchpath(path), 1) << path;
    EXPECT_EQ(found_in("beta.txt"), two);

    // With 0 as the last argument just this node goes, and its files must leave the cache with it.
    // The sibling folder two stays.
    path_remove(path_searchlist(), one, 0);
    EXPECT_EQ(path_insearchpath(one), 0);
    EXPECT_EQ(found_in("alpha.txt"), 0);
    EXPECT_EQ(path_insearchpath(two), 1);

    // Only lib is named, yet two goes as well, because the build from lib found it.
    path_removepath(lib);
    EXPECT_FALSE(listed(lib));
    EXPECT_FALSE(listed(two));
    EXPECT_EQ(path_insearchpath(two), 0);
    EXPECT_EQ(found_in("beta.txt"), 0);
}

// A folder the cache cannot read stays on the list; its files are only
// found by the slow search.
TEST_F(SearchListAndCache, AnUnreadableFolderIsListedButUncached) {
    // The leading dot is what makes the cache refuse this folder, so no permissions have to change
    // and the test also holds for the superuser.
    fs::create_directories(tree.full("lib/.shadow"));
    tree.put("lib/.shadow/hidden.txt", "h");
    const int16_t shadow = id_of(tree.full("lib/.shadow"));
    // The dot rule stops a build from entering such subfolders, not from listing the folder it is
    // started with.
    path_build(path_searchlist(), shadow, 0);
    EXPECT_TRUE(listed(shadow));
    EXPECT_EQ(path_insearchpath(shadow), 0);
    // The folder is the root of its own build, so the teardown of lib would leave it on the shared
    // list.
    path_removepath(shadow);
    EXPECT_FALSE(listed(shadow));
}

TEST_F(SearchListAndCache, ARescanFollowsTheDisk) {
    path_build(path_searchlist(), lib, 1);
    // The disk changes after the build, so list and cache are out of date until the notification
    // below.
    fs::create_directories(tree.full("lib/one/new"));
    tree.put("lib/one/new/gamma.txt", "g");
    tree.put("lib/delta.txt", "d");
    fs::remove_all(tree.full("lib/two"));
    const int16_t one = id_of(tree.full("lib/one"));

    // Called directly, without a watcher or the scheduler queue, so the re-scan is finished when
    // the call returns.
    path_pathcache_notifyfolderchanged(nullptr, lib);
    const int16_t fresh = id_of(tree.full("lib/one/new"));
    ASSERT_TRUE(listed(fresh));
    const t_pathlink *node = qor::pathlink_find(*path_searchlist(), fresh);
    // A folder found by a re-scan keeps the root of the original build, while its parent is the
    // folder directly above it: lib and lib/one for lib/one/new.
    EXPECT_EQ(node->root, lib);
    EXPECT_EQ(node->parent, one);
    EXPECT_EQ(found_in("gamma.txt"), fresh);
    EXPECT_EQ(found_in("delta.txt"), lib) << "the folder itself is read anew";
    EXPECT_EQ(found_in("beta.txt"), 0);
    EXPECT_EQ(path_listcount(*path_searchlist()) > 0, true);
    // Checks the whole shared list, not just the nodes below lib: no node may still be marked once
    // the re-scan is over.
    for (const t_pathlink *n = *path_searchlist(); n; n = n->next)
        EXPECT_EQ(n->mark, 0);

    // A folder that has gone leaves with everything below it.
    fs::remove_all(tree.full("lib/one"));
    // The id was taken while the folder existed. Here the vanished folder itself is reported,
    // whereas lib/two above was noticed through its parent.
    path_pathcache_notifyfolderchanged(nullptr, one);
    EXPECT_FALSE(listed(one));
    EXPECT_FALSE(listed(fresh));
    EXPECT_EQ(found_in("gamma.txt"), 0);
    EXPECT_TRUE(listed(lib));
}

TEST_F(SearchListAndCache, FoldersFoundByName) {
    fs::create_directories(tree.full("lib/one/named_here"));
    fs::create_directories(tree.full("lib/two/named_here"));
    path_build(path_searchlist(), lib, 1);
    // A build lists lib/one and all below it before lib/two, so this one of the two equal names
    // comes first.
    const int16_t first = id_of(tree.full("lib/one/named_here"));
    int16_t path = 0;
    EXPECT_EQ(nameinpath("named_here", &path), 0);
    EXPECT_EQ(path, first) << "the first in search order";
    const struct {
        // Folder names must match in case, unlike file names looked up in the cache. Empty and
        // null names give -1 too.
        const char *name;
    } misses[] = {{"Named_here"}, {""}, {"nowhere"}, {nullptr}};
    for (const auto &m : misses)
        EXPECT_EQ(nameinpath(m.name, &path), -1) << (m.name ? m.name : "null");

    // Given a root, the search covers that folder and its direct subfolders, so the same name
    // under lib/one does not get in the way.
    EXPECT_EQ(path_nameinpath("named_here", id_of(tree.full("lib/two")), &path), 0);
    EXPECT_EQ(path, id_of(tree.full("lib/two/named_here")));
    EXPECT_EQ(path_nameinpath("named_here", lib, &path), -1) << "not directly below";
    EXPECT_EQ(path_nameinpath("lib", lib, &path), 0) << "the root itself";

    EXPECT_EQ(path_sysnameinpath("named_here", &path), 0);
    EXPECT_EQ(path_sysnameinpath("no-such-folder-anywhere", &path), -1);
    qor::test::PostCapture posts;
    path_printnamed("no-such-folder-anywhere");
    EXPECT_TRUE(posts.contains(" <no named path>"));
}

// A folder named by its full path joins the search list, with its
// subfolders only when asked; names of no folder leave the list alone.
TEST_F(SearchListAndCache, AFolderAddedByNameJoinsTheSearchList) {
    const int16_t one = id_of(tree.full("lib/one"));
    EXPECT_EQ(path_addsearchpath(tree.full("lib").c_str(), 0), 0);
    EXPECT_TRUE(listed(lib));
    EXPECT_FALSE(listed(one));
    // A folder already on the list is no error: the call still returns 0 and adds the subfolders
    // that the first one left out.
    EXPECT_EQ(path_addsearchpath(tree.full("lib").c_str(), 1), 0) << "again, now with subfolders";
    EXPECT_TRUE(listed(one));
    EXPECT_EQ(found_in("alpha.txt"), one);

    // The list may hold folders from elsewhere, so the refusals are checked against the count
    // before them and not against a fixed number.
    const qlong count = path_listcount(*path_searchlist());
    const struct {
        std::string name;
    } refused[] = {{tree.full("lib/one/alpha.txt")}, {tree.full("lib/missing")}, {""}};
    for (const auto &r : refused)
        EXPECT_EQ(path_addsearchpath(r.name.c_str(), 1), -1) << r.name;
    EXPECT_EQ(path_addsearchpath(nullptr, 1), -1);
    EXPECT_EQ(path_listcount(*path_searchlist()), count);
}

TEST_F(SearchListAndCache, SingleFilesAndTheirRefusals) {
    fs::create_directories(tree.full("loose"));
    tree.put("loose/solo.txt", "s");
    const std::string solo = tree.full("loose/solo.txt");
    // A single file is found although its folder is not on the search list.
    EXPECT_EQ(path_addfile(solo.c_str()), 0);
    EXPECT_EQ(found_in("solo.txt"), id_of(tree.full("loose")));
    EXPECT_EQ(path_removefile(solo.c_str()), 0);
    EXPECT_EQ(found_in("solo.txt"), 0);

    // Files of search-path folders are found through their folder and are
    // neither added nor removed one by one.
    path_build(path_searchlist(), lib, 1);
    EXPECT_EQ(path_addfile(tree.full("lib/one/alpha.txt").c_str()), -1);
    EXPECT_EQ(path_removefile(tree.full("lib/one/alpha.txt").c_str()), -1);
    // The refused removal must not have dropped the file from the cache on its way out.
    EXPECT_EQ(found_in("alpha.txt"), id_of(tree.full("lib/one")));

    // A project folder's files are found through its project.
    fs::create_directories(tree.full("proj/code"));
    tree.put("proj/code/inproject.txt", "p");
    tree.put("proj/work.qorproj", "{}");
    // The type is four characters packed with the first in the highest byte, giving 0x7150726A.
    // The casts keep the shifts unsigned.
    t_fileinfo info{uint32_t('q') << 24 | uint32_t('P') << 16 | uint32_t('r') << 8 | uint32_t('j'), 0, 0, 0};
    // The type has to be set on the file for the folder to count as a project here. Where that
    // fails, both checks are skipped without failing the test.
    if (path_setfileinfo("work.qorproj", id_of(tree.full("proj")), &info) == 0) {
        // The project file lies in proj, one level above, so the question is not settled by the
        // folder's own contents alone.
        EXPECT_EQ(path_inprojectfolder(id_of(tree.full("proj/code"))), 1);
        EXPECT_EQ(path_addfile(tree.full("proj/code/inproject.txt").c_str()), -1);
    }
    EXPECT_EQ(path_inprojectfolder(id_of(tree.full("loose"))), 0);

    // Names that resolve nowhere do nothing.
    EXPECT_EQ(path_addfile(tree.full("loose/missing.txt").c_str()), -1);
    EXPECT_EQ(path_addfile(nullptr), -1);
    EXPECT_EQ(path_removefile(""), -1);
    EXPECT_EQ(path_addfile("Nowhere:/x.txt"), -1);
}

TEST_F(SearchListAndCache, FilesAndFoldersInLists) {
    fs::create_directories(tree.full("loose"));
    tree.put("loose/a.txt", "a");
    tree.put("loose/b.txt", "b");
    // Two files that exist, a number and a missing file: the bad entries are passed over without
    // ending the walk, so 2 of 4 are added.
    atom names[] = {qor::test::S(tree.full("loose/a.txt").c_str()), qor::test::L(3),
                    qor::test::S(tree.full("loose/b.txt").c_str()),
                    qor::test::S(tree.full("loose/none.txt").c_str())};
    atomarray *files = atomarray_new(4, names);
    EXPECT_EQ(path_addfiles(files), 2);
    EXPECT_EQ(found_in("b.txt"), id_of(tree.full("loose")));
    // Unlike path_addfiles this does not return how many files it handled: both leave the cache
    // and the result is 0.
    EXPECT_EQ(path_removefiles(files), 0);
    EXPECT_EQ(found_in("a.txt"), 0);
    object_free(files);
    EXPECT_EQ(path_addfiles(nullptr), 0);

    atom folders[] = {qor::test::S(tree.full("lib").c_str()), qor::test::S(tree.full("absent").c_str()),
                      qor::test::S(tree.full("loose/a.txt").c_str())};
    atomarray *list = atomarray_new(3, folders);
    // Reset first so that lib becomes the first entry, which the label query below reads, and
    // again at the end so that later tests do not see it.
    qor::path_resetprefs();
    // Counts the accepted list entries, not the folders found: lib brings its subfolders along and
    // still counts once, while the missing folder and the plain file count nothing.
    EXPECT_EQ(path_addfolders(list), 1);
    EXPECT_TRUE(listed(lib));
    EXPECT_TRUE(listed(id_of(tree.full("lib/two"))));
    symbol *label = nullptr;
    path_getpreflabel(1, 1, &label);
    EXPECT_STREQ(label->name, "lib");
    // Here 0 means that nothing was added, while path_addsearchpath returns 0 for success, even
    // for a folder already listed.
    EXPECT_EQ(path_addfolders(list), 0) << "already searched";
    object_free(list);
    qor::path_resetprefs();
}

} // namespace

namespace {

// Every file a start-up folder offers is reported, whatever its type.
std::vector<std::string> *g_seen = nullptr;
// The loader hooks are plain function pointers and cannot capture, so both recorders reach the
// test's vector through g_seen, which must be set while they are installed.
void record_report(const char *line) { g_seen->push_back(line); }
qlong record_run(const char *name, int16_t, uint32_t) {
    g_seen->push_back(name);
    return 1;
}

// Start-up folders are found where the path layer finds a named folder of
// the installation, the search path included.
TEST_F(SearchListAndCache, StartupFoldersAreFoundOnTheSearchPath) {
    fs::create_directories(tree.full("lib/one/qor_probe_init"));
    tree.put("lib/one/qor_probe_init/first.txt", "x");
    path_build(path_searchlist(), lib, 1);
    std::vector<std::string> seen;
    g_seen = &seen;
    // A copy by value, since the next lines overwrite the shared hooks in place.
    const qor::StartupLoaders saved = qor::startup_loaders();
    qor::startup_loaders().run_file = record_run;
    qor::startup_loaders().report = record_report;
    startup_load("qor_probe_init");
    // A name found nowhere must add no line of its own, as the loop below fails for any line
    // without first.txt.
    startup_load("qor_probe_nowhere");
    // Restored before g_seen is cleared and before the first ASSERT, whose early return would
    // otherwise leave the recorders installed with a pointer to a dead vector.
    qor::startup_loaders() = saved;
    g_seen = nullptr;
    ASSERT_FALSE(seen.empty());
    // It does not matter whether the file arrived through run_file or report, as long as each
    // recorded line names it.
    for (const std::string &line : seen)
        EXPECT_NE(line.find("first.txt"), std::string::npos) << line;
}

} // namespace
