// Names relative to a folder: "./" below it, one "../" for each folder of
// the base left behind, whole folder names shared only, another volume
// refused with the name kept as it was; and such names resolved against a
// folder again, with folders made on request.
#include "files/paths/path_internal.h"
#include "qor/path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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

TEST_F(RelativePath, ResolvedAgainstTheBase) {
    std::filesystem::create_directories(temp.full("a/b/c/d"));
    std::ofstream(temp.full("a/x/y.txt")) << "y";
    std::ofstream(temp.full("a/b/c/z.txt")) << "z";
    const struct {
        const char *base;
        const char *relative;
        const char *folder; // the folder of the answer
        const char *file;
    } cases[] = {
        {"a/b/c", ".", "a/b/c", ""},
        {"a/b/c", "..", "a/b", ""},
        {"a/b/c", "./z.txt", "a/b/c", "z.txt"},
        {"a/b/c", "z.txt", "a/b/c", "z.txt"},
        {"a/b/c", "../../x/y.txt", "a/x", "y.txt"},
        {"a/b/c", "./d", "a/b/c/d", ""},
        {"a/b/c", ".\\d", "a/b/c/d", ""},
        {"a/b/c", "../c/d", "a/b/c/d", ""},
    };
    for (const auto &c : cases) {
        char file[PATH_FILENAME_MAX] = "junk";
        int16_t path = 0;
        ASSERT_EQ(path_fromrelativepath(folder(c.base), c.relative, file, &path, 0), 0)
            << c.relative;
        EXPECT_EQ(path, folder(c.folder)) << c.relative;
        EXPECT_STREQ(file, c.file) << c.relative;
    }
}

TEST_F(RelativePath, MissingFoldersAreMadeOnlyWhenAsked) {
    char file[PATH_FILENAME_MAX];
    int16_t path = 0;
    EXPECT_NE(path_fromrelativepath(folder("a"), "./new/deeper", file, &path, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(temp.full("a/new")));
    EXPECT_EQ(path_fromrelativepath(folder("a"), "./new/deeper", file, &path, 1), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp.full("a/new/deeper")));
    EXPECT_EQ(path, folder("a/new/deeper"));
    // Refused forms: nothing, an empty text, a separator of another style.
    EXPECT_NE(path_fromrelativepath(folder("a"), nullptr, file, &path, 1), 0);
    EXPECT_NE(path_fromrelativepath(folder("a"), "", file, &path, 1), 0);
    EXPECT_NE(path_fromrelativepath(folder("a"), "x:y", file, &path, 1), 0);
}

TEST_F(RelativePath, MadeAndResolvedAgainGiveTheSameFolder) {
    for (const char *target : {"me/proj/media", "me/proj2", "a/x", "me"}) {
        char relative[PATH_CHARS_MAX];
        ASSERT_EQ(path_torelativepath(folder("me/proj"), temp.full(target).c_str(), relative), 0);
        char file[PATH_FILENAME_MAX];
        int16_t path = 0;
        ASSERT_EQ(path_fromrelativepath(folder("me/proj"), relative, file, &path, 0), 0) << relative;
        EXPECT_EQ(path, folder(target)) << relative;
    }
}

TEST(RelativePathTest, WhichTextsAreRelative) {
    const struct {
        const char *text;
        qlong relative;
    } cases[] = {
        {nullptr, 0},     {"", 0},          {"/abs/x", 0},      {"\\abs", 0},
        {".", 1},         {"..", 1},        {"./x", 1},         {"../../x", 1},
        {"media/x", 1},   {"x.wav", 1},     {"Work:/a", 0},     {"C:\\a", 0},
        {".hidden", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(path_isrelativepath(c.text), c.relative) << (c.text ? c.text : "(null)");
}

} // namespace
