// Creating a file in place of a remembered existing one: the new file
// takes over the old one's dates and type, once.
#include "qor/path.h"
#include "qor/sysfile.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint64_t kOldDate = 3000000000ULL; // 1999, in seconds since 1904

class ExistingFile : public ::testing::Test {
protected:
    void SetUp() override {
        temp.put("old.qorb", "old");
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &dir, nullptr), 0);
        ASSERT_EQ(path_setfilemoddate("old.qorb", dir, kOldDate), 0);
    }
    void TearDown() override { path_setexistingfile(nullptr, 0); }

    // Creates the file and closes it at once, so that no write moves its
    // dates.
    void create(const char *name) {
        filehandle fh = nullptr;
        ASSERT_EQ(path_createsysfile(name, dir, FOURCC('q', 'o', 'r', 'b'), &fh), 0) << name;
        sysfile_close(fh);
    }
    // The type and creator, or false where the file system keeps none.
    bool typed(const char *name, uint32_t type, uint32_t creator) {
        const t_fileinfo info = {type, creator, 0, 0};
        return path_setfileinfo(name, dir, &info) == 0;
    }
    uint64_t moddate(const char *name) {
        uint64_t date = 0;
        EXPECT_EQ(path_getfilemoddate(name, dir, &date), 0) << name;
        return date;
    }
    qor::test::TempFolder temp{"qor_existing"};
    int16_t dir = 0;
};

TEST_F(ExistingFile, TheNextCreationTakesItsDatesOnce) {
    path_setexistingfile("old.qorb", dir);
    create("new.qorb");
    EXPECT_EQ(moddate("new.qorb"), kOldDate);
    create("later.qorb"); // forgotten by the first creation
    EXPECT_GT(moddate("later.qorb"), kOldDate);

    // Forgetting, and a creation that opens a file already there, leave
    // nothing remembered for the next one.
    path_setexistingfile("old.qorb", dir);
    path_setexistingfile("", dir);
    create("forgot.qorb");
    EXPECT_GT(moddate("forgot.qorb"), kOldDate);
    temp.put("there.qorb", "there");
    path_setexistingfile("old.qorb", dir);
    create("there.qorb");
    EXPECT_GT(moddate("there.qorb"), kOldDate);
    create("after.qorb");
    EXPECT_GT(moddate("after.qorb"), kOldDate);

    // A remembered file that cannot be read gives nothing.
    path_setexistingfile("gone.qorb", dir);
    create("orphan.qorb");
    EXPECT_GT(moddate("orphan.qorb"), kOldDate);
    path_setexistingfile(std::string(PATH_CHARS_MAX + 10, 'x').c_str(), dir);
    create("long.qorb");
    EXPECT_GT(moddate("long.qorb"), kOldDate);
}

TEST_F(ExistingFile, TheTypeComesAlong) {
    if (!typed("old.qorb", FOURCC('q', 'o', 'r', 'b'), FOURCC('w', 'h', 'o', '?')))
        GTEST_SKIP() << "the file system keeps no extended attributes here";
    temp.put("old.txt", "text");
    ASSERT_TRUE(typed("old.txt", FOURCC('T', 'E', 'X', 'T'), FOURCC('a', 'b', 'c', 'd')));
    struct Case {
        const char *old, *made;
        uint32_t type, creator;
    } cases[] = {
        {"old.qorb", "a.qorb", FOURCC('q', 'o', 'r', 'b'), FOURCC('q', 'o', 'r', '2')},
        {"old.txt", "b.txt", FOURCC('T', 'E', 'X', 'T'), FOURCC('a', 'b', 'c', 'd')},
        {nullptr, "c.txt", 0, 0},
    };
    for (const Case &c : cases) {
        path_setexistingfile(c.old, dir);
        create(c.made);
        t_fileinfo info;
        ASSERT_EQ(path_fileinfo(c.made, dir, &info), 0);
        EXPECT_EQ(info.type, c.type) << c.made;
        EXPECT_EQ(info.creator, c.creator) << c.made;
    }
}

} // namespace
