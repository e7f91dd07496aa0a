// The folder services the file layer asks of the windows layer: where
// Application Support and the shared folder are, and copying and
// deleting a folder tree without following its links.
#include "windows/dialogs/folder_utils.h"

#include "platform/files/scoped_file_calls.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FolderUtils, ApplicationSupportFollowsTheConfigurationFolder) {
    qor::test::TempFolder temp{"qor_appsupport"};
    const char *old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (temp.dir + "/config").c_str(), 1);
    int16_t id = 0;
    EXPECT_EQ(cocoa_utils_appsupportfolderpath(&id), 0);
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(id, "", full), 0);
    EXPECT_EQ(std::string(full), "Qor HD:" + temp.dir + "/config"); // made when missing
    EXPECT_NE(cocoa_utils_appsupportfolderpath(nullptr), 0);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(FolderUtils, TheSharedFolderIsAnXdgDataFolder) {
    qor::test::TempFolder temp{"qor_shared"};
    auto shared = [] {
        int16_t id = 5;
        cocoa_utils_usersharedfolderpath(&id);
        char full[PATH_CHARS_MAX] = "";
        return id && path_topathname(id, "", full) == 0 ? std::string(full) : std::string();
    };
    const std::string disk = "Qor HD:";
    ScopedEnv home("HOME", temp.dir + "/home");
    ScopedEnv data_home("XDG_DATA_HOME", temp.dir + "/home/.local/share");
    ScopedEnv data_dirs("XDG_DATA_DIRS", temp.dir + "/usr/share:relative/ignored");

    // A fresh machine: the user's data folder is made and is the one.
    EXPECT_EQ(shared(), disk + temp.dir + "/home/.local/share");
    EXPECT_TRUE(fs::is_directory(temp.dir + "/home/.local/share"));

    // A system data folder holding the product's own folder comes first.
    fs::create_directories(temp.dir + "/usr/share/qor");
    EXPECT_EQ(shared(), disk + temp.dir + "/usr/share");
    fs::remove_all(temp.dir + "/usr/share/qor");

    // Without XDG_DATA_HOME, ~/.local/share.
    {
        ScopedEnv unset("XDG_DATA_HOME", "not/a/full/name");
        EXPECT_EQ(shared(), disk + temp.dir + "/home/.local/share");
    }

    // A user folder that cannot be made: the first system folder there is.
    temp.put("file", "x");
    ScopedEnv blocked("XDG_DATA_HOME", temp.dir + "/file/share");
    EXPECT_EQ(shared(), disk + temp.dir + "/usr/share");
    // Truly none: no id.
    fs::remove_all(temp.dir + "/usr");
    EXPECT_EQ(shared(), "");
    cocoa_utils_usersharedfolderpath(nullptr);
}

TEST(FolderUtils, DeletingATreeLeavesWhatItsLinksPointTo) {
    qor::test::TempFolder temp{"qor_deltree"};
    fs::create_directories(temp.dir + "/tree/inner");
    fs::create_directories(temp.dir + "/outside");
    temp.put("tree/inner/a", "x");
    temp.put("outside/kept", "x");
    fs::create_directory_symlink(temp.dir + "/outside", temp.dir + "/tree/link");
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    EXPECT_EQ(cocoa_utils_path_deletefolder(folder, "tree"), 0);
    EXPECT_FALSE(fs::exists(temp.dir + "/tree"));
    EXPECT_TRUE(fs::exists(temp.dir + "/outside/kept"));
    for (const char *bad : {"tree", "..", "outside/kept", ""})
        EXPECT_NE(cocoa_utils_path_deletefolder(folder, bad), 0) << bad;
    EXPECT_TRUE(fs::exists(temp.dir + "/outside/kept"));
}

// Deletions are counted and made to fail, so that a refusal that did not
// hold could never remove the home folder, let alone the root.
struct CountedDeletes {
    static inline int calls = 0;
    static int refuse(const char *) {
        ++calls;
        errno = EACCES;
        return -1;
    }
    static qor::FileCalls table() {
        qor::FileCalls t = qor::file_calls();
        t.unlink = refuse;
        t.rmdir = refuse;
        return t;
    }
};

TEST(FolderUtils, TheHomeTheRootAndTheSearchPathsRootsAreNeverDeleted) {
    qor::test::TempFolder temp{"qor_protected"};
    fs::create_directories(temp.dir + "/home/me");
    fs::create_directories(temp.dir + "/library/inner");
    fs::create_directories(temp.dir + "/scratch");
    ScopedEnv home("HOME", temp.dir + "/home/me");
    int16_t top = 0, homes = 0, library = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &top, nullptr), 0);
    ASSERT_EQ(path_frompathname((temp.dir + "/home").c_str(), &homes, nullptr), 0);
    ASSERT_EQ(path_frompathname((temp.dir + "/library").c_str(), &library, nullptr), 0);
    path_build(path_searchlist(), library, 1);

    qor::ScopedFileCalls counted(CountedDeletes::table());
    struct Case {
        int16_t folder;
        const char *name;
        bool refused;
    };
    const Case cases[] = {
        {homes, "me", true},       // the home folder, one item of its parent
        {0, "/", true},            // the root, as the full name folder 0 takes
        {top, "library", true},    // a root of the search path
        {library, "inner", false}, // a folder the search path found below a root
        {top, "scratch", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountedDeletes::calls = 0;
        EXPECT_NE(cocoa_utils_path_deletefolder(c.folder, c.name), 0); // every removal fails here
        EXPECT_EQ(CountedDeletes::calls == 0, c.refused);
    }
    path_removefromlist(path_searchlist(), library);
}

TEST(FolderUtils, CopyingATreeMakesTheFolderAnewUnderItsName) {
    qor::test::TempFolder temp{"qor_copytree"};
    fs::create_directories(temp.dir + "/src/inner");
    fs::create_directories(temp.dir + "/dst");
    temp.put("src/inner/a", "alpha");
    int16_t src = 0, dst = 0, made = 0;
    ASSERT_EQ(path_frompathname((temp.dir + "/src").c_str(), &src, nullptr), 0);
    ASSERT_EQ(path_frompathname((temp.dir + "/dst").c_str(), &dst, nullptr), 0);
    ASSERT_EQ(cocoa_utils_path_copyfolder(src, dst, "copy", &made, nullptr), 0);
    EXPECT_LT(made, 0);
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(made, "", full), 0);
    EXPECT_EQ(std::string(full), "Qor HD:" + temp.dir + "/dst/copy");
    EXPECT_TRUE(fs::exists(temp.dir + "/dst/copy/inner/a"));
    // Copying again replaces the earlier copy with the source's tree.
    temp.put("dst/copy/stale", "x");
    ASSERT_EQ(cocoa_utils_path_copyfolder(src, dst, "copy", &made, nullptr), 0);
    EXPECT_FALSE(fs::exists(temp.dir + "/dst/copy/stale"));
    EXPECT_TRUE(fs::exists(temp.dir + "/dst/copy/inner/a"));
    for (const char *bad : {"..", "a/b", ""})
        EXPECT_NE(cocoa_utils_path_copyfolder(src, dst, bad, &made, nullptr), 0) << bad;
}

} // namespace
