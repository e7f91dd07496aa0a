// Path ids over real folders: full path names both ways, the default
// folder, and the operations on named files inside a folder.
#include "files/paths/path_internal.h"
#include "qor/path.h"
#include "support/temp_folder.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qor::test::PostCapture;

// Each test has its own folder, but the id table and the default folder belong to the whole
// process. The tests therefore compare ids with one another instead of expecting fixed numbers,
// and the test that changes the default puts it back.
class PathTable : public ::testing::Test {
protected:
    void put(const std::string &name, const std::string &text) { temp.put(name, text); }
    std::string text(const std::string &name) { return temp.text(name); }
    qor::test::TempFolder temp{"qor_path"};
    const std::string &dir = temp.dir;
};

TEST_F(PathTable, FullPathNamesBothWays) {
    put("file.txt", "x");
    std::filesystem::create_directory(dir + "/sub");
    int16_t folder = 0, again = 0, sub = 0;
    char name[PATH_FILENAME_MAX] = "junk";
    ASSERT_EQ(path_frompathname(dir.c_str(), &folder, name), 0);
    // Folder ids are negative; 0 is kept for the default folder.
    EXPECT_LT(folder, 0);
    // The whole path was a folder, so no item name is left over and the buffer is emptied.
    EXPECT_STREQ(name, "");
    ASSERT_EQ(path_frompathname((dir + "/").c_str(), &again, nullptr), 0);
    EXPECT_EQ(again, folder); // one id per folder
    ASSERT_EQ(path_frompathname((dir + "/sub").c_str(), &sub, nullptr), 0);
    EXPECT_NE(sub, folder);

    int16_t parent = 0;
    ASSERT_EQ(path_frompathname((dir + "/file.txt").c_str(), &parent, name), 0);
    EXPECT_EQ(parent, folder);
    EXPECT_STREQ(name, "file.txt");
    // A file that is not there yet still gives its folder.
    EXPECT_NE(path_frompathname((dir + "/new.txt").c_str(), &parent, name), 0);
    EXPECT_EQ(parent, folder);
    EXPECT_STREQ(name, "new.txt");
    // Here the folder itself is missing, so there is no id to give.
    EXPECT_NE(path_frompathname((dir + "/nofolder/x").c_str(), &parent, name), 0);

    // Back as the program's full names, which read in again as the same.
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(folder, "file.txt", full), 0);
    // The volume name goes in front of the absolute path: /tmp/d/file.txt becomes Qor
    // HD:/tmp/d/file.txt.
    EXPECT_EQ(std::string(full), "Qor HD:" + dir + "/file.txt");
    ASSERT_EQ(path_frompathname(full, &parent, name), 0);
    EXPECT_EQ(parent, folder);
    EXPECT_STREQ(name, "file.txt");
    ASSERT_EQ(path_topathname(folder, "", full), 0);
    EXPECT_EQ(std::string(full), "Qor HD:" + dir);
    EXPECT_NE(path_topathname(-30000, "x", full), 0);
    // A result too long for the buffer is refused, not cut.
    EXPECT_NE(path_topathname(folder, std::string(3000, 'x').c_str(), full), 0);
}

TEST_F(PathTable, TheDefaultFolder) {
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(dir.c_str(), &folder, nullptr), 0);
    put("here.txt", "x");
    // This is 0 when no default was set. That state is brought back at the end by clearing, not by
    // restoring an id.
    const int16_t before = path_getdefault();
    path_setdefault(folder, 0);
    EXPECT_EQ(path_getdefault(), folder);
    // Folder 0 with a plain name is looked up in the default folder.
    EXPECT_TRUE(path_exists(0, "here.txt"));
    path_setdefault(-30000, 0); // unknown: ignored
    EXPECT_EQ(path_getdefault(), folder);
    if (before)
        path_restoredefault(before);
    else
        qor::path_cleardefault();
}

TEST_F(PathTable, NamedFilesInAFolder) {
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(dir.c_str(), &folder, nullptr), 0);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    qlong flag = -1;
    EXPECT_EQ(path_namehasseparators("a/b", &flag), 1);
    EXPECT_EQ(flag, 0); // an inner '/' first: not a full name
    EXPECT_EQ(path_namehasseparators("ab", nullptr), 0);

    filehandle fh = nullptr;
    // The file is created and handed back open, so it is closed before the steps that follow.
    ASSERT_EQ(path_createsysfile("made.txt", folder, FOURCC('T', 'E', 'X', 'T'), &fh), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_TRUE(path_exists(folder, "made.txt"));
    EXPECT_EQ(path_opensysfile("missing.txt", folder, &fh, PATH_READ_PERM), SYSFILE_ERR_NOTFOUND);
    EXPECT_EQ(g_qor_fileerror, SYSFILE_ERR_NOTFOUND);
    // A failed open clears the handle, so the one closed above does not linger in the variable.
    EXPECT_EQ(fh, nullptr);
    std::filesystem::create_directory(dir + "/sub");
    // A folder exists but cannot be opened as a file, and it has an error of its own, apart from
    // the one for a missing item.
    EXPECT_EQ(path_opensysfile("sub", folder, &fh, PATH_READ_PERM), SYSFILE_ERR_NOTAFILE);
    EXPECT_EQ(path_deletefile("made.txt", folder), 0);
    EXPECT_EQ(path_deletefile("made.txt", folder), -1);
    EXPECT_FALSE(path_exists(folder, "made.txt"));
}

TEST_F(PathTable, OverwritingPutsTheNewFileInPlace) {
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(dir.c_str(), &folder, nullptr), 0);
    put("final", "old");
    put("temp", "new");
    // Narrower than the mode a new file usually gets. With a umask of 022, temp is 0644, so
    // finding 0600 afterwards shows that the mode of the replaced file was carried over.
    chmod((dir + "/final").c_str(), 0600);
    EXPECT_EQ(path_overwritefile("temp", folder, "final", 0), 0);
    EXPECT_EQ(text("final"), "new");
    EXPECT_FALSE(path_exists(folder, "temp"));
    struct stat st;
    stat((dir + "/final").c_str(), &st);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A file put over itself is a success and must keep its contents.
    EXPECT_EQ(path_overwritefile("final", folder, "final", 0), 0);

    PostCapture cap;
    EXPECT_NE(path_overwritefile("gone", folder, "final", 0), 0);
    EXPECT_TRUE(cap.contains("final: error -43 renaming file", POST_KIND_ERROR));
    // A failed replacement leaves the old file whole, so the target must not be removed before the
    // rename has worked.
    EXPECT_EQ(text("final"), "new");
}

// A name given with a folder id is one item of that folder: a name from a
// document cannot reach a file outside it.
TEST_F(PathTable, ANameWithAFolderStaysInsideIt) {
    std::filesystem::create_directory(dir + "/inner");
    put("outside.txt", "secret");
    put("inner/kept.txt", "x");
    int16_t inner = 0;
    ASSERT_EQ(path_frompathname((dir + "/inner").c_str(), &inner, nullptr), 0);
    // The ways out: up one level, the dot names, absolute paths, and a climb that starts through a
    // subfolder.
    const std::string escapes[] = {"../outside.txt", "..", ".", dir + "/outside.txt",
                                   "sub/../../outside.txt", "/etc/passwd"};
    for (const std::string &name : escapes) {
        SCOPED_TRACE(name);
        filehandle fh = nullptr;
        char full[PATH_CHARS_MAX];
        EXPECT_EQ(path_exists(inner, name.c_str()), 0);
        EXPECT_NE(path_opensysfile(name.c_str(), inner, &fh, PATH_READ_PERM), 0);
        EXPECT_EQ(fh, nullptr);
        EXPECT_NE(path_createsysfile(name.c_str(), inner, 0, &fh), 0);
        EXPECT_NE(path_deletefile(name.c_str(), inner), 0);
        EXPECT_NE(path_topathname(inner, name.c_str(), full), 0);
        // Here the source is good and the target name is the bad one. The source must stay where
        // it is, which is checked after the loop.
        EXPECT_NE(path_overwritefile("kept.txt", inner, name.c_str(), 0), 0);
    }
    EXPECT_EQ(text("outside.txt"), "secret");
    EXPECT_TRUE(path_exists(inner, "kept.txt"));
    // With folder 0 a full name still stands alone.
    EXPECT_TRUE(path_exists(0, (dir + "/outside.txt").c_str()));
}

} // namespace
