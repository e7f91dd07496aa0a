// The search-path cache on a fresh folder tree: which file answers a name,
// the duplicate warning, type-list order, files that vanish, filtered
// names, single files, the dump and its signatures, and the folder-changed
// callback.
#include "files/files_entries.h"
#include "files/search/path_cache_record.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/crypto.h"
#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');

int16_t id_of(const std::string &native) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(native.c_str(), &path, nullptr), 0) << native;
    return path;
}

std::string full_name(int16_t path, const char *name) {
    char full[PATH_CHARS_MAX];
    return path_topathname(path, name, full) == 0 ? full : "?";
}

struct Found {
    bool ok = false;
    std::string name;
    int16_t path = 0;
    uint32_t type = 0;
};

class PathCache : public ::testing::Test {
protected:
    void SetUp() override {
        fileformat_init();
        qor::pathcache_duplicates_clear();
        for (const char *sub : {"a", "b", "c"})
            fs::create_directories(tree.full(sub));
        cache = pathcache_fast_new(0);
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override {
        pathcache_fast_free(cache);
        qor::pathcache_duplicates_clear();
        fileformat_shutdown(); // the next test starts without a table, as the boot leaves it
    }

    int16_t folder(const char *sub) { return id_of(tree.full(sub)); }
    void add(const char *sub) { ASSERT_EQ(pathcache_fast_addfolder(cache, folder(sub)), 0) << sub; }
    Found find(const char *name, std::vector<uint32_t> types = {}) {
        char buffer[PATH_CHARS_MAX];
        std::strcpy(buffer, name);
        Found f;
        f.ok = pathcache_fast_locatefile(cache, buffer, &f.path, &f.type, types.data(),
                                         qlong(types.size())) == 0;
        f.name = buffer;
        return f;
    }
    std::vector<qor::CacheFile *> &files_of(const char *sub) {
        return *cache->tables->folders.at(folder(sub))->files;
    }

    qor::test::TempFolder tree{"qor_pathcache"};
    t_pathcache_fast *cache = nullptr;
};

// The first folder added answers a name; the first lookup warns once and,
// in the process-wide cache, lists the other folders holding it.
TEST_F(PathCache, FirstFileAddedAnswersAndTheDuplicateIsWarnedOnce) {
    cache->global = true;
    tree.put("a/x.txt", "first");
    tree.put("b/x.txt", "second");
    tree.put("c/x.txt", "third");
    add("a");
    add("b");
    add("c");
    qor::test::PostCapture posts;
    Found f = find("X.TXT");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.path, folder("a"));
    EXPECT_EQ(f.name, "x.txt");
    const auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "you have multiple files in your search path with the name x.txt");
    EXPECT_EQ(lines[1].text, "  using this file: " + full_name(folder("a"), "x.txt"));
    EXPECT_EQ(lines[2].text, "here are the other files with this name:");
    EXPECT_EQ(lines[3].text, "  " + full_name(folder("b"), "x.txt"));
    EXPECT_EQ(lines[4].text, "  " + full_name(folder("c"), "x.txt"));

    posts.clear();
    EXPECT_TRUE(find("x.txt").ok);
    EXPECT_TRUE(posts.lines().empty());
}

// Names that differ only in case share the lower-cased key: warned about,
// but the list is kept under the other spelling.
TEST_F(PathCache, NamesDifferingInCaseAreWarnedWithoutTheList) {
    cache->global = true;
    tree.put("a/Read.txt", "first");
    tree.put("b/read.txt", "second");
    add("a");
    add("b");
    qor::test::PostCapture posts;
    Found f = find("read.txt");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.name, "Read.txt");
    EXPECT_EQ(posts.lines().size(), 2u);
    EXPECT_FALSE(posts.contains("here are the other files"));
}

// A private cache (a collective's or a project's) warns without a list.
TEST_F(PathCache, APrivateCacheWarnsWithoutTheList) {
    tree.put("a/x.txt", "first");
    tree.put("b/x.txt", "second");
    add("a");
    add("b");
    qor::test::PostCapture posts;
    EXPECT_TRUE(find("x.txt").ok);
    EXPECT_EQ(posts.lines().size(), 2u);
}

// By base name the type list's order beats the folders' order; a file
// named exactly as asked is taken at once; without a list only the exact
// name is found; a listed suffix goes straight to the full name.
TEST_F(PathCache, TypeListOrderOverFolderOrder) {
    tree.put("a/foo.qorpat", "{}");
    tree.put("b/foo.txt", "text");
    add("a");
    add("b");
    const struct {
        const char *name;
        std::vector<uint32_t> types;
        bool ok;
        const char *answer;
        const char *in;
        uint32_t type;
    } cases[] = {
        {"foo", {kText, kJson}, true, "foo.txt", "b", kText},
        {"foo", {kJson, kText}, true, "foo.qorpat", "a", kJson},
        {"foo", {kJson}, true, "foo.qorpat", "a", kJson},
        {"foo", {}, false, "foo", "", 0},
        {"foo.txt", {kJson, kText}, true, "foo.txt", "b", kText},
        {"FOO.QORPAT", {kText, kJson}, true, "foo.qorpat", "a", kJson},
        {"foo", {FOURCC('q', 'o', 'r', 'b')}, false, "foo", "", 0},
    };
    for (const auto &c : cases) {
        Found f = find(c.name, c.types);
        EXPECT_EQ(f.ok, c.ok) << c.name;
        EXPECT_EQ(f.name, c.answer) << c.name;
        if (c.ok && f.ok) {
            EXPECT_EQ(f.path, folder(c.in)) << c.name;
            EXPECT_EQ(f.type, c.type) << c.name;
        }
    }
    tree.put("c/foo", "exact");
    add("c");
    Found exact = find("foo", {kJson, kText});
    ASSERT_TRUE(exact.ok);
    EXPECT_EQ(exact.path, folder("c"));
    EXPECT_EQ(exact.name, "foo");
    EXPECT_EQ(find("foo").path, folder("c"));
}

// A vanished answer is dropped at its lookup: the direct lookup then fails
// (or the next file of that name answers); the base-name lookup takes
// another candidate and drops the file from its folder.
TEST_F(PathCache, VanishedFilesAreDroppedAtLookup) {
    tree.put("a/only.txt", "x");
    tree.put("a/foo.txt", "text");
    tree.put("b/foo.qorpat", "{}");
    tree.put("a/twice.txt", "1");
    tree.put("b/twice.txt", "2");
    add("a");
    add("b");
    ASSERT_TRUE(find("only.txt").ok);
    fs::remove(tree.full("a/only.txt"));
    EXPECT_FALSE(find("only.txt").ok);
    EXPECT_FALSE(find("only.txt").ok);

    ASSERT_EQ(find("foo", {kText, kJson}).path, folder("a"));
    const size_t before = files_of("a").size();
    fs::remove(tree.full("a/foo.txt"));
    Found fallback = find("foo", {kText, kJson});
    ASSERT_TRUE(fallback.ok);
    EXPECT_EQ(fallback.name, "foo.qorpat");
    EXPECT_EQ(files_of("a").size(), before - 1);

    ASSERT_EQ(find("twice.txt").path, folder("a"));
    fs::remove(tree.full("a/twice.txt"));
    EXPECT_EQ(find("twice.txt").path, folder("b"));
}

// A file is typed at its first lookup: a plain file from its suffix with
// no probe of the disk beyond the lookup's own stat, a folder and a
// package (a folder with a bundle suffix) by the folder test.
TEST_F(PathCache, FirstLookupTypesFilesFoldersAndPackages) {
    tree.put("a/plain.txt", "x");
    fs::create_directories(tree.full("a/sub"));
    fs::create_directories(tree.full("a/thing.wqo"));
    add("a");
    static int stats = 0;
    qor::FileCalls counting = qor::file_calls();
    counting.stat = [](const char *name, struct stat *st) {
        ++stats;
        return qor::system_file_calls().stat(name, st);
    };
    const struct {
        const char *name;
        uint32_t type;
    } cases[] = {
        {"plain.txt", kText},
        {"sub", FILETYPE_FOLDER},
        {"thing.wqo", FOURCC('i', 'L', 'a', 'X')},
    };
    for (const auto &c : cases) {
        stats = 0;
        Found f;
        {
            qor::ScopedFileCalls scope(counting);
            f = find(c.name);
        }
        ASSERT_TRUE(f.ok) << c.name;
        EXPECT_EQ(f.type, c.type) << c.name;
        if (c.type == kText)
            EXPECT_EQ(stats, 1) << c.name;
    }
}

// Names starting with '.' and "node_modules" are never cached, as files
// or as folders.
TEST_F(PathCache, FilteredNamesAreNeverCached) {
    fs::create_directories(tree.full(".hidden"));
    fs::create_directories(tree.full("node_modules"));
    tree.put(".hidden/in.txt", "x");
    tree.put("a/.dot.txt", "x");
    tree.put("a/node_modules", "x");
    tree.put("a/seen.txt", "x");
    EXPECT_EQ(pathcache_fast_addfolder(cache, folder(".hidden")), -1);
    EXPECT_EQ(pathcache_fast_addfolder(cache, folder("node_modules")), -1);
    add("a");
    EXPECT_FALSE(find("in.txt").ok);
    EXPECT_FALSE(find(".dot.txt").ok);
    EXPECT_FALSE(find("node_modules").ok);
    EXPECT_TRUE(find("seen.txt").ok);
    EXPECT_EQ(files_of("a").size(), 1u);
    EXPECT_EQ(pathcache_fast_containsfolder(cache, folder(".hidden")), 0);
}

TEST_F(PathCache, FoldersAreListedReadAgainAndRemoved) {
    tree.put("a/one.txt", "1");
    tree.put("b/two.txt", "2");
    add("a");
    add("b");
    linklist *paths = pathcache_fast_getpaths(cache);
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(linklist_getsize(paths), 2);
    EXPECT_EQ(int16_t(intptr_t(linklist_getindex(paths, 0))), folder("a"));
    EXPECT_EQ(int16_t(intptr_t(linklist_getindex(paths, 1))), folder("b"));
    object_free(paths);

    tree.put("a/three.txt", "3");
    EXPECT_FALSE(find("three.txt").ok);
    add("a"); // read again
    EXPECT_TRUE(find("three.txt").ok);
    EXPECT_TRUE(find("one.txt").ok);
    EXPECT_EQ(files_of("a").size(), 2u);

    pathcache_fast_removefolder(cache, folder("a"));
    EXPECT_EQ(pathcache_fast_containsfolder(cache, folder("a")), 0);
    EXPECT_FALSE(find("one.txt").ok);
    EXPECT_TRUE(find("two.txt").ok);
    EXPECT_EQ(cache->tables->names.size(), 1u);
    EXPECT_EQ(cache->tables->bases.size(), 1u);

    EXPECT_EQ(pathcache_fast_addfolder(nullptr, folder("a")), -1);
}

TEST_F(PathCache, UnreadableFoldersStayUncached) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    tree.put("c/x.txt", "x");
    fs::permissions(tree.full("c"), fs::perms::none);
    EXPECT_EQ(pathcache_fast_addfolder(cache, folder("c")), -1);
    fs::permissions(tree.full("c"), fs::perms::owner_all);
    EXPECT_EQ(pathcache_fast_containsfolder(cache, folder("c")), 0);
}

// Single files live until removed by name; a name answered from another
// folder only loses its duplicate mark.
TEST_F(PathCache, SingleFilesAndTheirRemoval) {
    tree.put("c/single.txt", "x");
    tree.put("a/dup.txt", "1");
    tree.put("b/dup.txt", "2");
    EXPECT_EQ(pathcache_fast_addfile(cache, "single.txt", folder("c"), 0), 0);
    EXPECT_EQ(pathcache_fast_addfile(cache, "missing.txt", folder("c"), 0), -1);
    EXPECT_EQ(pathcache_fast_addfile(cache, ".hidden", folder("c"), 0), -1);
    Found f = find("SINGLE.txt");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.path, folder("c"));
    EXPECT_EQ(pathcache_fast_removefileinfolder(cache, "single.txt", folder("c")), 0);
    EXPECT_FALSE(find("single.txt").ok);
    EXPECT_EQ(pathcache_fast_removefileinfolder(cache, "single.txt", folder("c")), -1);

    add("a");
    add("b");
    qor::CacheFile *answer = cache->tables->names.at(gensym("dup.txt"));
    EXPECT_TRUE(answer->flags & qor::CACHEFILE_DUPLICATE);
    EXPECT_EQ(pathcache_fast_removefileinfolder(cache, "dup.txt", folder("c")), 0);
    EXPECT_FALSE(answer->flags & qor::CACHEFILE_DUPLICATE);
    qor::test::PostCapture posts;
    EXPECT_EQ(find("dup.txt").path, folder("a"));
    EXPECT_TRUE(posts.lines().empty());
}

// A link answers with its target's folder and name.
TEST_F(PathCache, ALinkAnswersWithItsTarget) {
    tree.put("b/target.txt", "x");
    fs::create_symlink(tree.full("b/target.txt"), tree.full("a/link.txt"));
    add("a");
    Found f = find("link.txt");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.path, folder("b"));
    EXPECT_EQ(f.name, "target.txt");
}

std::string expected_signature(const std::vector<qor::CacheFile *> &files) {
    std::string bytes;
    for (const qor::CacheFile *f : files) {
        bytes += std::string(f->name->name) + std::to_string(f->moddate) + std::to_string(f->size);
        bytes.push_back('\0');
    }
    char *digest = nullptr;
    EXPECT_EQ(md5_hash(bytes.data(), qlong(bytes.size()), &digest), 0);
    std::string out = digest ? digest : "";
    sysmem_freeptr(digest);
    return out;
}

TEST_F(PathCache, DumpListsFoldersWithSignaturesAndRules) {
    tree.put("a/alpha.txt", "12345");
    tree.put("a/beta.qorpat", "{}");
    add("a");
    t_folder_entry *entry = cache->tables->folders.at(folder("a"));
    char signature[33];
    qor::folder_entry_getsignature(entry, signature);
    EXPECT_EQ(signature, expected_signature(files_of("a")));

    qor::test::PostCapture posts;
    pathcache_fast_dump(cache);
    const auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "pathcache_fast_dump: 1 folders, 2 files, and 2 basenames\n");
    EXPECT_EQ(lines[1].text.rfind(std::string("folder: ") + signature + "    ", 0), 0u);
    EXPECT_TRUE(lines[1].text.ends_with("    " + full_name(folder("a"), "") + "\n"));
    EXPECT_EQ(lines[2].text.substr(0, 24), "         5    'TEXT'    ");
    EXPECT_TRUE(lines[2].text.ends_with("    alpha.txt\n"));
    EXPECT_TRUE(lines[3].text.ends_with("    beta.qorpat\n"));
    EXPECT_EQ(lines[4].text, std::string(76, '-'));

    // Any change to a file changes the signature.
    tree.put("a/alpha.txt", "123456");
    add("a");
    char changed[33];
    qor::folder_entry_getsignature(cache->tables->folders.at(folder("a")), changed);
    EXPECT_STRNE(changed, signature);
}

// The watcher's "filechanged" reaches the callback on the main-thread
// queue, once per folder however often it was reported.
TEST_F(PathCache, FileChangedReachesTheCallbackFromTheQueue) {
    add("a");
    add("b");
    static std::vector<int16_t> changed;
    changed.clear();
    int token = 0;
    pathcache_fast_setfolderchangedcallback(
        cache,
        [](void *data, int16_t path) {
            EXPECT_EQ(*static_cast<int *>(data), 7);
            changed.push_back(path);
        },
        &token);
    token = 7;
    object *a = &cache->tables->folders.at(folder("a"))->ob;
    object *b = &cache->tables->folders.at(folder("b"))->ob;
    object_method(a, gensym("filechanged"), "", qlong(folder("a")));
    object_method(a, gensym("filechanged"), "", qlong(folder("a")));
    object_method(b, gensym("filechanged"), "", qlong(folder("b")));
    EXPECT_TRUE(changed.empty());
    qlong throttle = 0;
    sched_setqueuethrottle(1000000, &throttle);
    for (int i = 0; i < 5; ++i)
        sched_dequeue();
    sched_setqueuethrottle(throttle, nullptr);
    EXPECT_EQ(changed, (std::vector<int16_t>{folder("a"), folder("b")}));
}

} // namespace

namespace {

// The process-wide cache with the search list: a file added to a search
// folder is found once that folder's watcher has reported the change.
TEST(PathCacheWithSearchList, AFileAddedIsFoundAfterTheWatcherReports) {
    fileformat_init();
    if (!path_getcache())
        path_buildcache();
    t_pathcache_fast *cache = path_getcache();
    ASSERT_NE(cache, nullptr);
    qor::test::TempFolder tree{"qor_pathcache_watch"};
    tree.put("old.txt", "x");
    const int16_t folder = id_of(tree.dir);
    path_build(path_searchlist(), folder, 0);
    ASSERT_EQ(pathcache_fast_containsfolder(cache, folder), 1);

    tree.put("new.txt", "y");
    char name[PATH_CHARS_MAX] = "new.txt";
    int16_t path = 0;
    uint32_t type = 0;
    EXPECT_NE(pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0), 0);

    object_method(&cache->tables->folders.at(folder)->ob, gensym("filechanged"), "",
                  qlong(folder));
    qlong throttle = 0;
    sched_setqueuethrottle(1000000, &throttle);
    for (int i = 0; i < 5; ++i)
        sched_dequeue();
    sched_setqueuethrottle(throttle, nullptr);
    EXPECT_EQ(pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, folder);
    path_removepath(folder);
    EXPECT_EQ(pathcache_fast_containsfolder(cache, folder), 0);
    fileformat_shutdown();
}

} // namespace
