// Copying and merging folders with a list of names to leave out: the
// names are left out at every level, compared exactly, and a list holding
// anything but string objects leaves out nothing else.
#include "files/paths/path_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Copies and merges one small source tree and compares the names that arrive with the expected
// sets, which makes the order of copying irrelevant. The fixture builds the source and an empty
// destination and turns both into folder numbers; the tests then copy to a name below the
// destination. The list of names to leave out is built by a helper that owns its strings, and it
// must stay alive until the copy has returned.
std::set<std::string> tree(const std::string &folder) { return qor::test::folder_tree(folder); }

// An atom array of string objects (and a symbol, which names nothing),
// freed with its strings.
class NameList {
public:
    // The list gets one atom more than there are names: {"skip.txt", "build"} gives two string
    // objects and then the symbol "skipme.txt". As a symbol names nothing here, the source's
    // skipme.txt must still be copied.
    explicit NameList(const std::vector<std::string> &names) {
        std::vector<atom> atoms;
        for (const std::string &name : names) {
            strings_.push_back(string_new(name.c_str()));
            atoms.emplace_back();
            atom_setobj(&atoms.back(), strings_.back());
        }
        atoms.emplace_back();
        atom_setsym(&atoms.back(), gensym("skipme.txt"));
        list_ = atomarray_new(long(atoms.size()), atoms.data());
    }
    // The array goes first, so that it is not left pointing to strings already freed.
    ~NameList() {
        object_free(list_);
        for (stringobj *s : strings_)
            object_free(s);
    }
    // The array is only lent: it stays owned by this object and is gone once the object is.
    atomarray *get() const { return list_; }

private:
    std::vector<stringobj *> strings_;
    atomarray *list_ = nullptr;
};

class CopyExclusions : public ::testing::Test {
protected:
    void SetUp() override {
        // Parents are made along the way, so "src" and "src/deep" need no entry. "build" and
        // "Build" lie side by side to show that letter case counts.
        for (const char *folder : {"src/build/obj", "src/deep/build", "src/Build", "dst"})
            fs::create_directories(temp.full(folder));
        temp.put("src/a.txt", "alpha");
        temp.put("src/skip.txt", "skip");
        temp.put("src/skipme.txt", "named by a symbol only");
        temp.put("src/build/obj/x.o", "object");
        temp.put("src/deep/b.txt", "beta");
        temp.put("src/deep/skip.txt", "skip deeper");
        temp.put("src/deep/build/y.o", "object");
        temp.put("src/Build/keep.txt", "another case");
        ASSERT_EQ(path_frompathname(temp.full("src").c_str(), &src, nullptr), 0);
        ASSERT_EQ(path_frompathname(temp.full("dst").c_str(), &dst, nullptr), 0);
    }
    qor::test::TempFolder temp{"qor_copyexclude"};
    int16_t src = 0, dst = 0;
};

TEST_F(CopyExclusions, NamesAreLeftOutAtEveryLevelInEveryMode) {
    NameList skip({"skip.txt", "build"});
    // The list removes skip.txt and build both at the top and inside "deep". "deep" itself stays
    // with b.txt, and "Build" stays because its case differs.
    const std::set<std::string> with_subfolders{
        "a.txt",         "skipme.txt",  "deep", "deep/b.txt", "Build",
        "Build/keep.txt"};
    // Without subfolders not even empty folders are made, so just the top files remain.
    const std::set<std::string> flat{"a.txt", "skipme.txt"};
    struct Case {
        const char *name;
        bool subfolders, merge;
        const std::set<std::string> &expected;
    } cases[] = {
        {"copy_all", true, false, with_subfolders},
        {"copy_flat", false, false, flat},
        {"merge_all", true, true, with_subfolders},
        {"merge_flat", false, true, flat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int16_t made = 0, id = 0;
        // Each case has its own target name, so no result lands on an earlier one. The merges here
        // go to a folder that does not exist yet and must therefore match the plain copies.
        ASSERT_EQ(qor::path_do_copyfolder(src, dst, c.name, c.subfolders, &made, c.merge,
                                          skip.get()),
                  0);
        ASSERT_EQ(path_frompathname(temp.full(std::string("dst/") + c.name).c_str(), &id,
                                    nullptr),
                  0);
        // The number handed back must be the one that looking up the new folder by name gives.
        EXPECT_EQ(made, id);
        EXPECT_EQ(tree(temp.full(std::string("dst/") + c.name)), c.expected);
    }
    EXPECT_EQ(temp.text("dst/copy_all/deep/b.txt"), "beta");
    // The source is untouched.
    EXPECT_TRUE(fs::exists(temp.full("src/deep/build/y.o")));
}

TEST_F(CopyExclusions, AMergeKeepsWhatIsThereAndAddsNothingExcluded) {
    fs::create_directories(temp.full("dst/m/deep"));
    temp.put("dst/m/a.txt", "mine");
    temp.put("dst/m/skip.txt", "already here");
    NameList skip({"skip.txt", "build"});
    int16_t made = 0;
    ASSERT_EQ(qor::path_do_copyfolder(src, dst, "m", true, &made, true, skip.get()), 0);
    // On a merge the file already there wins: "mine" is not replaced by the source's "alpha".
    EXPECT_EQ(temp.text("dst/m/a.txt"), "mine");
    // Leaving a name out means not copying it; an item of that name already in the destination is
    // not deleted.
    EXPECT_EQ(temp.text("dst/m/skip.txt"), "already here");
    EXPECT_EQ(temp.text("dst/m/deep/b.txt"), "beta");
    // The list also holds inside "deep", which existed before the merge, while b.txt is still
    // added there.
    EXPECT_FALSE(fs::exists(temp.full("dst/m/deep/skip.txt")));
    EXPECT_FALSE(fs::exists(temp.full("dst/m/deep/build")));
}

TEST_F(CopyExclusions, AnEmptyOrNullListCopiesEverything) {
    atomarray *empty = atomarray_new(0, nullptr);
    const std::pair<const char *, atomarray *> lists[] = {{"null", nullptr}, {"empty", empty}};
    for (const auto &[name, list] : lists) {
        SCOPED_TRACE(name);
        int16_t made = 0;
        ASSERT_EQ(qor::path_do_copyfolder(src, dst, name, true, &made, false, list), 0);
        // The whole source is the expected result, including skip.txt and both build folders that
        // other tests leave out.
        EXPECT_EQ(tree(temp.full(std::string("dst/") + name)), tree(temp.full("src")));
    }
    object_free(empty);
}

TEST_F(CopyExclusions, TheSourceItselfNamedInTheListIsStillCopied) {
    // Only entries of the folders are compared, never the folder asked for.
    NameList skip({"src", "dst"});
    int16_t made = 0;
    // The list names the source, the destination and the new folder, yet matches no entry inside
    // the source, so the copy must go through.
    ASSERT_EQ(qor::path_do_copyfolder(src, dst, "src", true, &made, false, skip.get()), 0);
    EXPECT_EQ(temp.text("dst/src/a.txt"), "alpha");
}

} // namespace
