// What a file or folder is, its dates and size, and a folder's entries in
// name order.
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PathFileInfo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(path_frompathname(dir.c_str(), &folder, nullptr), 0); }
    void put(const std::string &name, const std::string &text) { temp.put(name, text); }
    qor::test::TempFolder temp{"qor_info"};
    // Refers to the string inside temp, so it has to stay declared after temp: members are built
    // in the order of their declaration.
    const std::string &dir = temp.dir;
    int16_t folder = 0;
};

TEST_F(PathFileInfo, KindsAndFlags) {
    // A suffix no format claims: the table other tests fill in this
    // process would otherwise type it.
    put("plain.qorinfo_none", "abc");
    // Once another test has built the format table, only the table says
    // which suffixes make a folder a package: give it the one used here.
    fileformat_add(gensym(".component"), gensym("APPL"), 0, nullptr, gensym(""));
    fs::create_directory(dir + "/sub");
    fs::create_directory(dir + "/Synth.component");
    // The alias is expected to report what it leads to: a folder, with nothing in its flags to
    // show that a link was followed.
    fs::create_symlink(dir + "/sub", dir + "/alias");
    struct Case {
        const char *name;
        uint32_t type, flags;
        // The expected answers of path_namesfolder with a last argument of 0 and of 1. Only the
        // package tells them apart: Synth.component counts as a folder for 0 but not for 1.
        qlong folder, folder_not_package;
    } cases[] = {
        {"plain.qorinfo_none", 0, 0, 0, 0},
        {"sub", FOURCC('f', 'o', 'l', 'd'), PATH_FILEINFO_FOLDER, 1, 1},
        {"Synth.component", FOURCC('f', 'o', 'l', 'd'), PATH_FILEINFO_FOLDER | PATH_FILEINFO_PACKAGE, 1, 0},
        {"alias", FOURCC('f', 'o', 'l', 'd'), PATH_FILEINFO_FOLDER, 1, 1}, // resolved
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t_fileinfo info;
        ASSERT_EQ(path_fileinfo(c.name, folder, &info), 0);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(path_namesfolder(folder, c.name, 0), c.folder);
        EXPECT_EQ(path_namesfolder(folder, c.name, 1), c.folder_not_package);
    }
    t_fileinfo info;
    EXPECT_EQ(path_fileinfo("missing", folder, &info), -1);
    EXPECT_EQ(path_fileinfo("plain.qorinfo_none", -30000, &info), -1);
    // A name that leads out of the folder is refused like a missing file or an unknown folder id.
    EXPECT_EQ(path_fileinfo("../x", folder, &info), -1);
}

TEST_F(PathFileInfo, TypeAndCreatorStayWithTheFile) {
    put("doc", "x");
    // Sets an attribute directly through the system first. If that is refused, the test is
    // skipped, so a failure further down is one of the path functions and not of the file system.
    if (::setxattr((dir + "/doc").c_str(), "user.qor.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system takes no extended attributes here";
    t_fileinfo info = {FOURCC('T', 'E', 'X', 'T'), FOURCC('q', 'o', 'r', '2'), 0, 0};
    ASSERT_EQ(path_setfileinfo("doc", folder, &info), 0);
    t_fileinfo back;
    ASSERT_EQ(path_fileinfo("doc", folder, &back), 0);
    EXPECT_EQ(back.type, info.type);
    EXPECT_EQ(back.creator, info.creator);
    // Storing 0 over a type set earlier must clear it; reading "TEXT" again would mean the old
    // value had stayed.
    info.type = 0;
    ASSERT_EQ(path_setfileinfo("doc", folder, &info), 0);
    ASSERT_EQ(path_fileinfo("doc", folder, &back), 0);
    EXPECT_EQ(back.type, 0u);
}

TEST_F(PathFileInfo, DatesSinceNineteenFourAndSizes) {
    put("f", "12345");
    // The 2082844800 seconds from 1904 to 1970 plus the 946684800 from 1970 to 2000.
    const uint64_t y2000 = 3029529600ULL; // 2000-01-01 00:00 UTC since 1904
    ASSERT_EQ(path_setfilemoddate("f", folder, y2000), 0);
    uint64_t modification = 0, size = 0, creation = 0;
    ASSERT_EQ(path_getfilemoddate("f", folder, &modification), 0);
    EXPECT_EQ(modification, y2000);
    ASSERT_EQ(path_getfilesize("f", folder, &size), 0);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(path_getfilecreationdate("f", folder, &creation), 0);
    // Only the modification date was set back. The creation date is still that of this run, so the
    // two must not be mixed up.
    EXPECT_GT(creation, y2000);
    // Each result is optional: with no place given for any of them, the call still succeeds.
    ASSERT_EQ(path_getfiledatesandsize("f", folder, nullptr, nullptr, nullptr, nullptr), 0);
    // A value other than 0, so that the check shows a failed call clears the result.
    uint64_t date = 7;
    EXPECT_EQ(path_getfilemoddate("missing", folder, &date), -1);
    EXPECT_EQ(date, 0u);
    EXPECT_EQ(path_getmoddate(folder, &date), 0);
    // The folder has a date of its own, which setting back the date of a file in it does not
    // change.
    EXPECT_GT(date, y2000);
}

TEST_F(PathFileInfo, EntriesInCaseInsensitiveOrder) {
    for (const char *name : {"beta", "Alpha", "gamma.txt", ".DS_Store", ".hidden", "Delta"})
        put(name, "x");
    fs::create_directory(dir + "/charlie");
    fs::create_directory(dir + "/Kit.wqo");
    t_folder_iterator *it = path_openfolder(folder);
    ASSERT_NE(it, nullptr);
    std::vector<std::string> names;
    std::vector<uint32_t> types;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    // The buffer is written anew on each round, so the name is copied into the vector. A return of
    // 0 ends the list.
    while (path_foldernextfile(it, &type, name, 0)) {
        names.push_back(name);
        types.push_back(type);
    }
    path_closefolder(it);
    // Order by bytes would put Delta and Kit.wqo before beta. The folders charlie and Kit.wqo
    // stand among the files, .hidden is listed and .DS_Store is left out.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "Alpha", "beta", "charlie", "Delta",
                                               "gamma.txt", "Kit.wqo"}));
    // Both vectors grow together, so index 3 is the type of charlie, a folder, and index 1 that of
    // Alpha, a plain file without a type.
    EXPECT_EQ(types[3], FOURCC('f', 'o', 'l', 'd'));
    EXPECT_EQ(types[1], 0u);
    EXPECT_EQ(path_openfolder(-30000), nullptr);
    EXPECT_EQ(path_openfolder(5), nullptr);
    // A null iterator, as path_openfolder gives on failure, counts as an empty list and can also
    // be closed.
    EXPECT_EQ(path_foldernextfile(nullptr, &type, name, 0), 0);
    path_closefolder(nullptr);
}

} // namespace
