// Renaming, copying, moving and deleting files and folders by folder id:
// links are never followed, targets never replaced, and a failed copy or
// move loses nothing.
#include "platform/files/scoped_file_calls.h"
#include "support/temp_folder.h"
#include "qor/path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PathOperations : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir + "/src/deep");
        fs::create_directories(dir + "/dst");
        fs::create_directories(dir + "/outside");
        put("src/a.txt", "alpha");
        put("src/deep/b.txt", "beta");
        put("outside/keep.txt", "keep");
        // A link inside the tree that points out of it.
        fs::create_directory_symlink(dir + "/outside", dir + "/src/link");
        ASSERT_EQ(path_frompathname(dir.c_str(), &top, nullptr), 0);
        ASSERT_EQ(path_frompathname((dir + "/src").c_str(), &src, nullptr), 0);
        ASSERT_EQ(path_frompathname((dir + "/dst").c_str(), &dst, nullptr), 0);
    }
    void put(const std::string &name, const std::string &text) { temp.put(name, text); }
    std::string text(const std::string &name) { return temp.text(name); }
    qor::test::TempFolder temp{"qor_ops"};
    const std::string &dir = temp.dir;
    int16_t top = 0, src = 0, dst = 0;
};

TEST_F(PathOperations, CopyingATreeCopiesLinksAsLinks) {
    ASSERT_EQ(path_copyfile(top, "src", dst, "copy"), 0);
    EXPECT_EQ(text("dst/copy/a.txt"), "alpha");
    EXPECT_EQ(text("dst/copy/deep/b.txt"), "beta");
    ASSERT_TRUE(fs::is_symlink(dir + "/dst/copy/link"));
    EXPECT_EQ(fs::read_symlink(dir + "/dst/copy/link"), dir + "/outside");
    // The same copy again: the target exists and is left as it is.
    put("dst/copy/a.txt", "changed");
    EXPECT_NE(path_copyfile(top, "src", dst, "copy"), 0);
    EXPECT_NE(path_copyfile(src, "a.txt", dst, "copy"), 0);
    EXPECT_EQ(text("dst/copy/a.txt"), "changed");
    // A single file keeps its name when no new one is given.
    ASSERT_EQ(path_copyfile(src, "a.txt", dst, nullptr), 0);
    EXPECT_EQ(text("dst/a.txt"), "alpha");
}

TEST_F(PathOperations, DeletingAFolderNeverFollowsLinks) {
    ASSERT_EQ(path_deletefolder(top, "src"), 0);
    EXPECT_FALSE(fs::exists(dir + "/src"));
    EXPECT_EQ(text("outside/keep.txt"), "keep");
    EXPECT_NE(path_deletefolder(top, "src"), 0);
    EXPECT_NE(path_deletefolder(top, "outside/keep.txt"), 0); // not one item
}

TEST_F(PathOperations, RenamingAndMovingNeverReplace) {
    put("src/c.txt", "gamma");
    EXPECT_NE(path_renamefile("a.txt", src, "c.txt"), 0);
    EXPECT_EQ(text("src/c.txt"), "gamma");
    ASSERT_EQ(path_renamefile("a.txt", src, "renamed.txt"), 0);
    EXPECT_EQ(text("src/renamed.txt"), "alpha");
    EXPECT_NE(path_renamefile("renamed.txt", src, "../escaped.txt"), 0);
    EXPECT_FALSE(fs::exists(dir + "/escaped.txt"));

    put("dst/c.txt", "other");
    EXPECT_NE(path_movefile(src, "c.txt", dst, nullptr), 0);
    EXPECT_EQ(text("dst/c.txt"), "other");
    ASSERT_EQ(path_movefile(src, "c.txt", dst, "moved.txt"), 0);
    EXPECT_EQ(text("dst/moved.txt"), "gamma");
    EXPECT_FALSE(fs::exists(dir + "/src/c.txt"));
}

// A move across devices is a copy, then a delete; each failure point keeps
// the source whole and leaves no partial target.
namespace faults {
int rename_crosses_devices(const char *, const char *) {
    errno = EXDEV;
    return -1;
}
int writes_left = 0;
ssize_t write_fails_later(int fd, const void *bytes, size_t count) {
    if (writes_left-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return qor::system_file_calls().write(fd, bytes, count);
}
} // namespace faults

TEST_F(PathOperations, AMoveAcrossDevicesDeletesTheSourceLast) {
    {
        qor::FileCalls calls = qor::system_file_calls();
        calls.rename_noreplace = faults::rename_crosses_devices;
        calls.write = faults::write_fails_later;
        faults::writes_left = 1; // the first file copies, the second fails
        qor::ScopedFileCalls scope(calls);
        EXPECT_NE(path_movefile(top, "src", dst, nullptr), 0);
    }
    EXPECT_EQ(text("src/a.txt"), "alpha");
    EXPECT_EQ(text("src/deep/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(dir + "/dst/src"));
    {
        qor::FileCalls calls = qor::system_file_calls();
        calls.rename_noreplace = faults::rename_crosses_devices;
        qor::ScopedFileCalls scope(calls);
        ASSERT_EQ(path_movefile(top, "src", dst, nullptr), 0);
    }
    EXPECT_FALSE(fs::exists(dir + "/src"));
    EXPECT_EQ(text("dst/src/deep/b.txt"), "beta");
    EXPECT_TRUE(fs::is_symlink(dir + "/dst/src/link"));
    EXPECT_EQ(text("outside/keep.txt"), "keep");
}

TEST_F(PathOperations, MakingFolders) {
    int16_t made = 0, again = 0, fresh = 0;
    ASSERT_EQ(path_createfolder(dst, "made", &made), 0);
    EXPECT_LT(made, 0);
    put("dst/made/x.txt", "x");
    ASSERT_EQ(path_createfolder(dst, "made", &again), 0);
    EXPECT_EQ(again, made);
    EXPECT_TRUE(fs::exists(dir + "/dst/made/x.txt"));
    ASSERT_EQ(path_createnewfolder(dst, "made", &fresh), 0);
    EXPECT_FALSE(fs::exists(dir + "/dst/made/x.txt"));
    EXPECT_TRUE(fs::is_directory(dir + "/dst/made"));
    EXPECT_NE(path_createfolder(dst, "../up", &made), 0);
    EXPECT_EQ(made, 0);
    EXPECT_NE(path_createfolder(-30000, "x", &made), 0);
}

} // namespace
