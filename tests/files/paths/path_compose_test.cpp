// Names reach the file system composed: an accent typed as a letter and a
// combining mark finds, and makes, the same file as the accented letter.
#include "qor/path.h"
#include "qor/sysfile.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kComposed = "caf\xC3\xA9";    // café, é as one character
const std::string kDecomposed = "cafe\xCC\x81"; // e and a combining acute

std::set<std::string> names(const std::string &folder) {
    std::set<std::string> out;
    for (const auto &entry : fs::directory_iterator(folder))
        out.insert(entry.path().filename().string());
    return out;
}

class ComposedNames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(path_frompathname(temp.dir.c_str(), &dir, nullptr), 0); }
    qor::test::TempFolder temp{"qor_compose"};
    int16_t dir = 0;
};

TEST_F(ComposedNames, EverySpellingMakesAndFindsTheComposedItem) {
    filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile((kDecomposed + ".txt").c_str(), dir, 0, &fh), 0);
    sysfile_close(fh);
    EXPECT_EQ(names(temp.dir), std::set<std::string>{kComposed + ".txt"});
    for (const std::string &spelling : {kComposed, kDecomposed}) {
        const std::string name = spelling + ".txt";
        EXPECT_TRUE(path_exists(dir, name.c_str())) << name;
        ASSERT_EQ(path_opensysfile(name.c_str(), dir, &fh, PATH_READ_PERM), 0) << name;
        sysfile_close(fh);
        // Full names too, with the folder and the file spelt either way.
        int16_t folder = 0;
        char file[PATH_FILENAME_MAX];
        ASSERT_EQ(path_frompathname((temp.dir + "/" + name).c_str(), &folder, file), 0) << name;
        EXPECT_EQ(folder, dir);
        EXPECT_EQ(std::string(file), kComposed + ".txt");
        char full[PATH_CHARS_MAX];
        ASSERT_EQ(path_topathname(dir, name.c_str(), full), 0);
        EXPECT_EQ(std::string(full), "Qor HD:" + temp.dir + "/" + kComposed + ".txt");
    }
    int16_t sub = 0, again = 0;
    ASSERT_EQ(path_createfolder(dir, kDecomposed.c_str(), &sub), 0);
    ASSERT_EQ(path_frompathname((temp.dir + "/" + kComposed).c_str(), &again, nullptr), 0);
    EXPECT_EQ(sub, again);
    ASSERT_EQ(path_renamefile((kComposed + ".txt").c_str(), dir, ("x" + kDecomposed).c_str()), 0);
    EXPECT_EQ(names(temp.dir), (std::set<std::string>{kComposed, "x" + kComposed}));
}

// Another program may have stored a name decomposed: it stays reachable
// under that spelling as long as no composed twin exists.
TEST_F(ComposedNames, ADecomposedItemOnDiskStaysReachable) {
    temp.put(kDecomposed, "theirs");
    EXPECT_TRUE(path_exists(dir, kDecomposed.c_str()));
    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile(kDecomposed.c_str(), dir, &fh, PATH_READ_PERM), 0);
    sysfile_close(fh);
    // Once a composed twin exists, it is the one every spelling finds.
    temp.put(kComposed, "ours");
    ASSERT_EQ(path_deletefile(kDecomposed.c_str(), dir), 0);
    EXPECT_EQ(names(temp.dir), std::set<std::string>{kDecomposed});
    // Bytes that are no UTF-8 are a name as they are.
    const std::string raw = "raw\xFF";
    ASSERT_EQ(path_createsysfile(raw.c_str(), dir, 0, &fh), 0);
    sysfile_close(fh);
    EXPECT_EQ(names(temp.dir), (std::set<std::string>{kDecomposed, raw}));
}

} // namespace
