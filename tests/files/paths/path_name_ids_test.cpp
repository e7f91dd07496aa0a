// Full names of items in folders and the folders and names of full names:
// which answers need the item to exist, and the UTF-16, absolute and
// record forms of the same names.
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "qor/path.h"
#include "qor/sysmem.h"
#include "qor/sysfile.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Checks how a folder id plus an item name becomes a full name, and how a full name becomes an id
// and a name again, in program, native, UTF-16 and record form. SetUp makes one real folder and
// takes both its id and the program's spelling of its name. The tests build expected program names
// with program() and expected native names with temp.full(), so the two spellings must not be
// mixed. Failing calls are often checked for what they leave in their outputs too, not just for
// their result.
class PathNameIds : public ::testing::Test {
protected:
    void SetUp() override {
        temp.put("here.txt", "x");
        fs::create_directory(temp.full("sub"));
        // A fatal failure here keeps the test body from running, so the tests can rely on a folder
        // id that was really found.
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
        // The empty item name asks for the folder itself.
        ASSERT_EQ(path_topathname(folder, "", folder_name), 0);
    }
    // The program's full name of an item of the test folder.
    std::string program(const std::string &name) const {
        std::string full = folder_name;
        if (full.back() != '/')
            full += '/';
        return full + name;
    }
    qor::test::TempFolder temp{"qor_nameids"};
    int16_t folder = 0;
    char folder_name[PATH_CHARS_MAX];
};

// A name of a file still to be made is a potential name only: the full
// name of an existing file is what path_topathname answers.
TEST_F(PathNameIds, ExistenceDecidesOnlyWhereAsked) {
    // Only "gone.txt" changes its answer with must_exist. "../x" and "a/b" fail even as potential
    // names, because the name has to be a single item directly in the folder.
    struct Case {
        const char *name;
        qlong must_exist;
        qerr expected;
    } cases[] = {
        {"here.txt", 1, 0}, {"here.txt", 0, 0}, {"gone.txt", 0, 0}, {"gone.txt", 1, -1},
        {"sub", 1, 0},      {"", 1, 0},         {"../x", 0, -1},    {"a/b", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.must_exist ? " required" : " potential"));
        char full[PATH_CHARS_MAX];
        EXPECT_EQ(path_topotentialname(folder, c.name, full, c.must_exist), c.expected);
        // The empty name is left out because program("") would end in a separator that the
        // folder's own name need not have.
        if (c.expected == 0 && c.name[0]) {
            EXPECT_EQ(std::string(full), program(c.name));
        }
        if (c.must_exist) {
            EXPECT_EQ(path_topathname(folder, c.name, full), c.expected);
        }
    }
    char full[PATH_CHARS_MAX];
    EXPECT_EQ(path_topathname(folder, "gone.txt", full), -1);
    // Dropping the demand for existence does not excuse an id that names no folder, nor a missing
    // output buffer.
    EXPECT_EQ(path_topotentialname(-30000, "here.txt", full, 0), -1);
    EXPECT_EQ(path_topotentialname(folder, "here.txt", nullptr, 0), -1);
}

TEST_F(PathNameIds, PotentialFullNamesNeedOnlyTheirFolder) {
    int16_t path = 0;
    char name[PATH_FILENAME_MAX];
    EXPECT_EQ(path_frompotentialpathname(program("new.txt").c_str(), &path, name), 0);
    EXPECT_EQ(path, folder);
    EXPECT_STREQ(name, "new.txt");
    // The name accepted as potential three lines up is refused where the file itself must exist.
    EXPECT_EQ(path_frompathname(program("new.txt").c_str(), &path, name), -1);
    EXPECT_EQ(path_frompotentialpathname(program("nofolder/new.txt").c_str(), &path, name), -1);
    // An existing folder is taken whole: path becomes the id of "sub" itself and name is empty,
    // instead of the parent's id with "sub" as the name.
    EXPECT_EQ(path_frompotentialpathname(program("sub").c_str(), &path, name), 0);
    EXPECT_NE(path, folder);
    EXPECT_STREQ(name, "");
}

TEST_F(PathNameIds, UnicodeNamesBothWays) {
    const std::string accented = "caf\xc3\xa9.txt";
    temp.put(accented, "x");
    uint16_t *text = nullptr;
    qlong length = 0;
    ASSERT_EQ(path_topotentialunicodename(folder, accented.c_str(), &text, &length), 0);
    ASSERT_NE(text, nullptr);
    const std::string native = temp.full(accented);
    // The length counts UTF-16 units without a terminator. The one unit saved is the accented
    // letter, so this holds only while the temporary folder's own name is plain ASCII.
    EXPECT_EQ(size_t(length), native.size() - 1); // two bytes of UTF-8, one unit
    int16_t path = 0;
    char name[PATH_FILENAME_MAX];
    EXPECT_EQ(path_fromunicodepathname(text, &path, name, 1), 0);
    EXPECT_EQ(path, folder);
    EXPECT_EQ(std::string(name), accented);
    // The text belongs to the caller. It has to be freed before the next call, which sets the same
    // pointer to null and would lose it.
    sysmem_freeptr(text);
    // Unlike path_topotentialname without must_exist, the UTF-16 form fails for a file that does
    // not exist.
    EXPECT_EQ(path_topotentialunicodename(folder, "gone.txt", &text, &length), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(path_fromunicodepathname(nullptr, &path, name, 0), -1);
}

TEST_F(PathNameIds, AbsoluteSystemPathOfAFileToBe) {
    char native[PATH_CHARS_MAX];
    ASSERT_EQ(path_toabsolutesystempath(folder, "later.txt", native), 0);
    // The answer is the native name, without the program's volume in front, and the file need not
    // exist.
    EXPECT_EQ(std::string(native), temp.full("later.txt"));
    EXPECT_EQ(path_toabsolutesystempath(-30000, "later.txt", native), -1);
}

TEST_F(PathNameIds, RecordsFromNames) {
    qor::PathObject record;
    ASSERT_EQ(qor::pathobject_fromstring(record, program("sub").c_str()), 0);
    EXPECT_EQ(record.name, temp.full("sub"));
    EXPECT_EQ(qor::pathobject_fromstring(record, program("here.txt").c_str()), -1);
    char back[PATH_CHARS_MAX];
    // The refused "here.txt" must have left the record alone: it still converts back to "sub".
    ASSERT_EQ(qor::pathobject_tostring(record, back), 0);
    EXPECT_EQ(std::string(back), program("sub"));

    // A link to a folder is that folder, unless the final link is kept.
    fs::create_directory_symlink(temp.full("sub"), temp.full("link"));
    char name[PATH_FILENAME_MAX];
    // With no flags the link is followed and used up, so the record is the target folder and no
    // name remains.
    ASSERT_EQ(qor::pathobject_parse(program("link").c_str(), record, name, 0), 0);
    EXPECT_EQ(record.ref.native, temp.full("sub"));
    EXPECT_STREQ(name, "");
    // Keeping the link stops one step earlier: the record is the folder that holds the link, and
    // "link" is handed back as the name.
    ASSERT_EQ(qor::pathobject_parse(program("link").c_str(), record, name,
                                    qor::PATHOBJECT_PARSE_KEEPLINK),
              0);
    EXPECT_EQ(record.ref.native, temp.dir);
    EXPECT_STREQ(name, "link");
    EXPECT_EQ(qor::pathobject_parse(program("gone.txt").c_str(), record, name, 0), -1);
}

TEST_F(PathNameIds, TheFileBehindAnOpenHandle) {
    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("here.txt", folder, &fh, PATH_READ_PERM), 0);
    char name[PATH_FILENAME_MAX];
    int16_t path = 0;
    EXPECT_EQ(path_infoforopensysfile(fh, name, &path), 0);
    EXPECT_STREQ(name, "here.txt");
    EXPECT_EQ(path, folder);
    // A file deleted while open is no longer anywhere.
    fs::remove(temp.full("here.txt"));
    // path still holds the folder id from the call above, so the 0 shows that a failure clears it.
    EXPECT_EQ(path_infoforopensysfile(fh, name, &path), -1);
    EXPECT_EQ(path, 0);
    sysfile_close(fh);
    EXPECT_EQ(path_infoforopensysfile(nullptr, name, &path), -1);
}

// What this platform lacks answers failure and leaves nothing behind.
TEST_F(PathNameIds, ForeignReferencesAndResourceForksFail) {
    t_fsref ref;
    // Filling the reference with non-zero bytes makes the later check of hidden[0] prove that the
    // failing call cleared it.
    std::memset(&ref, 0x5a, sizeof ref);
    // Here 0 is the failing answer, meaning no folder id, while the calls below report failure as
    // -1.
    EXPECT_EQ(path_fromfsref(&ref), 0);
    EXPECT_EQ(path_tofsref(folder, "here.txt", &ref), -1);
    EXPECT_EQ(ref.hidden[0], 0);
    int16_t path = 7;
    char name[PATH_FILENAME_MAX] = "x";
    EXPECT_EQ(pathname_fromfsref(&path, name, &ref), -1);
    EXPECT_EQ(path, 0);
    EXPECT_STREQ(name, "");

    int16_t refnum = 3;
    EXPECT_EQ(path_openresfile("here.txt", folder, &refnum, PATH_READ_PERM), -1);
    EXPECT_EQ(refnum, 0);
    // Any pointer that is not null will do: it is only there to be overwritten with null and is
    // never used as an open file.
    filehandle fh = reinterpret_cast<filehandle>(&ref);
    EXPECT_EQ(path_openressysfile("here.txt", folder, &fh, PATH_READ_PERM), -1);
    EXPECT_EQ(fh, nullptr);
    EXPECT_EQ(path_createressysfile("made.rsrc", folder, 0, &fh), -1);
    EXPECT_EQ(fh, nullptr);
    EXPECT_FALSE(fs::exists(temp.full("made.rsrc")));
}

} // namespace
