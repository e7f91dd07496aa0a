// Locating files on a fresh folder tree: the search order of
// locatefile_extended (full names, collectives and their provisional
// answers, the current project, the patcher's folder, the default path,
// the cache, the slow search), suffix variants, links, and the services
// built on the search.
#include "core/objects/patcher_hooks.h"
#include "files/files_entries.h"
#include "files/paths/path_internal.h"
#include "files/paths/paths_hooks.h"
#include "files/search/locate_hooks.h"
#include "files/search/path_cache.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
// SetUp registers its two suffixes under the symbol "Qvar", which must spell the same four
// characters as this code.
constexpr uint32_t kVariant = FOURCC('Q', 'v', 'a', 'r');

// Turns a native path name into a path id. A failure is reported with the name, but the test goes
// on with the id as it stands.
int16_t id_of(const std::string &native) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(native.c_str(), &path, nullptr), 0) << native;
    return path;
}

struct Found {
    // Starting at 1 makes a Found that no search has filled count as a failure in ok().
    qerr result = 1;
    std::string name;
    int16_t path = 0;
    uint32_t type = 0;
    bool ok() const { return result == 0; }
};

// Collectives and projects answering from a table the test fills.
struct Answer {
    std::string name;
    int16_t path;
    bool provisional;
};
// The hooks are plain functions without access to the fixture, so their answers live in globals.
// SetUp clears the table, the call count and the patcher's folder, while a test that needs
// g_project_folder sets it itself.
std::vector<Answer> g_collective;
int16_t g_project_folder = 0;
int g_project_calls = 0;
int16_t g_patcher_folder = 0;

// Scans the table in order and takes the first entry with the exact name, ignoring the wanted
// types. {"shared.txt", other, true} gives result 0, the id of other and provisional 1. A miss
// returns -1 and leaves the outputs alone.
qerr collective_search(char *name, int16_t *path, uint32_t *type, const uint32_t *, int16_t,
                       qlong *provisional) {
    for (const Answer &a : g_collective)
        if (a.name == name) {
            *path = a.path;
            *type = kText;
            *provisional = a.provisional;
            return 0;
        }
    return -1;
}

// Any pointer that is not null stands for a current project, so the address of the global will do
// whatever id it holds.
void *a_project(void *) { return &g_project_folder; }
qerr project_search(void *, char *name, int16_t *path, uint32_t *type, const uint32_t *, int16_t,
                    qlong) {
    // Counted before the name is compared, so even a search that misses shows that the project was
    // asked.
    ++g_project_calls;
    if (std::strcmp(name, "inproject.txt") != 0)
        return -1;
    *path = g_project_folder;
    *type = kText;
    return 0;
}

// Each test gets its own folder tree, but the default path, the cache, the slow search switch and
// the file formats are global. SetUp and TearDown therefore have to put them in order around each
// test.
class Locate : public ::testing::Test {
protected:
    void SetUp() override {
        fileformat_init();
        // The order of these two calls matters: .qva is registered before .qvb, and the suffix
        // test expects variants to be tried in that order.
        fileformat_add(gensym(".qva"), gensym("Qvar"), 0, nullptr, gensym(""));
        fileformat_add(gensym(".qvb"), gensym("Qvar"), 0, nullptr, gensym(""));
        for (const char *sub : {"default", "search", "other", "patcher"})
            fs::create_directories(tree.full(sub));
        // The cache is built only when there is none, so it can outlive a test. TearDown must take
        // this test's folder out of it again.
        if (!path_getcache())
            path_buildcache();
        g_collective.clear();
        g_project_calls = 0;
        g_patcher_folder = 0;
        previous_default = path_getdefault();
    }
    void TearDown() override {
        // "search" is the one folder that tests pass to cache(). Its id is looked up here while
        // the tree still exists, since members are destroyed after TearDown.
        pathcache_fast_removefolder(path_getcache(), folder("search"));
        locatefile_setslowsearch(0);
        // Only a negative id is restored as a default path; with 0 or above, the default is
        // cleared instead.
        if (previous_default < 0)
            path_restoredefault(previous_default);
        else
            qor::path_cleardefault();
        fileformat_shutdown(); // with the suffixes this test registered
    }

    int16_t folder(const char *sub) { return id_of(tree.full(sub)); }
    void use_default(const char *sub) {
        path_setdefault(folder(sub), 0);
        // An ASSERT in a helper leaves only the helper. The test itself runs on, with the failure
        // recorded.
        ASSERT_EQ(path_getdefault(), folder(sub));
    }
    void cache(const char *sub) {
        ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), folder(sub)), 0);
    }
    // Negative flags, the default, call locatefile_extended. Zero or more calls
    // locatefile_extended_flags, so passing 0 is not the same as leaving the argument out.
    Found locate(const std::string &name, std::vector<uint32_t> types = {}, qlong flags = -1) {
        // The search rewrites the name in place, so it works on a copy, which must fit in
        // PATH_CHARS_MAX with its ending zero. What the buffer holds afterwards becomes
        // Found::name, on failure too.
        char buffer[PATH_CHARS_MAX];
        std::strcpy(buffer, name.c_str());
        Found f;
        f.result = flags < 0 ? locatefile_extended(buffer, &f.path, &f.type, types.data(),
                                                   int16_t(types.size()))
                             : locatefile_extended_flags(buffer, &f.path, &f.type, types.data(),
                                                         int16_t(types.size()), flags);
        f.name = buffer;
        return f;
    }

    qor::test::TempFolder tree{"qor_locate"};
    int16_t previous_default = 0;
};

// The default path answers before the cache; the cache answers what the
// default path lacks; a name found nowhere leaves the buffer as given.
TEST_F(Locate, DefaultPathThenCache) {
    tree.put("default/both.txt", "d");
    tree.put("search/both.txt", "s");
    tree.put("search/cached.txt", "s");
    use_default("default");
    cache("search");
    EXPECT_EQ(locate("both.txt").path, folder("default"));
    EXPECT_EQ(locate("cached.txt").path, folder("search"));
    // The same name now comes from the cached folder, which shows that the default path's copy had
    // been hiding it.
    EXPECT_EQ(locate("both.txt", {}, LOCATEFILE_SKIP_DEFAULT).path, folder("search"));
    Found missing = locate("Nowhere.txt", {kText});
    EXPECT_NE(missing.result, 0);
    EXPECT_EQ(missing.name, "Nowhere.txt");
}

// A full path name is found as itself and answered by its last component;
// a missing one is not looked for on the search path by that component;
// names starting with "./" keep their text.
TEST_F(Locate, FullPathNames) {
    tree.put("other/full.txt", "o");
    tree.put("search/full.txt", "s");
    tree.put("search/gone.txt", "s");
    // Both names also exist in the cached folder, so a search that fell back to the last component
    // would find the wrong full.txt or wrongly find gone.txt.
    cache("search");
    Found full = locate(tree.full("other/full.txt"));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.name, "full.txt");
    EXPECT_EQ(full.path, folder("other"));
    EXPECT_EQ(full.type, kText);

    const std::string missing = tree.full("other/gone.txt");
    Found f = locate(missing);
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(f.name, missing);

    // The table holds only the last component, so a hit for the full name shows that collectives
    // are asked by that component.
    g_collective.push_back({"gone.txt", folder("other"), false});
    qor::LocateHooks &hooks = qor::locate_hooks();
    // The hooks are shared by the whole program, so the test keeps a copy and assigns it back when
    // done.
    const qor::LocateHooks kept = hooks;
    hooks.collective_filesearch = collective_search;
    EXPECT_TRUE(locate(missing).ok()); // only a collective may hold it
    hooks = kept;

    EXPECT_FALSE(locate("./gone.txt").ok());
    // The file exists, but its type is kText, so a list with only kJson refuses it.
    EXPECT_FALSE(locate(tree.full("other/full.txt"), {kJson}).ok());
}

// Suffix variants: the listed type's suffixes in their order, only for a
// name without a listed suffix.
TEST_F(Locate, SuffixVariantsInTheDefaultPath) {
    // The .qvb file is made first, so an answer of foo.qva follows the registered order and not
    // the order of creation.
    tree.put("default/foo.qvb", "b");
    tree.put("default/foo.qva", "a");
    tree.put("default/bar.qvb.qva", "x");
    use_default("default");
    Found f = locate("foo", {kVariant});
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.name, "foo.qva");
    EXPECT_EQ(f.type, kVariant);
    // "bar.qvb" already ends in a listed suffix, so bar.qvb.qva is not tried although it exists.
    EXPECT_FALSE(locate("bar.qvb", {kVariant}).ok());
    // Without a wanted type there are no suffixes to try, and kJson does not bring in those of
    // Qvar.
    EXPECT_FALSE(locate("foo", {}).ok());
    EXPECT_FALSE(locate("foo", {kJson}).ok());
}

// A provisional collective answer loses to the default path and wins when
// nothing else is found; a firm one wins at once; flag 1 skips them.
TEST_F(Locate, CollectivesAndProvisionalAnswers) {
    tree.put("default/shared.txt", "d");
    use_default("default");
    // No files back these entries in "other" or "patcher"; the search takes the collective's word
    // for them.
    g_collective = {{"shared.txt", folder("other"), true},
                    {"alone.txt", folder("other"), true},
                    {"firm.txt", folder("patcher"), false}};
    qor::LocateHooks &hooks = qor::locate_hooks();
    const qor::LocateHooks kept = hooks;
    hooks.collective_filesearch = collective_search;
    EXPECT_EQ(locate("shared.txt").path, folder("default"));
    Found alone = locate("alone.txt");
    EXPECT_TRUE(alone.ok());
    EXPECT_EQ(alone.path, folder("other"));
    EXPECT_EQ(locate("firm.txt").path, folder("patcher"));
    EXPECT_FALSE(locate("firm.txt", {}, LOCATEFILE_NO_COLLECTIVES).ok());

    // Collective-only searches end at the support list with an error.
    qor::test::PostCapture posts;
    // The two flags together rule out both the collectives and the ordinary folders, so even the
    // shared.txt in the default path is not found.
    EXPECT_FALSE(locate("shared.txt", {}, LOCATEFILE_COLLECTIVE_ONLY | LOCATEFILE_NO_COLLECTIVES).ok());
    EXPECT_TRUE(posts.contains("shared.txt: no such file in collective"));
    EXPECT_TRUE(locate("alone.txt", {}, LOCATEFILE_COLLECTIVE_ONLY).ok());
    hooks = kept;
}

// The current project alone answers locatefile_extended; flag 2 skips it.
TEST_F(Locate, TheCurrentProjectAnswersAlone) {
    tree.put("search/onpath.txt", "s");
    cache("search");
    g_project_folder = folder("other");
    qor::PathsHooks &paths = qor::paths_hooks();
    const qor::PathsHooks kept_paths = paths;
    qor::LocateHooks &hooks = qor::locate_hooks();
    const qor::LocateHooks kept = hooks;
    // Both hooks are needed: event_getproject says that there is a project, and project_locatefile
    // searches it.
    hooks.project_locatefile = project_search;
    paths.event_getproject = a_project;
    // The file is in the cache, yet the project's miss ends the search.
    EXPECT_FALSE(locate("onpath.txt").ok());
    EXPECT_EQ(locate("inproject.txt").path, folder("other"));
    EXPECT_EQ(locate("inproject.txt", {}, 0).path, folder("other"));
    // Comparing the count before and after proves that the project was not asked, which a failed
    // result alone would not show.
    const int calls = g_project_calls;
    qor::test::PostCapture posts;
    EXPECT_FALSE(locate("inproject.txt", {}, LOCATEFILE_COLLECTIVE_ONLY).ok());
    EXPECT_EQ(g_project_calls, calls);
    EXPECT_TRUE(posts.contains("inproject.txt: no such file in collective"));
    paths = kept_paths;
    hooks = kept;
}

// The object header comes first, so a pointer to the whole can be used as an object pointer. The
// obex slot is what object_obex_store needs to attach the holder.
struct Boxed {
    object ob;
    void *obex;
};

// Ignores which patcher it is asked about and answers with the folder that the test set.
int16_t patcher_folder_of(object *) { return g_patcher_folder; }

// During a load inside a patcher whose file lies in a folder, a file next
// to that patcher wins over one in the default path.
TEST_F(Locate, ThePatchersFolderComesBeforeTheDefaultPath) {
    // The static runs the lambda once, so the class is made and registered a single time however
    // often the test repeats. The obex offset is set before any instance is allocated.
    static qorclass *boxed = [] {
        qorclass *c = class_new(qor::test::unique_name("locate", "boxed").c_str(), nullptr,
                                nullptr, sizeof(Boxed), nullptr, 0);
        class_obexoffset_set(c, offsetof(Boxed, obex));
        class_register(gensym("nobox"), c);
        return c;
    }();
    tree.put("patcher/near.txt", "p");
    tree.put("default/near.txt", "d");
    use_default("default");
    auto *x = static_cast<object *>(object_alloc(boxed));
    auto *holder = static_cast<object *>(object_alloc(boxed));
    // Storing the holder under "#P" makes it the patcher of x, and the loading context below names
    // x. That is the way from the search to patcher_folder.
    ASSERT_EQ(object_obex_store(x, gensym("#P"), holder), 0);
    qor::LocateHooks &hooks = qor::locate_hooks();
    const qor::LocateHooks kept = hooks;
    hooks.patcher_folder = patcher_folder_of;
    // The holder stands for a top-level patcher: no patcher layer nests it.
    qor::test::HooksEmptied<qor::PatcherHooks> no_patchers(qor::patcher_hooks());
    g_patcher_folder = folder("patcher");
    eventcontext_begin(EVENTCONTEXT_LOADING, 1024, nullptr, x);
    EXPECT_EQ(locate("near.txt").path, folder("patcher"));
    // The patcher's folder wins without becoming the default path, which still reads the same
    // during the load.
    EXPECT_EQ(path_getdefault(), folder("default"));
    eventcontext_end();
    // g_patcher_folder is still set here, so it is the end of the context that brings the default
    // path back in front.
    EXPECT_EQ(locate("near.txt").path, folder("default"));
    hooks = kept;
    object_free(x);
    object_free(holder);
}

// Without the cache holding a folder, only the slow search finds its
// files along the search list.
TEST_F(Locate, TheSlowSearchWalksTheSearchList) {
    tree.put("search/slow.txt", "s");
    path_build(path_searchlist(), folder("search"), 0);
    // Takes the folder out of the cache in case it is held there, so that the first search must
    // fail and the second can succeed only by walking the list.
    pathcache_fast_removefolder(path_getcache(), folder("search"));
    EXPECT_FALSE(locate("slow.txt").ok());
    locatefile_setslowsearch(1);
    EXPECT_EQ(locate("slow.txt").path, folder("search"));
    // TearDown turns the slow search off but does not touch the search list, so the folder has to
    // be removed here.
    path_removepath(folder("search"));
}

// Links resolve to their targets' folders and names, through chains; a
// folder answers itself with an empty name; a broken link fails.
TEST_F(Locate, ResolvingLinks) {
    tree.put("other/target.txt", "t");
    fs::create_symlink(tree.full("other/target.txt"), tree.full("default/link1"));
    fs::create_symlink(tree.full("default/link1"), tree.full("default/link2"));
    fs::create_symlink(tree.full("other"), tree.full("default/tofolder"));
    // The target other/none is never created, which makes this link a broken one.
    fs::create_symlink(tree.full("other/none"), tree.full("default/broken"));
    const struct {
        const char *name;
        qerr result;
        const char *answer;
        const char *in;
    } cases[] = {
        {"link1", 0, "target.txt", "other"},
        {"link2", 0, "target.txt", "other"},
        {"tofolder", 0, "", "other"},
        {"broken", -1, "broken", ""},
        {"absent", -1, "absent", ""},
    };
    // path_resolvefile writes its answer over the name, so each case starts from a fresh copy. The
    // name and folder are compared only for cases that should succeed.
    for (const auto &c : cases) {
        char name[PATH_CHARS_MAX];
        std::strcpy(name, c.name);
        int16_t path = 0;
        EXPECT_EQ(path_resolvefile(name, folder("default"), &path), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_STREQ(name, c.answer) << c.name;
            EXPECT_EQ(path, folder(c.in)) << c.name;
        }
    }
    // Following links is a choice of path_findfile's callers.
    char name[PATH_CHARS_MAX] = "link2";
    int16_t path = 0;
    uint32_t type = 0;
    // The last argument decides whether links are followed. The refused call must leave "link2" in
    // the buffer, because the next call reuses it.
    EXPECT_NE(path_findfile(name, folder("default"), &path, &type, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(path_findfile(name, folder("default"), &path, &type, nullptr, 0, 0, 1), 0);
    EXPECT_STREQ(name, "target.txt");
    EXPECT_EQ(path, folder("other"));
}

TEST_F(Locate, OlderSearches) {
    tree.put("default/doc.txt", "text");
    // The explicit length 6 counts the two leading bytes and "rest". Without it the string would
    // end at the zero byte and hold one byte only.
    tree.put("search/bin.pat", std::string("\x02\x00rest", 6));
    tree.put("search/any.data", "x");
    use_default("default");
    path_build(path_searchlist(), folder("search"), 0);

    char name[PATH_CHARS_MAX] = "doc.txt";
    // binary starts at -1, a value neither search answers, so the 0 and 1 expected below must have
    // been written by the calls.
    int16_t path = 0, binary = -1;
    EXPECT_EQ(locatefile(name, &path, &binary), 0);
    EXPECT_EQ(path, folder("default"));
    EXPECT_EQ(binary, 0);
    std::strcpy(name, "bin.pat");
    EXPECT_EQ(locatefile(name, &path, &binary), 0);
    EXPECT_EQ(path, folder("search"));
    EXPECT_EQ(binary, 1);
    std::strcpy(name, "missing.txt");
    // These older calls report a missing file with 1, so callers should not test for -1.
    EXPECT_EQ(locatefile(name, &path, &binary), 1);

    char found[PATH_FILENAME_MAX];
    EXPECT_EQ(locateanyfile(tree.full("search/any.data").c_str(), found, &path), 0);
    EXPECT_STREQ(found, "any.data");
    // The folder in this name does not exist, so the last component is looked for on the search
    // path. locatefile_extended refuses a missing full name instead.
    EXPECT_EQ(locateanyfile("/nowhere/any.data", found, &path), 0);
    EXPECT_EQ(path, folder("search"));

    std::strcpy(name, "doc.txt");
    EXPECT_EQ(locatefiletype(name, &path, kText, 0), 0);
    EXPECT_EQ(locatefiletype(name, &path, kJson, 0), 1);
    uint32_t type = 0;
    const uint32_t text[] = {kText};
    EXPECT_EQ(locatefilelist(name, &path, &type, text, 1), 0);
    // This variant looks only in the list it is given. doc.txt lies in the default path and not in
    // "search", so the result is 1.
    EXPECT_EQ(locatefile_pathlist(*path_searchlist(), name, &path, &type, text, 1), 1);
    path_removepath(folder("search"));
}

TEST_F(Locate, ServicesBuiltOnTheSearch) {
    fs::create_directories(tree.full("with space"));
    tree.put("with space/page one.html", "<html>");
    tree.put("default/moved.txt", "d");
    use_default("default");
    // path_tourl is given a bare file name, so the folder with the space must be the default path
    // for the page to be found.
    path_setdefault(folder("with space"), 0);

    char url[PATH_CHARS_MAX];
    // The part from "#" on is not in the file's name on disk; it is set aside for the search and
    // put back at the end of the URL.
    ASSERT_EQ(path_tourl("page one.html#top", url), 0);
    std::string root = tree.full("with space/page one.html");
    std::string escaped;
    // The expected text escapes spaces only, which is enough as long as the temporary folder's
    // path holds no other character that a URL must escape.
    for (char c : root)
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    EXPECT_EQ(std::string(url), "file://" + escaped + "#top");
    ASSERT_EQ(path_tourl("page one.html?q=1", url), 0);
    EXPECT_TRUE(std::string(url).ends_with("page%20one.html?q=1"));
    EXPECT_EQ(path_tourl("absent.html#x", url), -1);

    use_default("default");
    // Zero means that there is no new folder to take over: either the file is still where it was,
    // or, as with absent.txt, it was not found at all. Otherwise the result is the id of the
    // folder that now holds it.
    EXPECT_EQ(updatepath_pathhaschanged("moved.txt", folder("default")), 0);
    EXPECT_EQ(updatepath_pathhaschanged("moved.txt", folder("other")), folder("default"));
    EXPECT_EQ(updatepath_pathhaschanged("absent.txt", folder("other")), 0);

    symbol *abs = nullptr;
    ASSERT_EQ(path_absolutepath(&abs, gensym("moved.txt"), nullptr, 0), 0);
    char full[PATH_CHARS_MAX];
    // The expected name is built with path_topathname, so both sides use the library's own
    // spelling of a path. For a folder the file name is empty.
    path_topathname(folder("default"), "moved.txt", full);
    EXPECT_STREQ(abs->name, full);
    ASSERT_EQ(path_absolutepath(&abs, gensym(tree.full("other").c_str()), nullptr, 0), 0);
    path_topathname(folder("other"), "", full);
    EXPECT_STREQ(abs->name, full);
    EXPECT_NE(path_absolutepath(&abs, gensym("absent.txt"), nullptr, 0), 0);
}

// The array comes from sysmem_newptr and passes to the caller of path_getsearchpath_forcontext,
// which is why the test frees it with sysmem_freeptr.
void project_folders(void *, qlong *count, int16_t **paths) {
    *paths = static_cast<int16_t *>(sysmem_newptr(2 * sizeof(int16_t)));
    (*paths)[0] = -7;
    (*paths)[1] = -8;
    *count = 2;
}
int16_t collective_temp(void *) { return -9; }

TEST_F(Locate, SearchPathForTheContext) {
    // The count starts at -1 so that the 0 expected without a project must have been written by
    // the call.
    qlong count = -1;
    int16_t *paths = nullptr;
    EXPECT_EQ(path_getsearchpath_forcontext(&count, &paths), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(paths, nullptr);

    qor::PathsHooks &p = qor::paths_hooks();
    const qor::PathsHooks kept_paths = p;
    qor::LocateHooks &hooks = qor::locate_hooks();
    const qor::LocateHooks kept = hooks;
    p.event_getproject = a_project;
    hooks.project_searchpath = project_folders;
    hooks.collective_temppath = collective_temp;
    eventcontext_begin(EVENTCONTEXT_UI, 0, nullptr, nullptr);
    EXPECT_EQ(path_getsearchpath_forcontext(&count, &paths), 2);
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths[1], -8);
    sysmem_freeptr(paths);
    // This is the address of a local variable and not a real object. It serves only as a pointer
    // that is not null, and collective_temp never looks at it.
    object *marker = reinterpret_cast<object *>(&count);
    // The paste context is opened inside the UI one, and the innermost decides: the single folder
    // -9 replaces the project's two.
    eventcontext_begin(EVENTCONTEXT_PASTE, 0, nullptr, marker);
    EXPECT_EQ(path_getsearchpath_forcontext(&count, &paths), 1);
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths[0], -9);
    sysmem_freeptr(paths);
    // Two contexts were begun, so two must be ended before the hooks are put back.
    eventcontext_end();
    eventcontext_end();
    p = kept_paths;
    hooks = kept;
}

} // namespace
