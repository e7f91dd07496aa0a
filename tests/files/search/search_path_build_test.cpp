// Building search-path lists from a folder tree: the order of a build,
// the folders scans never enter, refusals, removals and the list queries.
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

int16_t id_of(const std::string &native) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(native.c_str(), &path, nullptr), 0) << native;
    return path;
}

// A list of its own for each test, freed with it.
class SearchPathBuild : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *sub : {"b", "B2/c", "a/x", "a/y/z", ".git/objects", "node_modules/m",
                                "a/node_modules", "a/.hidden", "unibrowser"})
            fs::create_directories(tree.full(sub));
        tree.put("a/file.txt", "text");
        root = id_of(tree.dir);
    }
    void TearDown() override { qor::pathlist_clear(&list); }

    std::string name_of(int16_t path) const {
        char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
        if (path_topathname(path, "", full) != 0 ||
            path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != 0)
            return "?";
        const std::string n = native;
        return n == tree.dir ? "." : fs::path(n).lexically_relative(tree.dir).string();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const t_pathlink *n = list; n; n = n->next)
            out.push_back(name_of(n->id));
        return out;
    }

    qor::test::TempFolder tree{"qor_searchbuild"};
    t_pathlink *list = nullptr;
    int16_t root = 0;
};

// A folder comes before its subfolders, each subfolder before the
// subfolders of its later siblings, in case-insensitive name order;
// hidden folders and "node_modules" are never entered, at any depth.
TEST_F(SearchPathBuild, AFolderComesBeforeItsSubfoldersAndHiddenOnesAreLeftOut) {
    path_build(&list, root, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{".", "a", "a/x", "a/y", "a/y/z", "b", "B2", "B2/c",
                                                 "unibrowser"}));
    EXPECT_EQ(list->root, root);
    EXPECT_EQ(list->parent, 0);
    EXPECT_EQ(list->recursive, 1);
    for (const t_pathlink *n = list->next; n; n = n->next) {
        EXPECT_EQ(n->root, root);
        EXPECT_EQ(n->recursive, 1);
    }
    const t_pathlink *z = qor::pathlink_find(list, id_of(tree.full("a/y/z")));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->parent, id_of(tree.full("a/y")));
}

TEST_F(SearchPathBuild, BuildingAgainLeavesOneNodeAndStillWalksNewSubfolders) {
    path_build(&list, root, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"."});
    EXPECT_EQ(list->recursive, 0);
    path_build(&list, root, 0);
    EXPECT_EQ(path_listcount(list), 1);

    path_build(&list, root, 1);
    EXPECT_EQ(path_listcount(list), 9);
    EXPECT_EQ(list->recursive, 1) << "the root node now stands for its subfolders";
    // A build descends only into folders it appends: a new subfolder of
    // the folder joins, one below a listed subfolder waits for the re-scan
    // that its folder's change brings.
    fs::create_directories(tree.full("new"));
    fs::create_directories(tree.full("a/later"));
    path_build(&list, root, 1);
    EXPECT_EQ(path_listcount(list), 10);
    EXPECT_EQ(names().back(), "new");
}

// Builds of an unchanged tree reuse what the last walk read; every change
// still shows at the next build: a folder added deep down, one replaced
// by another of its name, the skip list applied to a kept listing.
TEST_F(SearchPathBuild, RebuildsOfAnUnchangedTreeStillSeeEveryChange) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (const char *sub : {"", "a", "a/y", "a/y/z", "b", "B2"}) {
        qor::FolderStamp stamp;
        ASSERT_TRUE(qor::path_folderstamp(id_of(tree.full(sub)), stamp));
        while (!qor::path_stamp_settled(stamp, qor::path_listing_began()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<std::string> all{".", "a", "a/x", "a/y", "a/y/z", "b", "B2", "B2/c", "unibrowser"};
    path_build(&list, root, 1);
    EXPECT_EQ(names(), all);
    qor::pathlist_clear(&list);
    path_build(&list, root, 1);
    EXPECT_EQ(names(), all) << "the same walk from what the first one read";

    qor::pathlist_clear(&list);
    path_addtoskiplist(gensym("unibrowser"));
    qor::path_skiplist_enable(true);
    path_build(&list, root, 1);
    qor::path_skiplist_free();
    EXPECT_EQ(path_listcount(list), 8);

    qor::pathlist_clear(&list);
    fs::create_directories(tree.full("a/y/z/deeper"));
    fs::rename(tree.full("b"), tree.full(".b_old"));
    fs::create_directories(tree.full("b/fresh"));
    path_build(&list, root, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{".", "a", "a/x", "a/y", "a/y/z", "a/y/z/deeper", "b", "b/fresh",
                                                 "B2", "B2/c", "unibrowser"}));
}

// Stamps tell a changed folder from an unchanged one, and are trusted
// only once their times lie behind the clock's tick (two seconds for
// times in whole seconds).
TEST_F(SearchPathBuild, FolderStampsChangeWithTheFolderAndSettle) {
    qor::FolderStamp before, after;
    ASSERT_TRUE(qor::path_folderstamp(root, before));
    ASSERT_TRUE(qor::path_folderstamp(root, after));
    EXPECT_TRUE(qor::path_stamp_same(before, after));
    tree.put("new.txt", "x");
    ASSERT_TRUE(qor::path_folderstamp(root, after));
    EXPECT_FALSE(qor::path_stamp_same(before, after));
    EXPECT_FALSE(qor::path_folderstamp(-30000, after));

    const timespec now = qor::path_listing_began();
    struct Case {
        timespec time;
        bool settled;
    } cases[] = {{now, false},
                 {{now.tv_sec - 1, now.tv_nsec ? now.tv_nsec : 1}, true},
                 {{now.tv_sec - 1, 0}, false},
                 {{now.tv_sec - 3, 0}, true}};
    for (const Case &c : cases) {
        qor::FolderStamp s = before;
        s.modified = s.changed = c.time;
        EXPECT_EQ(qor::path_stamp_settled(s, now), c.settled) << c.time.tv_sec << "." << c.time.tv_nsec;
    }
}

TEST_F(SearchPathBuild, RefusalsLeaveTheListAsItWas) {
    qor::test::PostCapture posts;
    path_build(&list, 0, 1);
    path_build(&list, -30000, 1);
    path_build(nullptr, root, 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(posts.contains("root directory"));

    path_build(&list, id_of("/"), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(posts.count("cannot build search path from root directory"), 1u);
    // Without its subfolders a volume's root is one folder like another.
    path_build(&list, id_of("/"), 0);
    EXPECT_EQ(path_listcount(list), 1);
}

// A symbolic link back to an ancestor must not make a walk endless, even
// for a walk function that always descends (as the re-scan's does).
int g_calls = 0;
qlong always_descend(t_pathlink **, int16_t, int16_t, int16_t) { return ++g_calls < 1000; }

TEST_F(SearchPathBuild, ALinkToAnAncestorEndsTheWalk) {
    fs::create_directory_symlink(tree.dir, tree.full("a/y/z/up"));
    path_build(&list, root, 1);
    EXPECT_EQ(path_listcount(list), 9);
    g_calls = 0;
    qor::path_eachdo(root, always_descend, &list, root);
    EXPECT_EQ(g_calls, 9) << "each subfolder once, the link among them";
}

TEST_F(SearchPathBuild, TheSkipListWorksOnlyWhileEnabled) {
    path_addtoskiplist(gensym("unibrowser"));
    EXPECT_EQ(path_checkskiplist(gensym("unibrowser")), 0);
    qor::path_skiplist_enable(true);
    EXPECT_EQ(path_checkskiplist(gensym("unibrowser")), 1);
    EXPECT_EQ(path_checkskiplist(gensym("b")), 0);
    path_build(&list, root, 1);
    qor::path_skiplist_free();
    EXPECT_EQ(path_listcount(list), 8);
    EXPECT_EQ(qor::pathlink_find(list, id_of(tree.full("unibrowser"))), nullptr);
    EXPECT_EQ(path_checkskiplist(gensym("unibrowser")), 0);
}

TEST_F(SearchPathBuild, NamesScansNeverEnter) {
    const struct {
        const char *name;
        qlong filtered;
    } cases[] = {{".git", 1}, {".", 1}, {"node_modules", 1}, {"Node_modules", 0},
                 {"node_modules2", 0}, {"a.b", 0}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(path_folder_filtered_by_name(c.name), c.filtered) << c.name;
    EXPECT_EQ(path_folder_filtered_by_name(nullptr), 0);
    EXPECT_EQ(path_folder_filtered(id_of(tree.full(".git"))), 1);
    EXPECT_EQ(path_folder_filtered(id_of(tree.full("a"))), 0);
    EXPECT_EQ(path_folder_filtered(-30000), 0);
}

TEST_F(SearchPathBuild, RemovingAFolderTakesWhatItsBuildFound) {
    path_build(&list, root, 1);
    const int16_t single = id_of(tree.full("a/x"));
    path_removefromlist(&list, single); // a/x was found by a build: not a root
    EXPECT_EQ(path_listcount(list), 9);
    path_removefromlist(&list, root);
    EXPECT_EQ(list, nullptr);

    // A folder added by itself inside a built tree keeps its own node.
    path_build(&list, single, 0);
    path_build(&list, root, 1);
    path_removefromlist(&list, root);
    EXPECT_EQ(names(), std::vector<std::string>{"a/x"});
}

TEST_F(SearchPathBuild, RemovingWithAndWithoutChildren) {
    path_build(&list, root, 1);
    path_remove(&list, id_of(tree.full("a")), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{".", "a/x", "a/y", "a/y/z", "b", "B2", "B2/c",
                                                 "unibrowser"}));
    path_remove(&list, id_of(tree.full("B2")), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{".", "a/x", "a/y", "a/y/z", "b", "unibrowser"}));
    // The first node goes with everything hanging below it; a/x and a/y
    // hang below a, which left before, and stay.
    path_remove(&list, root, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a/x", "a/y", "a/y/z"}));
}

TEST_F(SearchPathBuild, WalkingAndQueryingTheList) {
    path_build(&list, root, 1);
    std::vector<int16_t> walked;
    for (int16_t at = 0; path_getnext(list, &at) == 0;)
        walked.push_back(at);
    ASSERT_EQ(walked.size(), 9u);
    EXPECT_EQ(walked.front(), root);
    int16_t stranger = id_of(tree.full(".git"));
    EXPECT_EQ(path_getnext(list, &stranger), -1);
    int16_t none = 0;
    EXPECT_EQ(path_getnext(nullptr, &none), -1);
    EXPECT_EQ(path_getnext(list, nullptr), -1);

    char **text = path_tobuffer(list);
    ASSERT_NE(text, nullptr);
    const std::string buffer(*text);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '\n'), 9);
    EXPECT_EQ(buffer.back(), '\n');
    EXPECT_NE(buffer.find("/a/y/z\n"), std::string::npos);
    sysmem_freehandle(text);
    text = path_tobuffer(nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(*text), "");
    sysmem_freehandle(text);

    qor::test::PostCapture posts;
    path_printlist(list);
    EXPECT_EQ(posts.lines().size(), 9u);
    EXPECT_TRUE(posts.contains("/B2/c"));
}

TEST_F(SearchPathBuild, WhetherAFolderLiesInsideAnother) {
    const int16_t z = id_of(tree.full("a/y/z")), a = id_of(tree.full("a")), b = id_of(tree.full("b"));
    const struct {
        int16_t path, ancestor;
        qlong inside;
    } cases[] = {{z, a, 1}, {z, root, 1}, {a, a, 1}, {a, z, 0}, {b, a, 0},
                 {z, id_of("/"), 1}, {0, a, 0}, {a, 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(path_inpath(c.path, c.ancestor), c.inside) << c.path << " in " << c.ancestor;
}

} // namespace
