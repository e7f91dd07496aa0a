// Copying and merging folders: links stay links, a copy replaces a folder
// only once it is whole, a merge keeps what is there, and a failure at any
// point loses nothing.
#include "platform/files/scoped_file_calls.h"
#include "qor/path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> tree(const std::string &folder) { return qor::test::folder_tree(folder); }

// Each test starts from a src folder with files at two depths and a link leading out of it, and an
// empty dst. The outside folder shows whether a call went through the link: its tree and text must
// stay as they are here.
class CopyFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *folder : {"src/deep", "dst", "outside"})
            fs::create_directories(temp.full(folder));
        temp.put("src/a.txt", "alpha");
        temp.put("src/deep/b.txt", "beta");
        // The flat copy and the merge into "new" both expect exactly a.txt and link, so this name
        // must not turn up in their trees.
        temp.put("src/.DS_Store", "finder");
        temp.put("outside/keep.txt", "keep");
        fs::create_directory_symlink(temp.full("outside"), temp.full("src/link"));
        ASSERT_EQ(path_frompathname(temp.full("src").c_str(), &src, nullptr), 0);
        ASSERT_EQ(path_frompathname(temp.full("dst").c_str(), &dst, nullptr), 0);
        // The parent of src and dst. RefusedTargets needs it to name src itself as a target that
        // holds the source src/deep.
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &top, nullptr), 0);
    }
    std::string text(const std::string &name) { return temp.text(name); }
    qor::test::TempFolder temp{"qor_copyfolder"};
    int16_t src = 0, dst = 0, top = 0;
};

TEST_F(CopyFolder, ACopyWithOrWithoutSubfolders) {
    int16_t made = 0, flat = 0, id = 0;
    ASSERT_EQ(path_copyfolder(src, dst, "all", 1, &made), 0);
    ASSERT_EQ(path_frompathname(temp.full("dst/all").c_str(), &id, nullptr), 0);
    // The id handed back must be the one a look-up of the new folder's path gives, not merely some
    // valid id.
    EXPECT_EQ(made, id);
    EXPECT_EQ(text("dst/all/a.txt"), "alpha");
    EXPECT_EQ(text("dst/all/deep/b.txt"), "beta");
    ASSERT_TRUE(fs::is_symlink(temp.full("dst/all/link")));
    // The copied link keeps its target unchanged, so it still leads to outside and not to anything
    // under dst.
    EXPECT_EQ(fs::read_symlink(temp.full("dst/all/link")), temp.full("outside"));

    ASSERT_EQ(path_copyfolder(src, dst, "flat", 0, &flat), 0);
    EXPECT_LT(flat, 0);
    // Leaving out subfolders drops deep but not link: a link to a folder is copied as a link, so
    // it does not count as a subfolder.
    EXPECT_EQ(tree(temp.full("dst/flat")), (std::set<std::string>{"a.txt", "link"}));
    EXPECT_TRUE(fs::is_symlink(temp.full("dst/flat/link")));
    // Nothing of the work is left beside the copies.
    EXPECT_EQ(tree(temp.full("dst")).count("all"), 1u);
    // The tree of dst includes nested entries, so this finds leftovers inside the copies as well
    // as beside them.
    for (const std::string &name : tree(temp.full("dst")))
        EXPECT_EQ(name.find(".qorcopy"), std::string::npos) << name;
    EXPECT_EQ(text("outside/keep.txt"), "keep");
}

TEST_F(CopyFolder, ACopyReplacesAFolderOfThatName) {
    fs::create_directory(temp.full("dst/old"));
    temp.put("dst/old/stale.txt", "stale");
    int16_t made = 0;
    ASSERT_EQ(path_copyfolder(src, dst, "old", 1, &made), 0);
    EXPECT_FALSE(fs::exists(temp.full("dst/old/stale.txt")));
    EXPECT_EQ(text("dst/old/deep/b.txt"), "beta");
    // The one extra entry is "old" itself. Anything left beside it, such as the replaced folder
    // under another name, would make the tree of dst larger.
    EXPECT_EQ(tree(temp.full("dst")).size(), tree(temp.full("dst/old")).size() + 1);
}

TEST_F(CopyFolder, AMergeKeepsWhatIsThere) {
    fs::create_directories(temp.full("dst/m/deep"));
    // The source has an a.txt too, with "alpha" in it, so the text read back tells which of the
    // two files survived.
    temp.put("dst/m/a.txt", "mine");
    temp.put("dst/m/extra.txt", "extra");
    temp.put("dst/m/deep/c.txt", "gamma");
    int16_t made = 0, id = 0;
    ASSERT_EQ(path_mergefolder(src, dst, "m", 1, &made), 0);
    ASSERT_EQ(path_frompathname(temp.full("dst/m").c_str(), &id, nullptr), 0);
    EXPECT_EQ(made, id);
    EXPECT_EQ(text("dst/m/a.txt"), "mine");
    EXPECT_EQ(text("dst/m/extra.txt"), "extra");
    EXPECT_EQ(text("dst/m/deep/b.txt"), "beta");
    EXPECT_EQ(text("dst/m/deep/c.txt"), "gamma");
    EXPECT_TRUE(fs::is_symlink(temp.full("dst/m/link")));
    // A link in the target where the source has a folder is kept as the
    // link: nothing is copied through it.
    fs::create_directory(temp.full("dst/l"));
    fs::create_directory_symlink(temp.full("outside"), temp.full("dst/l/deep"));
    ASSERT_EQ(path_mergefolder(src, dst, "l", 1, &made), 0);
    EXPECT_TRUE(fs::is_symlink(temp.full("dst/l/deep")));
    // Had the merge gone through dst/l/deep, the source's b.txt would now lie in outside.
    EXPECT_EQ(tree(temp.full("outside")), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(text("dst/l/a.txt"), "alpha");
    // Without subfolders only files join; a missing folder is made.
    ASSERT_EQ(path_mergefolder(src, dst, "new", 0, &made), 0);
    EXPECT_EQ(tree(temp.full("dst/new")), (std::set<std::string>{"a.txt", "link"}));
}

TEST_F(CopyFolder, RefusedTargets) {
    temp.put("dst/file", "file");
    fs::create_directory_symlink(temp.full("outside"), temp.full("dst/pointer"));
    int16_t deep = 0, via_link = 0;
    ASSERT_EQ(path_frompathname(temp.full("src/deep").c_str(), &deep, nullptr), 0);
    // A target named under this link really lies in src, although its path starts with dst.
    // Comparing path texts alone would miss that.
    fs::create_directory_symlink(temp.full("src"), temp.full("dst/tosrc"));
    ASSERT_EQ(path_frompathname(temp.full("dst/tosrc").c_str(), &via_link, nullptr), 0);
    // Source, destination and name together give the target. With {deep, src, "deep"} it is
    // src/deep, the source itself; with {deep, top, "src"} it is the parent of the source, so
    // replacing it would delete what is to be copied.
    struct Case {
        int16_t from, to;
        const char *name;
        const char *why;
    } cases[] = {
        {src, dst, "file", "a file of that name"},
        {src, dst, "pointer", "a link of that name"},
        {src, dst, "../escaped", "not one item of the folder"},
        {src, dst, "", "no name"},
        {src, dst, nullptr, "no name"},
        {src, src, "inner", "inside the source"},
        {src, deep, "x", "inside the source, further down"},
        {deep, src, "deep", "the source itself"},
        {deep, top, "src", "holds the source"},
        {src, via_link, "x", "inside the source, reached through a link"},
        {-30000, dst, "x", "unknown source"},
        {src, -30000, "x", "unknown destination"},
        {3, dst, "x", "a collective volume"},
    };
    // Copy and merge must refuse the same targets. As a refused call changes nothing, all cases
    // can run one after another on the same folders.
    for (bool merge : {false, true})
        for (const Case &c : cases) {
            // Starts at a value other than 0, so that the check below proves the failed call reset
            // it.
            int16_t made = 1;
            const qerr err = merge ? path_mergefolder(c.from, c.to, c.name, 1, &made)
                                   : path_copyfolder(c.from, c.to, c.name, 1, &made);
            EXPECT_NE(err, 0) << c.why << (merge ? " (merge)" : "");
            EXPECT_EQ(made, 0) << c.why;
        }
    EXPECT_EQ(text("dst/file"), "file");
    EXPECT_EQ(tree(temp.full("outside")), (std::set<std::string>{"keep.txt"}));
    EXPECT_EQ(text("src/deep/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(temp.full("src/inner")));
    EXPECT_FALSE(fs::exists(temp.full("src/x")));
    // From dst, "../escaped" would land beside dst, directly in the temporary folder.
    EXPECT_FALSE(fs::exists(temp.full("escaped")));
}

// Failures injected after a given number of writes: each file takes one.
namespace faults {
int writes_left = 0;
ssize_t write_fails_later(int fd, const void *bytes, size_t count) {
    // Once the count is used up, every later write fails too. Starting from 1, the first write
    // passes and leaves 0, and the second and all after it fail.
    if (writes_left-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return qor::system_file_calls().write(fd, bytes, count);
}
// Only the one rename fails: putting things back afterwards works.
int renames_left = 0;
int rename_fails_once(const char *from, const char *to) {
    // True for a single call only, as the count goes on below zero. Starting from 1, the first
    // rename passes, the second fails and the third, which puts the old folder back, passes again.
    if (renames_left-- == 0) {
        errno = EIO;
        return -1;
    }
    return qor::system_file_calls().rename_noreplace(from, to);
}
} // namespace faults

TEST_F(CopyFolder, AFailedCopyLeavesTheTargetAsItWas) {
    fs::create_directory(temp.full("dst/old"));
    temp.put("dst/old/stale.txt", "stale");
    // Compared after every case. Each case must therefore leave dst exactly like this, or the next
    // one would fail for the wrong reason.
    const std::set<std::string> before = tree(temp.full("dst"));
    // A count of 99 is more than the small source needs, so that kind of call does not fail. In
    // {99, 1} the old folder is moved aside, then the rename of the copy into place fails.
    struct Case {
        int writes, renames;
        const char *where;
    } cases[] = {{0, 99, "the first file"},
                 {1, 99, "the second file"},
                 {99, 0, "moving the old aside"},
                 {99, 1, "putting the copy in place"}};
    for (const Case &c : cases) {
        qor::FileCalls calls = qor::system_file_calls();
        calls.write = faults::write_fails_later;
        calls.rename_noreplace = faults::rename_fails_once;
        faults::writes_left = c.writes;
        faults::renames_left = c.renames;
        int16_t made = 1;
        {
            // The failing calls are in force only inside this block, so the checks after it work
            // on the real file system.
            qor::ScopedFileCalls scope(calls);
            EXPECT_NE(path_copyfolder(src, dst, "old", 1, &made), 0) << c.where;
        }
        EXPECT_EQ(made, 0);
        EXPECT_EQ(tree(temp.full("dst")), before) << c.where;
        // The tree compares names only. The text shows that the file itself came back, not just
        // its name.
        EXPECT_EQ(text("dst/old/stale.txt"), "stale") << c.where;
        // A copy to a new name fails the same way and leaves no name behind.
        faults::writes_left = c.writes;
        // The call above has used up both counts, so they are set again for the second copy.
        faults::renames_left = c.renames;
        {
            qor::ScopedFileCalls scope(calls);
            // The result is not checked: with no old folder to move aside, fewer renames are
            // needed, and a failure set for the second one may never come.
            path_copyfolder(src, dst, "fresh", 1, &made);
        }
        if (c.writes < 99) {
            EXPECT_FALSE(fs::exists(temp.full("dst/fresh"))) << c.where;
            EXPECT_EQ(tree(temp.full("dst")), before) << c.where;
        } else {
            // This copy may have succeeded, so it is removed to bring dst back to the state the
            // next case compares with.
            fs::remove_all(temp.full("dst/fresh"));
        }
    }
    EXPECT_EQ(text("src/a.txt"), "alpha");
}

TEST_F(CopyFolder, AFailedMergeRemovesOnlyWhatItMade) {
    fs::create_directories(temp.full("dst/m/deep"));
    temp.put("dst/m/mine.txt", "mine");
    temp.put("dst/m/deep/c.txt", "gamma");
    // The first round merges into a folder that is already there and must stay; the second into
    // one the merge has to make, which must be gone again after the failure.
    for (const bool fresh : {false, true}) {
        const char *name = fresh ? "fresh" : "m";
        const std::set<std::string> before = tree(temp.full("dst"));
        qor::FileCalls calls = qor::system_file_calls();
        calls.write = faults::write_fails_later;
        faults::writes_left = 1; // one file copies, the next fails
        int16_t made = 1;
        {
            qor::ScopedFileCalls scope(calls);
            EXPECT_NE(path_mergefolder(src, dst, name, 1, &made), 0) << name;
        }
        EXPECT_EQ(made, 0);
        // The one file that was copied before the failure must have been taken out again, or the
        // tree would have an entry more than before.
        EXPECT_EQ(tree(temp.full("dst")), before) << name;
    }
    EXPECT_EQ(text("dst/m/mine.txt"), "mine");
    EXPECT_EQ(text("dst/m/deep/c.txt"), "gamma");
}

} // namespace
