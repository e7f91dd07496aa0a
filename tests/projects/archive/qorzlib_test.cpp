// The archive object "qorzlib": listing, reading, unpacking and writing
// zip archives, and hostile archives refused before anything is written.
#include "projects/archive/qorzlib.h"
#include "tests/projects/archive/zip_bytes.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace qor::test::archive {
namespace {

namespace fs = std::filesystem;

// Sends the archive object its messages and judges them by what lands on disk. The fixture makes
// one object and a temporary folder with "out" as the usual target and "outside" as the place
// nothing may reach. Archives come from write_zip when they must be malformed, from the object
// itself, or from the system's zip. Results are then compared through return codes, captured posts
// and tree, which lists a folder as relative paths and marks symbolic links with "@". A folder
// that can't be read gives tree an empty set, not an exception.
std::set<std::string> tree(const std::string &root) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        out.insert(fs::relative(it->path(), root, ec).generic_string() + (it->is_symlink() ? "@" : ""));
    return out;
}

class Qorzlib : public ::testing::Test {
protected:
    // The class is set up before object_new asks for it by name. Both folders exist before any
    // test runs, so a later comparison of trees shows only what an unpacking added.
    void SetUp() override {
        qor::archive::initclass();
        zlib = static_cast<object *>(object_new(gensym("nobox"), gensym("qorzlib")));
        ASSERT_NE(zlib, nullptr);
        fs::create_directories(temp.full("out"));
        fs::create_directories(temp.full("outside"));
    }
    void TearDown() override { object_free(zlib); }
    // object_method hands back a pointer-sized value, so the error code is read by going through
    // intptr_t first; 0 means success.
    qerr unzip(const std::string &archive, const std::string &folder) {
        return qerr(intptr_t(object_method(zlib, gensym("unzip"), archive.c_str(), folder.c_str())));
    }
    static int shell(const std::string &command) { return std::system(command.c_str()); }

    TempFolder temp{"qor_zlib"};
    object *zlib = nullptr;
};

TEST_F(Qorzlib, HostileArchivesAreRefusedWholeWritingNothing) {
    // Cases that begin with ok.txt show that a good entry ahead of a bad one is not left behind
    // either. The zero byte name is given its length of 10, since a plain C string would end after
    // "a". The last two declare a size other than the real one: 10 bytes declared as 4, and 2
    // bytes declared as 40.
    struct Case {
        const char *why;
        std::vector<RawEntry> entries;
    } cases[] = {
        {"parent", {{"ok.txt", "a"}, {"../x", "evil"}}},
        {"absolute", {{"ok.txt", "a"}, {"/abs/x", "evil"}}},
        {"climbing", {{"a/../../x", "evil"}}},
        {"drive", {{"C:\\x", "evil"}}},
        {"backslash parent", {{"..\\x", "evil"}}},
        {"volume", {{"Disk:/x", "evil"}}},
        {"zero byte", {{std::string("a\0/../../x", 10), "evil"}}},
        {"longer than declared", {{"ok.txt", "a"}, {"big.txt", "0123456789", 0100644, 4}}},
        {"shorter than declared", {{"small.txt", "01", 0100644, 40}}},
    };
    // The snapshot covers the whole temporary folder, not just "out", so an entry that climbs to a
    // sibling of "out" would show up too.
    const std::set<std::string> before = tree(temp.full(""));
    for (const Case &c : cases) {
        const std::string archive = temp.full("hostile.zip");
        write_zip(archive, c.entries);
        // A fresh capture for each case, so the line posted for an earlier archive can't satisfy
        // this one.
        PostCapture posts;
        EXPECT_NE(unzip(archive, temp.full("out")), 0) << c.why;
        EXPECT_TRUE(posts.contains("nothing unpacked")) << c.why;
        // The archive lies inside the compared tree, so it has to go before the comparison or the
        // trees would differ by hostile.zip.
        fs::remove(archive);
        EXPECT_EQ(tree(temp.full("")), before) << c.why;
    }
}

TEST_F(Qorzlib, LinksAreNeverMadeNorWrittenThrough) {
    const std::string archive = temp.full("links.zip");
    // Mode 0120777 makes the first entry a symbolic link whose data is its target. If the link
    // were made, the second entry would be written through it into "outside". The unpacking still
    // succeeds: the link alone is left out and reported.
    write_zip(archive, {{"pkg/link", temp.full("outside"), 0120777}, {"pkg/link/evil.txt", "evil"}});
    PostCapture posts;
    EXPECT_EQ(unzip(archive, temp.full("out")), 0);
    EXPECT_TRUE(posts.contains("link 'pkg/link' left out"));
    EXPECT_TRUE(tree(temp.full("outside")).empty());
    EXPECT_FALSE(fs::is_symlink(temp.full("out/pkg/link")));

    // A link already in the target is not written through either.
    fs::create_directories(temp.full("out2"));
    fs::create_directory_symlink(temp.full("outside"), temp.full("out2/pkg"));
    write_zip(archive, {{"pkg/file.txt", "evil"}});
    // Here the link was on disk beforehand, and the archive is refused instead of having an entry
    // left out.
    EXPECT_NE(unzip(archive, temp.full("out2")), 0);
    EXPECT_TRUE(tree(temp.full("outside")).empty());
}

TEST_F(Qorzlib, ArchivesMadeHereAndByZipRoundTrip) {
    fs::create_directories(temp.full("src/MyPkg/externals/deep"));
    temp.put("src/MyPkg/package-info.json", R"({"name": "MyPkg"})");
    temp.put("src/MyPkg/externals/deep/a.txt", "alpha");
    // A link inside the source folder, there to show that packing neither stores nor follows it.
    fs::create_symlink(temp.full("outside"), temp.full("src/MyPkg/escape"));
    const std::string base = temp.full("made");
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("zipext"), temp.full("src/MyPkg").c_str(), base.c_str(),
                                     ".qorpack")), 0);
    const std::string made = base + ".qorpack";
    ASSERT_TRUE(fs::exists(made));
    // The system's unzip checks the archive independently, so a mistake shared by the object's own
    // writer and reader would still be noticed.
    EXPECT_EQ(shell("unzip -tq '" + made + "' > /dev/null"), 0);

    auto *list = static_cast<atomarray *>(object_method(zlib, gensym("getfilelist"), made.c_str()));
    ASSERT_NE(list, nullptr);
    qlong count = 0;
    atom *names = nullptr;
    atomarray_getatoms(list, &count, &names);
    std::set<std::string> listed;
    for (qlong i = 0; i < count; i++) {
        // Each atom holds a string object that is freed here one by one; the list is freed on its
        // own after the loop.
        auto *s = static_cast<stringobj *>(atom_getobj(names + i));
        listed.insert(string_getptr(s));
        object_free(s);
    }
    object_free(list);
    // Subfolders are listed with a trailing slash, while the packed folder itself has no entry of
    // its own.
    const std::set<std::string> expected = {"MyPkg/externals/", "MyPkg/externals/deep/",
                                            "MyPkg/externals/deep/a.txt", "MyPkg/package-info.json"};
    EXPECT_EQ(listed, expected); // the link stayed out

    char *bytes = nullptr;
    qlong size = 0;
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("getfiledata"), made.c_str(), "MyPkg/externals/deep/a.txt",
                                     &bytes, &size)), 0);
    // The string is built from the returned size, so nothing depends on a zero after the data. The
    // buffer is then released with sysmem_freeptr.
    EXPECT_EQ(std::string(bytes, size_t(size)), "alpha");
    sysmem_freeptr(bytes);

    ASSERT_EQ(unzip(made, temp.full("out")), 0);
    EXPECT_EQ(temp.text("out/MyPkg/externals/deep/a.txt"), "alpha");

    // An archive of the system's zip unpacks the same.
    ASSERT_EQ(shell("cd '" + temp.full("src") + "' && zip -qr ../byzip.zip MyPkg/externals MyPkg/package-info.json"), 0);
    fs::create_directories(temp.full("out3"));
    ASSERT_EQ(unzip(temp.full("byzip.zip"), temp.full("out3")), 0);
    EXPECT_EQ(temp.text("out3/MyPkg/externals/deep/a.txt"), "alpha");
}

TEST_F(Qorzlib, SnapshotsKnowTheirProjectFile) {
    fs::create_directories(temp.full("Song/patchers"));
    temp.put("Song/Song.qorproj", "{}");
    temp.put("Song/patchers/main.qorpat", "{}");
    const std::string archive = temp.full("Song.zip");
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("qorzip"), temp.full("Song").c_str(), archive.c_str())), 0);
    char name[qor::archive::kNameBuffer] = "junk";
    int16_t folder = 0;
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("unqorzip"), archive.c_str(), temp.full("out").c_str(), name,
                                     &folder)), 0);
    EXPECT_STREQ(name, "Song.qorproj");
    EXPECT_NE(folder, 0);
    EXPECT_EQ(temp.text("out/Song/patchers/main.qorpat"), "{}");

    write_zip(archive, {{"Other/readme.txt", "no project"}});
    // name and folder still hold the values of the first archive, so the empty name and the 0
    // below prove that both are cleared when no project file is found.
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("unqorzip"), archive.c_str(), temp.full("out").c_str(), name,
                                     &folder)), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(folder, 0);
}

TEST(ArchiveEntries, OneTopFolderOrLooseFilesButNeverSeveral) {
    using qor::archive::Entry;
    // One shared first component is the top. Files at the root give an empty top but are accepted,
    // so ok and top have to be read together: two different tops, or no entries, also leave top
    // empty.
    struct Case {
        std::vector<std::string> names;
        bool ok;
        const char *top;
    } cases[] = {
        {{"MyPkg-1.2/", "MyPkg-1.2/package-info.json", "MyPkg-1.2/externals/x"}, true, "MyPkg-1.2"},
        {{"package-info.json", "externals/", "externals/x"}, true, ""},
        {{"A/x", "B/y"}, false, ""},
        {{}, false, ""},
    };
    for (const Case &c : cases) {
        std::vector<Entry> entries;
        for (const std::string &n : c.names)
            entries.push_back({n, 0, false});
        std::string top;
        EXPECT_EQ(qor::archive::single_top(entries, top), c.ok) << c.names.size();
        EXPECT_EQ(top, c.top);
    }
}

} // namespace
} // namespace qor::test::archive
