// Temporary files: fresh names in the temporary folder, copies made there,
// and the list the shut-down step deletes.
#include "files/files_entries.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/path.h"
#include "runtime/startup/startup_hooks.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Two steps: path_topathname gives the program's full name for the folder id and item, and
// path_nameconform turns that into the form std::filesystem can open. An empty name gives the
// folder itself. If either step fails the result is "", so the tests assert it is not empty before
// they rely on it.
std::string native(int16_t path, const char *name) {
    char full[PATH_CHARS_MAX], out[PATH_CHARS_MAX];
    if (path_topathname(path, name, full) != 0 ||
        path_nameconform(full, out, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != 0)
        return "";
    return out;
}

// u, nine digits, '.', then the suffix.
bool fresh_form(const std::string &name, const std::string &suffix) {
    // The 11 fixed characters are 'u', nine digits and the dot: u123456789.png has 11 + 3 = 14.
    // The size is tested first, so that name[0] and name[10] are inside the string. With an empty
    // suffix the name ends in the dot.
    if (name.size() != 11 + suffix.size() || name[0] != 'u' || name[10] != '.')
        return false;
    // Indexes 1 to 9 are the digits. The cast is needed because isdigit is undefined for negative
    // char values.
    for (size_t i = 1; i < 10; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return name.substr(11) == suffix;
}

TEST(TempFiles, FreshNamesInTheTemporaryFolder) {
    // Leading dots of the suffix are dropped, so "..png" and "png" end alike, and null counts as
    // an empty suffix.
    struct Case {
        const char *suffix, *expected;
    } cases[] = {{"png", "png"}, {"..png", "png"}, {".txt", "txt"}, {"", ""}, {nullptr, ""}};
    for (const Case &c : cases) {
        // Filled beforehand, so a call that reported success without writing a name would fail the
        // form check.
        char name[PATH_FILENAME_MAX] = "junk";
        int16_t path = 0;
        ASSERT_EQ(path_tempfilename(c.suffix, name, &path), 0) << (c.suffix ? c.suffix : "null");
        EXPECT_EQ(path, path_tempfolder());
        EXPECT_TRUE(fresh_form(name, c.expected)) << name;
        // Only a name is handed out. The file does not exist until the caller makes it.
        EXPECT_FALSE(path_exists(path, name));
    }
    char a[PATH_FILENAME_MAX], b[PATH_FILENAME_MAX];
    int16_t path = 0;
    ASSERT_EQ(path_tempfilename("x", a, &path), 0);
    // Neither file was created, so the second name must differ even though nothing on disk uses
    // the first one.
    ASSERT_EQ(path_tempfilename("x", b, &path), 0);
    EXPECT_STRNE(a, b);
    EXPECT_NE(path_tempfilename("x", nullptr, &path), 0);
    EXPECT_NE(path_tempfilename("x", a, nullptr), 0);
    // An overlong suffix is an error; it is not cut to fit.
    EXPECT_NE(path_tempfilename(std::string(300, 'p').c_str(), a, &path), 0);
}

// Each test starts with one document, an empty folder and a link to the document, all inside a
// folder of its own whose id is dir.
class TempCopies : public ::testing::Test {
protected:
    void SetUp() override {
        temp.put("doc.qorpat", "{ \"patcher\" : {} }");
        fs::create_directory(temp.full("folder"));
        fs::create_symlink(temp.full("doc.qorpat"), temp.full("link.qorpat"));
        // A failed assertion here keeps the test body from running, so no test works with dir
        // still 0, which would mean the default folder.
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &dir, nullptr), 0);
    }
    qor::test::TempFolder temp{"qor_tempcopy"};
    int16_t dir = 0;
};

TEST_F(TempCopies, ACopyLivesUntilTheShutDownStep) {
    int16_t tpath = 0, lpath = 0;
    char tname[PATH_FILENAME_MAX], lname[PATH_FILENAME_MAX];
    ASSERT_EQ(path_copytotempfile(dir, "doc.qorpat", &tpath, tname), 0);
    EXPECT_EQ(tpath, path_tempfolder());
    EXPECT_TRUE(fresh_form(tname, "qorpat")) << tname;
    const std::string copy = native(tpath, tname);
    // A link gives its target's bytes, as a file of its own.
    ASSERT_EQ(path_copytotempfile(dir, "link.qorpat", &lpath, lname), 0);
    const std::string linked = native(lpath, lname);
    ASSERT_FALSE(copy.empty());
    ASSERT_FALSE(linked.empty());
    EXPECT_FALSE(fs::is_symlink(linked));
    for (const std::string &made : {copy, linked}) {
        std::ifstream in(made, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{ \"patcher\" : {} }");
    }
    // A file its maker lists is deleted with them; the originals stay.
    char own[PATH_FILENAME_MAX];
    int16_t opath = 0;
    ASSERT_EQ(path_tempfilename("txt", own, &opath), 0);
    // path_tempfilename made only the name, so the file is written here. The unnamed stream closes
    // at the end of the statement, which puts the file on disk before the step runs.
    std::ofstream(native(opath, "") + "/" + own) << "mine";
    ASSERT_EQ(path_appendtempfile(opath, own), 0);

    // The step is fetched by its registered name instead of being called directly, so the test
    // also covers its entry in the start-up table.
    qor::StartupFn step = qor::startup_entry("path_deletetempfiles");
    ASSERT_NE(step, nullptr);
    step();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(linked));
    EXPECT_FALSE(path_exists(opath, own));
    EXPECT_EQ(temp.text("doc.qorpat"), "{ \"patcher\" : {} }");
    EXPECT_TRUE(fs::is_symlink(temp.full("link.qorpat")));
    step(); // the list is gone: nothing more to do
}

TEST_F(TempCopies, WhatIsNoFileIsNotCopied) {
    int16_t tpath = 0;
    char tname[PATH_FILENAME_MAX] = "junk";
    for (const char *name : {"folder", "missing.txt", "../doc.qorpat", ""}) {
        EXPECT_NE(path_copytotempfile(dir, name, &tpath, tname), 0) << name;
        // The name is emptied on failure. Only the first round can show this, because after it the
        // buffer no longer holds "junk".
        EXPECT_STREQ(tname, "");
    }
    EXPECT_NE(path_copytotempfile(-30000, "doc.qorpat", &tpath, tname), 0);
    EXPECT_EQ(tpath, path_tempfolder()); // given also on failure
    EXPECT_NE(path_copytotempfile(dir, "doc.qorpat", nullptr, tname), 0);
    EXPECT_NE(path_appendtempfile(dir, nullptr), 0);
    EXPECT_NE(path_appendtempfile(dir, ""), 0);
    EXPECT_NE(path_appendtempfile(dir, std::string(256, 'n').c_str()), 0);
}

// A name listed with a folder is one item of that folder: deleting the
// list never reaches outside it.
TEST_F(TempCopies, TheListDeletesOnlyItemsOfTheirFolder) {
    fs::create_directory(temp.full("folder/inner"));
    temp.put("folder/inner/keep.txt", "keep");
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.full("folder").c_str(), &folder, nullptr), 0);
    // Listing such a name succeeds; it is at deletion that it must have no effect.
    ASSERT_EQ(path_appendtempfile(folder, "../doc.qorpat"), 0);
    // inner is a folder with a file in it, and both must survive the deletion.
    ASSERT_EQ(path_appendtempfile(folder, "inner"), 0);
    ASSERT_EQ(path_appendtempfile(dir, "link.qorpat"), 0);
    path_deletetempfiles();
    EXPECT_EQ(temp.text("doc.qorpat"), "{ \"patcher\" : {} }");
    EXPECT_EQ(temp.text("folder/inner/keep.txt"), "keep");
    // exists follows a link and is_symlink looks at the link itself. Both are asked, so that a
    // link left dangling would still be noticed.
    EXPECT_FALSE(fs::exists(temp.full("link.qorpat")) || fs::is_symlink(temp.full("link.qorpat")));
    EXPECT_TRUE(fs::exists(temp.full("doc.qorpat"))); // the link went, not its target
}

namespace faults {
// Takes the place of write and reports a full disk through errno, as the system call would.
ssize_t write_fails(int, const void *, size_t) {
    errno = ENOSPC;
    return -1;
}
} // namespace faults

TEST_F(TempCopies, AFailedCopyLeavesNothing) {
    const std::string folder = native(path_tempfolder(), "");
    ASSERT_FALSE(folder.empty());
    // The entries are counted instead of looking for a name, because the failed copy gives back no
    // name to look for.
    const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    int16_t tpath = 0;
    char tname[PATH_FILENAME_MAX] = "junk";
    {
        // The table starts from the system's own calls and only write is replaced, so the other
        // file calls on the way to the copy are real ones.
        qor::FileCalls calls = qor::system_file_calls();
        calls.write = faults::write_fails;
        qor::ScopedFileCalls scope(calls);
        EXPECT_NE(path_copytotempfile(dir, "doc.qorpat", &tpath, tname), 0);
    }
    EXPECT_STREQ(tname, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);
}

} // namespace
