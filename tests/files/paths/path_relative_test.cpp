// A full path name made relative to a folder: "./" below it, one "../" for
// each folder of the base left behind, whole folder names shared only, and
// another volume refused with the name kept as it was.
#include "files/paths/path_internal.h"
#include "qor/path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

class RelativePath : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *folder : {"me/proj/media", "me/proj1", "me/proj2", "a/b/c", "a/x"})
            std::filesystem::create_directories(temp.full(folder));
    }
    int16_t folder(const std::string &name) {
        int16_t id = 0;
        EXPECT_EQ(path_frompathname(temp.full(name).c_str(), &id, nullptr), 0) << name;
        return id;
    }
    qor::test::TempFolder temp{"qor_relative"};
};

TEST_F(RelativePath, StepsFromTheBaseToTheTarget) {
    const struct {
        const char *base;
        const char *target;
        const char *relative;
    } cases[] = {
        {"me/proj", "me/proj/media/x.wav", "./media/x.wav"},
        {"me/proj", "me/proj2/x.wav", "../proj2/x.wav"},
        // Names that differ only in their last character share nothing.
        {"me/proj1", "me/proj2/x.wav", "../proj2/x.wav"},
        {"a/b/c", "a/x/y.txt", "../../x/y.txt"},
        // An existing folder as the target: no final "/".
        {"me/proj", "me/proj/media", "./media"},
        {"me/proj/media", "me/proj", ".."},
        {"me/proj", "me/proj", "."},
        // A target that does not exist yet is still a name.
        {"me", "me/later/file.txt", "./later/file.txt"},
    };
    for (const auto &c : cases) {
        char out[PATH_CHARS_MAX] = "junk";
        EXPECT_EQ(qor::path_torelativepath(folder(c.base), temp.full(c.target).c_str(), out), 0)
            << c.base << " to " << c.target;
        EXPECT_STREQ(out, c.relative) << c.base << " to " << c.target;
    }
}

TEST_F(RelativePath, RefusalsSayWhatTheCallerKeeps) {
    char out[PATH_CHARS_MAX] = "junk";
    // Another volume: refused, the full name kept unchanged.
    EXPECT_EQ(qor::path_torelativepath(folder("me/proj"), "Data:/b", out), -1);
    EXPECT_STREQ(out, "Data:/b");
    // An unknown folder or an empty name: refused, nothing written.
    std::strcpy(out, "junk");
    EXPECT_EQ(qor::path_torelativepath(-32000, temp.full("me").c_str(), out), -1);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "junk");
    EXPECT_EQ(qor::path_torelativepath(folder("me"), "", out), -1);
    EXPECT_STREQ(out, "");
}

} // namespace
