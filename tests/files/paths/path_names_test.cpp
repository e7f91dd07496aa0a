// The text operations on path names: style, separator, last names,
// splitting, joining and removing "." and "..". Each is a table of names
// with what the operation must give.
#include "qor/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the text operations over tables of literal names and compares results exactly; no folder or
// file is set up for them. Each test stands alone and can run in any order. Outputs often start
// with a value that no row expects, and over-long names check the ends of the buffers.
TEST(PathNames, StyleAndSeparator) {
    // Style and separator are separate answers. "a:\b" has style 4 but separator ':', while "a\b"
    // has a separator and no style. A '/' wins over ':' whichever comes first, as "a/b:c" and
    // "Data:/x" show.
    struct Case {
        const char *name;
        qlong style;
        char separator;
    } cases[] = {
        {"a:b", 2, ':'},         {"a:\\b", 4, ':'},     {"a/b:c", 3, '/'},  {"abc", -1, 0},
        {"Data:/x", 3, '/'},     {"a\\b", -1, '\\'},    {"", -1, 0},        {":x:y", 2, ':'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path_getstyle(c.name), c.style);
        EXPECT_EQ(path_getseparator(c.name), c.separator);
    }
    EXPECT_EQ(path_getstyle(nullptr), -1);
    EXPECT_EQ(path_getseparator(nullptr), 0);
}

TEST(PathNames, SeparatorsAndRelativeNames) {
    // The flag is more than a copy of the answer: "a/b" has separators but flag 0, "/a" has flag
    // 1. Only a leading "./" or ".\" (kind 2) or ':' (kind 1) makes a name relative here, so plain
    // "a/b" is not.
    struct Case {
        const char *name;
        qlong has, flag, relative, kind;
    } cases[] = {
        {"ab", 0, 0, 0, 0},       {"a/b", 1, 0, 0, 0},      {"/a", 1, 1, 0, 0},
        {"a:b", 1, 1, 0, 0},      {"a\\b", 1, 1, 0, 0},     {"./a", 1, 1, 1, 2},
        {".\\a", 1, 1, 1, 2},     {":a", 1, 1, 1, 1},       {"a/b:c", 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -1, so an output that is never written fails the comparison.
        qlong flag = -1, kind = -1;
        EXPECT_EQ(path_namehasseparators(c.name, &flag), c.has);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(path_nameisrelative(c.name, &kind), c.relative);
        EXPECT_EQ(kind, c.kind);
    }
    qlong flag = -1;
    EXPECT_EQ(path_namehasseparators(nullptr, &flag), 0);
    EXPECT_EQ(flag, 0);
}

TEST(PathNames, LastNamesAndSplitting) {
    // The last name ignores a final separator, but the text after the last separator does not:
    // "Data:/a/b/" gives "b" and "". A name with nothing to split, such as "abc", goes to the
    // folder and leaves the file empty.
    struct Case {
        const char *name, *last, *after, *folder, *file;
    } cases[] = {
        {"Data:/a/b/", "b", "", "Data:/a", "b"},
        {"Data:/a/b.txt", "b.txt", "b.txt", "Data:/a", "b.txt"},
        {"abc", "abc", "abc", "abc", ""},
        {"abc/", "abc", "", "abc", ""},
        {"/abc", "abc", "/abc", "/", "abc"},
        {"", "", "", "", ""},
        {"a:b\\c", "c", "c", "a:b", "c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char last[PATH_FILENAME_MAX], after[PATH_FILENAME_MAX], file[PATH_FILENAME_MAX];
        char folder[PATH_CHARS_MAX];
        path_lastname(c.name, last);
        EXPECT_STREQ(last, c.last);
        path_namefrompathname(c.name, after);
        EXPECT_STREQ(after, c.after);
        // The result is the length of the file part: 5 for "b.txt", 0 when there is none.
        EXPECT_EQ(path_splitnames(c.name, folder, file), qlong(std::strlen(c.file)));
        EXPECT_STREQ(folder, c.folder);
        EXPECT_STREQ(file, c.file);
    }
    // A last component longer than a file name is cut, never overrun.
    const std::string longname = "Data:/" + std::string(PATH_CHARS_MAX - 10, 'x');
    // The whole name has 6 + PATH_CHARS_MAX - 10 characters, four below the buffer size, so it is
    // only the component that is too long.
    char last[PATH_FILENAME_MAX], folder[PATH_CHARS_MAX], file[PATH_FILENAME_MAX];
    path_lastname(longname.c_str(), last);
    EXPECT_EQ(std::strlen(last), size_t(PATH_FILENAME_MAX - 1));
    EXPECT_EQ(path_splitnames(longname.c_str(), folder, file), PATH_FILENAME_MAX - 1);
}

TEST(PathNames, JoiningAndFinalSeparators) {
    char out[PATH_CHARS_MAX];
    path_concat(out, "Data:/a", "b", '/');
    EXPECT_STREQ(out, "Data:/a/b");
    // A separator already at the end is not doubled.
    path_concat(out, "Data:/a/", "b", '/');
    EXPECT_STREQ(out, "Data:/a/b");
    path_concat(out, "Data:", "b", ':');
    EXPECT_STREQ(out, "Data:b");

    // Style 0 adds '/', 2 adds ':' and 4 adds a backslash. "a:" stays as it is under style 4,
    // because a final separator of another style counts too.
    struct Case {
        const char *name;
        qlong style;
        const char *result;
    } cases[] = {{"a", 0, "a/"}, {"a/", 0, "a/"}, {"a", 2, "a:"}, {"a", 4, "a\\"}, {"a:", 4, "a:"}};
    for (const Case &c : cases) {
        std::strcpy(out, c.name);
        path_finalseparator(out, c.style);
        EXPECT_STREQ(out, c.result) << c.name;
    }
    // A name that fills the buffer gets no separator beyond its end.
    std::string full(PATH_CHARS_MAX - 1, 'x');
    std::strcpy(out, full.c_str());
    path_finalseparator(out, 0);
    EXPECT_EQ(std::string(out), full);
}

TEST(PathNames, Normalizing) {
    // In the first row "." vanishes and ".." removes "b", leaving "Data:/a/c". A ".." that would
    // remove the first component ends the result there and the rest is dropped, so "Data:/../x"
    // loses its "x".
    struct Case {
        const char *name;
        char separator;
        const char *result;
    } cases[] = {
        {"Data:/a/./b/../c", '/', "Data:/a/c"},
        {"/a/b/../c", '/', "/a/c"},
        {"Data:/../x", '/', "Data:/"},
        {"Data:/..", '/', "Data:/"},
        {"Data:/a/b", '/', "Data:/a/b"},      // nothing to do: untouched
        {"Data:/a//b/./c", '/', "Data:/a/b/c"}, // empty components vanish
        {"Data:a:..:b", ':', "Data:b"},
        {"/a/../../etc", '/', "/a/"},           // never climbs above the first
        {"a/.x/..y", '/', "a/.x/..y"},          // dots inside names are names
    };
    for (const Case &c : cases) {
        char out[PATH_CHARS_MAX];
        // The name is changed in place, so each literal is copied to a writable buffer first.
        std::strcpy(out, c.name);
        path_normalize(out, c.separator);
        EXPECT_STREQ(out, c.result) << c.name;
    }
}

} // namespace
