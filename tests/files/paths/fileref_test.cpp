// File references and the listing made of them: the types a listing
// reports, packages told from folders, links followed or kept, and what
// a reference keeps once read.
#include "files/paths/fileref_record.h"
#include "files/paths/paths_hooks.h"
#include "qor/path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/xattr.h>

namespace {

namespace fs = std::filesystem;

// Checks file references and folder listings against real files, folders and symbolic links made
// in temporary folders. The fixture turns its folder into a folder number, and listing walks that
// folder into a map from name to four-character type, to be compared with these constants. Other
// tests make a reference from a folder number and a name, or take one from the iterator, and ask
// it for its type, dates or link target. The last test replaces entries in the global path hooks
// and puts them back at its end.
constexpr uint32_t kFolder = FOURCC('f', 'o', 'l', 'd');
constexpr uint32_t kExternal = FOURCC('i', 'L', 'a', 'X');
constexpr uint32_t kAudioUnit = FOURCC('A', 'U', 'p', 'i');

class FileRefs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0); }
    std::map<std::string, uint32_t> listing(qlong flags) {
        std::map<std::string, uint32_t> out;
        t_folder_iterator *it = path_openfolder(folder);
        // A fatal assertion cannot be used in a function that returns a value, so the test goes on
        // after a failure here and the loop checks the pointer itself.
        EXPECT_NE(it, nullptr);
        uint32_t type = 0;
        char name[PATH_FILENAME_MAX];
        // Each step overwrites type and name, so both are copied into the map before the next one.
        // The flags are given at each step, not when the folder is opened.
        while (it && path_foldernextfile(it, &type, name, flags))
            out[name] = type;
        path_closefolder(it);
        return out;
    }
    qor::test::TempFolder temp{"qor_fileref"};
    int16_t folder = 0;
};

// An external object's bundle is listed by its type unless the caller
// asks for packages as folders.
TEST_F(FileRefs, ListingTypesOfFoldersAndPackages) {
    for (const char *name : {"k.wqo", "Synth.component", "plain", "dotted.dir"})
        fs::create_directory(temp.full(name));
    // "dotted.dir" shows that a dot in the name is not enough to make a package: its ending is not
    // a known one, so it is a folder in both listings.
    struct Case {
        const char *name;
        uint32_t plain, as_folders;
    } cases[] = {
        {"k.wqo", kExternal, kFolder},
        {"Synth.component", kAudioUnit, kFolder},
        {"plain", kFolder, kFolder},
        {"dotted.dir", kFolder, kFolder},
    };
    const auto plain = listing(0);
    const auto as_folders = listing(PATH_ITER_PACKAGES_AS_FOLDERS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain.at(c.name), c.plain);
        EXPECT_EQ(as_folders.at(c.name), c.as_folders);
    }
}

TEST_F(FileRefs, PackagesByName) {
    fs::create_directory(temp.full("x.wqo"));
    fs::create_directory(temp.full("nodot"));
    // The same reference is filled twice. The second read has to replace the package state and
    // type left by "x.wqo", or "nodot" would still answer as an external.
    qor::FileRef ref;
    ASSERT_EQ(qor::fileref_frompath(&ref, folder, "x.wqo"), 0);
    EXPECT_EQ(qor::fileref_ispackage(&ref), 1);
    EXPECT_EQ(qor::fileref_getfiletype(&ref, false), kExternal);
    ASSERT_EQ(qor::fileref_frompath(&ref, folder, "nodot"), 0);
    EXPECT_EQ(qor::fileref_ispackage(&ref), 0);
    EXPECT_EQ(qor::fileref_getfiletype(&ref, false), kFolder);
    // Three refusals: a name that does not exist, a name that climbs out of the folder, and a
    // folder number that does not lead to the item. "x.wqo" does exist in the fixture's folder, so
    // the last refusal comes from the number 5.
    EXPECT_EQ(qor::fileref_frompath(&ref, folder, "gone"), -1);
    EXPECT_EQ(qor::fileref_frompath(&ref, folder, "../x"), -1);
    EXPECT_EQ(qor::fileref_frompath(&ref, 5, "x.wqo"), -1);
}

TEST_F(FileRefs, ReferencesKnowNameParentDatesAndSize) {
    temp.put("data.bin", "12345");
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(folder, "data.bin", full), 0);
    qor::FileRef ref;
    // The full name is built from the fixture's folder and then split again by the reference, so
    // the parent must come back as the same folder number.
    ASSERT_EQ(qor::fileref_frompath(&ref, 0, full), 0); // folder 0: a full name
    char name[PATH_FILENAME_MAX];
    ASSERT_EQ(qor::fileref_getname(&ref, name), 0);
    EXPECT_STREQ(name, "data.bin");
    EXPECT_EQ(qor::fileref_getparentpath(&ref), folder);
    uint64_t mod = 0, access = 0, creation = 0, size = 0;
    ASSERT_EQ(qor::fileref_getdatesandsize(&ref, &mod, &access, &creation, &size), 0);
    EXPECT_EQ(size, 5u);
    // From 1904 to 1970 there are 66 years with 17 leap days: 66 * 365 + 17 = 24107 days, and
    // 24107 * 86400 = 2082844800 seconds.
    EXPECT_GT(mod, 2082844800u); // after 1970, in seconds since 1904
    // Kept once read: the file's later change is not seen.
    temp.put("data.bin", "1234567890");
    // The file now has 10 bytes, but the reference still answers 5 from its first read. A null may
    // be passed for each value that is not wanted.
    ASSERT_EQ(qor::fileref_getdatesandsize(&ref, nullptr, nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, 5u);
    // A null reference succeeds and clears the outputs. Both variables hold nonzero values from
    // before, so the zeros must have been written by this call.
    EXPECT_EQ(qor::fileref_getdatesandsize(nullptr, &mod, nullptr, nullptr, &size), 0);
    EXPECT_EQ(mod, 0u);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileRefs, LinksFollowedOrListedAsThemselves) {
    // The links form the path chain -> hop -> target, while "broken" points to a name that is
    // never made.
    fs::create_directory(temp.full("target"));
    fs::create_directory_symlink(temp.full("target"), temp.full("hop"));
    fs::create_symlink(temp.full("hop"), temp.full("chain"));
    fs::create_symlink(temp.full("nowhere"), temp.full("broken"));

    // Listed without resolving, a link is itself, and resolving it by one
    // step or through the chain reaches the folder.
    t_folder_iterator *it = qor::path_openfolder_flags(folder, qor::PATH_OPENFOLDER_NORESOLVE);
    ASSERT_NE(it, nullptr);
    std::map<std::string, qor::FileRef> refs;
    qor::FileRef ref;
    while (qor::path_foldernextfileref(it, &ref))
        refs[ref.name->name] = ref;
    path_closefolder(it);
    // The folder and its three links, the broken one included, each count as one entry.
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_FALSE(refs["chain"].flags & qor::FILEREF_FOLDER);

    bool is_folder = false, was_alias = false;
    // Resolving rewrites the reference it is given, so each call works on a copy and starts again
    // from the unresolved link.
    qor::FileRef one = refs["chain"];
    ASSERT_EQ(qor::fileref_resolvealias(&one, false, &is_folder, &was_alias), 0);
    EXPECT_TRUE(was_alias);
    // One step from "chain" stops at "hop", which is itself still a link; the call with true goes
    // on to "target".
    EXPECT_EQ(one.ref.native, temp.full("hop"));
    qor::FileRef all = refs["chain"];
    ASSERT_EQ(qor::fileref_resolvealias(&all, true, &is_folder, &was_alias), 0);
    EXPECT_TRUE(is_folder);
    char name[PATH_FILENAME_MAX];
    ASSERT_EQ(qor::fileref_getname(&all, name), 0);
    EXPECT_STREQ(name, "target");
    qor::FileRef broken = refs["broken"];
    EXPECT_EQ(qor::fileref_resolvealias(&broken, true, &is_folder, &was_alias), -1);
    qor::FileRef plain = refs["target"];
    // Something that is no link resolves successfully to itself, so a caller need not test for a
    // link first.
    ASSERT_EQ(qor::fileref_resolvealias(&plain, true, &is_folder, &was_alias), 0);
    EXPECT_FALSE(was_alias);
    EXPECT_TRUE(is_folder);

    // Listed with resolving, a link to a folder is a folder; a broken one
    // is still listed.
    const auto types = listing(0);
    EXPECT_EQ(types.at("chain"), kFolder);
    // Being listed is all that is required of a broken link; the type it gets is left open.
    EXPECT_EQ(types.count("broken"), 1u);
}

TEST_F(FileRefs, EssentiallyEmptyFolders) {
    struct Case {
        const char *what;
        std::vector<std::string> folders, files;
        qlong expected;
    } cases[] = {
        {"nothing", {}, {}, 1},
        {"hidden files only", {}, {".DS_Store", ".git"}, 1},
        {"empty folders and packages", {"a", "a/b", "k.wqo"}, {}, 1},
        {"a file deep down", {"a", "a/b"}, {"a/b/f.txt"}, 0},
        {"a file at the top", {}, {"f.txt"}, 0},
        {"a file in a package", {"k.wqo"}, {"k.wqo/x"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, so that a file from one case cannot make the next
        // one count as not empty.
        qor::test::TempFolder box{"qor_empty"};
        for (const auto &f : c.folders)
            fs::create_directories(box.full(f));
        for (const auto &f : c.files)
            box.put(f, "x");
        int16_t id = 0;
        ASSERT_EQ(path_frompathname(box.dir.c_str(), &id, nullptr), 0);
        // The answer depends on files at any depth: "a/b/f.txt" gives 0 although "a" holds just a
        // folder, and a file inside a package counts too. Hidden files such as ".git" do not.
        EXPECT_EQ(qor::path_folder_is_essentially_empty(id), c.expected);
    }
    // A folder that cannot be opened also answers 1, so the answer does not prove that the folder
    // exists.
    EXPECT_EQ(qor::path_folder_is_essentially_empty(-30000), 1); // cannot be opened
}

TEST_F(FileRefs, ExtendedInfoWithinATypeList) {
    temp.put("doc", "x");
    // Four separate characters and no closing zero, since the attribute must be exactly the four
    // bytes of the type.
    const unsigned char text[4] = {'T', 'E', 'X', 'T'};
    if (::setxattr(temp.full("doc").c_str(), "user.qor.type", text, 4, 0) != 0)
        GTEST_SKIP() << "the file system takes no extended attributes here";
    const uint32_t only_text[] = {FOURCC('T', 'E', 'X', 'T')};
    const uint32_t only_json[] = {FOURCC('J', 'S', 'O', 'N')};
    t_fileinfo info;
    ASSERT_EQ(path_extendedfileinfo("doc", folder, &info, only_text, 1, 0), 0);
    EXPECT_EQ(info.type, only_text[0]);
    // A type outside the list does not make the call fail: it returns 0 and sets the type to 0, so
    // a caller has to look at the type and not just at the result.
    ASSERT_EQ(path_extendedfileinfo("doc", folder, &info, only_json, 1, 0), 0);
    EXPECT_EQ(info.type, 0u); // a kept type outside the list is dropped
    uint32_t type = 0;
    // This call takes no type list, so the stored type comes back even after the filtered call
    // above gave 0.
    EXPECT_EQ(path_getqorfiletype("doc", folder, &type), 0);
    EXPECT_EQ(type, only_text[0]);
    fs::create_directory(temp.full("k.wqo"));
    ASSERT_EQ(path_extendedfileinfo("k.wqo", folder, &info, nullptr, 0, 0), 0);
    EXPECT_EQ(info.type, kExternal);
    EXPECT_EQ(info.flags, uint32_t(PATH_FILEINFO_FOLDER | PATH_FILEINFO_PACKAGE));
    EXPECT_EQ(path_extendedfileinfo("gone", folder, &info, nullptr, 0, 0), -1);
    // "doc" exists, so this refusal is due to the null info.
    EXPECT_EQ(path_extendedfileinfo("doc", folder, nullptr, nullptr, 0, 0), -1);
}

// Without collectives open, no volume holds resources or names a file.
TEST_F(FileRefs, CollectiveVolumesWithoutCollectives) {
    qor::PathsHooks saved = qor::paths_hooks();
    qor::paths_hooks().collective_isresource = nullptr;
    qor::paths_hooks().collective_location = nullptr;
    EXPECT_EQ(path_fileisresource(nullptr, folder), 0);
    EXPECT_EQ(path_fileisresource(nullptr, 12), 0);
    // Both outputs start with other values, which shows that a refused call clears them.
    int16_t path = 1;
    char name[PATH_FILENAME_MAX] = "x";
    EXPECT_EQ(path_collpathnamefrompath(12, &path, name), -1);
    EXPECT_EQ(path, 0);
    EXPECT_STREQ(name, "");
    qor::paths_hooks().collective_isresource = [](int16_t volume) -> qlong { return volume == 12; };
    qor::paths_hooks().collective_location = [](int16_t, int16_t *p, char *n) -> qerr {
        *p = -1;
        n[0] = 'c';
        n[1] = 0;
        return 0;
    };
    EXPECT_EQ(path_fileisresource(nullptr, 12), 1);
    EXPECT_EQ(path_fileisresource(nullptr, folder), 0);
    EXPECT_EQ(path_collpathnamefrompath(12, &path, name), 0);
    EXPECT_STREQ(name, "c");
    // The location hook set above accepts whatever volume it is given, so this refusal has to come
    // from another check, before or beside that hook.
    EXPECT_EQ(path_collpathnamefrompath(folder, &path, name), -1);
    qor::paths_hooks() = saved;
}

} // namespace
