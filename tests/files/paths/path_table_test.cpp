// The folder table: one id per folder however it is reached, ids never
// reused, the table's growth, and the look-ups that refuse ids outside it.
#include "core/memory/alloc_failure.h"
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "qor/path.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qor::test::PostCapture;

int16_t id_of(const std::string &name) {
    int16_t id = 0;
    return path_frompathname(name.c_str(), &id, nullptr) == 0 ? id : int16_t(0);
}

// Keeps the default path as the test found it.
class DefaultKept {
public:
    DefaultKept() : saved_(path_getdefault()) {}
    ~DefaultKept() {
        if (saved_)
            path_restoredefault(saved_);
        else
            qor::path_cleardefault();
    }

private:
    int16_t saved_;
};

class FolderTable : public ::testing::Test {
protected:
    qor::test::TempFolder temp{"qor_table"};
    const std::string &dir = temp.dir;
};

TEST_F(FolderTable, OneIdPerFolderHoweverReached) {
    fs::create_directories(dir + "/a/b");
    fs::create_directory_symlink(dir + "/a", dir + "/link");
    const int16_t a = id_of(dir + "/a");
    ASSERT_LT(a, 0);
    const std::string names[] = {dir + "/a/",      dir + "/a/./",    dir + "/a/b/..",
                                 dir + "/link",    dir + "/link/b/..", "Qor HD:" + dir + "/a",
                                 "Qor HD:" + dir + "/link/"};
    for (const std::string &name : names)
        EXPECT_EQ(id_of(name), a) << name;
    int16_t b = 0;
    ASSERT_EQ(path_getpath(a, "b", &b), 0);
    EXPECT_EQ(b, id_of(dir + "/a/b"));
    EXPECT_NE(b, a);
    // Through a link to a folder the subfolder is the link's target.
    int16_t linked = 0;
    ASSERT_EQ(path_frompathname(dir.c_str(), &linked, nullptr), 0);
    int16_t through = 0;
    ASSERT_EQ(path_getpath(linked, "link", &through), 0);
    EXPECT_EQ(through, a);
}

// Two folders whose names differ only in letter case share a key but are
// two folders; a folder made anew in the place of one moved away is a new
// folder, and the old id no longer reaches anything.
TEST_F(FolderTable, EqualKeysAreToldApartByTheFolderItself) {
    fs::create_directory(dir + "/Case");
    fs::create_directory(dir + "/case");
    const int16_t upper = id_of(dir + "/Case"), lower = id_of(dir + "/case");
    ASSERT_LT(upper, 0);
    ASSERT_LT(lower, 0);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(qor::pathobject_revlowerhash((dir + "/Case").c_str()),
              qor::pathobject_revlowerhash((dir + "/case").c_str()));

    qor::PlatformRef ref;
    ASSERT_EQ(qor::path_tofsref(upper, nullptr, &ref), 0);
    fs::rename(dir + "/Case", dir + "/Moved");
    EXPECT_NE(qor::path_tofsref(upper, nullptr, &ref), 0); // the folder is gone
    fs::create_directory(dir + "/Case");
    const int16_t again = id_of(dir + "/Case");
    EXPECT_LT(again, 0);
    EXPECT_NE(again, upper);
    EXPECT_EQ(id_of(dir + "/Case"), again);
}

TEST_F(FolderTable, RecordsAreEqualWhenTheyNameOneFolder) {
    fs::create_directories(dir + "/x");
    fs::create_directories(dir + "/y");
    fs::create_directory_symlink(dir + "/x", dir + "/x2");
    qor::PathObject x, x_again, x_link, y;
    ASSERT_EQ(qor::pathobject_fromnative(&x, dir + "/x"), 0);
    ASSERT_EQ(qor::pathobject_fromnative(&x_again, dir + "/x/"), 0);
    ASSERT_EQ(qor::pathobject_fromnative(&x_link, dir + "/x2"), 0);
    ASSERT_EQ(qor::pathobject_fromnative(&y, dir + "/y"), 0);
    EXPECT_EQ(x.id, 0); // not yet known to the table
    EXPECT_FALSE(qor::pathobject_equal(nullptr, &x));
    EXPECT_FALSE(qor::pathobject_equal(&x, nullptr));
    EXPECT_TRUE(qor::pathobject_equal(&x, &x_again));
    EXPECT_TRUE(qor::pathobject_equal(&x, &x_link));
    EXPECT_FALSE(qor::pathobject_equal(&x, &y));
    EXPECT_NE(x.key, nullptr); // filled on the way

    // Records with ids are compared by id alone.
    qor::PathObject p{}, q{};
    p.id = q.id = -7;
    EXPECT_TRUE(qor::pathobject_equal(&p, &q));
    q.id = -8;
    EXPECT_FALSE(qor::pathobject_equal(&p, &q));

    EXPECT_EQ(qor::pathobject_genpath_dir(x), qor::pathobject_genpath_dir(x_link));
    EXPECT_EQ(qor::pathobject_lookup(y), 0); // looked up, not entered
    EXPECT_NE(qor::pathobject_genpath_dir(y), 0);
    EXPECT_EQ(qor::pathobject_lookup(y), y.id);

    // Files and missing items make no folder record.
    temp.put("file", "x");
    qor::PathObject none;
    EXPECT_NE(qor::pathobject_fromnative(&none, dir + "/file"), 0);
    EXPECT_NE(qor::pathobject_fromnative(&none, dir + "/missing"), 0);
    EXPECT_NE(qor::pathobject_fromfsref(nullptr, nullptr), 0);
}

// Ids the table does not hold fail every look-up: positive ids (volumes of
// collectives), ids past the table, and 0 while the default list is empty.
TEST_F(FolderTable, IdsOutsideTheTableFailEveryLookup) {
    DefaultKept kept;
    qor::path_cleardefault();
    const int16_t folder = id_of(dir);
    ASSERT_LT(folder, 0);
    temp.put("f", "x");
    const int16_t refused[] = {0, 1, 10, 32767, -30000};
    for (const int16_t id : refused) {
        SCOPED_TRACE(id);
        char name[PATH_FILENAME_MAX] = "junk";
        char full[PATH_CHARS_MAX];
        int16_t out = 5;
        qor::PlatformRef ref;
        EXPECT_EQ(qor::path_indexlookup(id), nullptr);
        EXPECT_NE(path_getname(id, name, &out), 0);
        EXPECT_STREQ(name, "");
        EXPECT_EQ(out, 0);
        out = 5;
        EXPECT_NE(path_getpath(id, "x", &out), 0);
        EXPECT_EQ(out, 0);
        EXPECT_NE(qor::path_tofsref(id, nullptr, &ref), 0);
        EXPECT_NE(qor::path_tofsref(id, "f", &ref), 0);
        EXPECT_NE(path_topathname(id, "f", full), 0);
        EXPECT_EQ(path_exists(id, "f"), 0);
        EXPECT_EQ(path_isroot(id), 1); // cannot tell
    }
    // With a default folder, 0 stands for it.
    path_restoredefault(folder);
    EXPECT_EQ(qor::path_indexlookup(0), qor::path_indexlookup(folder));
    EXPECT_EQ(path_exists(0, "f"), 1);
}

TEST_F(FolderTable, AnEmptySlotInsideTheTableIsReported) {
    id_of(dir);
    const qlong slot = qor::path_tablehighest() + 1;
    ASSERT_LT(slot, qor::path_tablesize());
    PostCapture cap;
    EXPECT_EQ(qor::path_indexlookup(int16_t(-slot)), nullptr);
    EXPECT_TRUE(cap.contains("path_indexlookup: NULL pointer at " + std::to_string(slot),
                             PostCapture::kSystemLog));
}

TEST_F(FolderTable, NamesParentsSubfoldersAndRoots) {
    fs::create_directories(dir + "/top/sub");
    temp.put("top/file", "x");
    const int16_t top = id_of(dir + "/top");
    char name[PATH_FILENAME_MAX];
    int16_t parent = 0;
    ASSERT_EQ(path_getname(top, name, &parent), 0);
    EXPECT_STREQ(name, "top");
    EXPECT_EQ(parent, id_of(dir));

    struct Case {
        const char *name;
        bool found;
    };
    const Case subs[] = {{"sub", true},    {"missing", false}, {"file", false}, {"..", false},
                         {".", false},     {"sub/", false},    {"", false},     {"../top", false}};
    for (const Case &c : subs) {
        int16_t sub = 0;
        EXPECT_EQ(path_getpath(top, c.name, &sub) == 0, c.found) << c.name;
        EXPECT_EQ(sub != 0, c.found) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir + "/top/missing")); // a look-up makes nothing

    const int16_t root = id_of("/");
    ASSERT_LT(root, 0);
    EXPECT_EQ(path_isroot(root), 1);
    EXPECT_EQ(path_isroot(top), 0);
    EXPECT_NE(path_getname(root, name, &parent), 0); // no parent
}

// Ids are given from slot 1 upward; the table starts with 1,024 slots and
// grows by 512 when full, and a growth that runs out of memory leaves it
// as it was.
TEST_F(FolderTable, GrowsBy512WhenFull) {
    id_of(dir);
    ASSERT_LT(qor::path_tablehighest(), qor::path_table_initial_slots - 1)
        << "another test already filled the table";
    EXPECT_EQ(qor::path_tablesize(), 1024);
    int made = 0;
    while (qor::path_tablehighest() < 1023) {
        const std::string folder = dir + "/g" + std::to_string(made++);
        fs::create_directory(folder);
        const int16_t id = id_of(folder);
        ASSERT_EQ(id, -qor::path_tablehighest());
    }
    EXPECT_EQ(qor::path_tablesize(), 1024);
    fs::create_directory(dir + "/next");
    qor::pathobject_revlowerhash((dir + "/next").c_str()); // the key needs no allocation later
    qor::alloc_fail_next(1);
    EXPECT_EQ(id_of(dir + "/next"), 0);
    qor::alloc_fail_next(0);
    EXPECT_EQ(qor::path_tablesize(), 1024);
    EXPECT_EQ(id_of(dir + "/next"), -1024);
    EXPECT_EQ(qor::path_tablesize(), 1536);
    EXPECT_EQ(id_of(dir + "/g0"), -qor::path_tablehighest() + made); // ids kept
}

} // namespace
