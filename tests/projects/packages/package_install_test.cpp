// Installing packages from archives made by the system's zip, by the
// archive object and by hand, replacing installed ones, removing them now
// or at the next start, and the pending-operations file across a restart.
#include "tests/projects/archive/zip_bytes.h"
#include "tests/projects/packages/package_fixture.h"

#include "projects/archive/qorzlib.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/dictionaryfile.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <chrono>
#include <cstring>
#include <set>

namespace qor::test::packages {
namespace {

using archive::RawEntry;
using archive::write_zip;

// Lists what lies below a root as relative paths, with "@" after a symlink. It records names, not
// contents, so two equal trees can still hold different bytes; tests that care about contents also
// read a file. A root that doesn't exist sets the error code, the loop never runs and the set is
// empty.
std::set<std::string> tree_of(const std::string &root) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        out.insert(fs::relative(it->path(), root, ec).generic_string() + (it->is_symlink() ? "@" : ""));
    return out;
}

// A file that can't be opened reads as an empty string, so comparing the result with expected text
// also checks that the file is there.
std::string text_of_file(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds to the shared fixture the two folders the installer leaves beside the package roots, the
// backups of replaced packages and the pending operations, plus a temporary folder in which tests
// build sources and archives.
class PackageInstall : public PackageFixture {
protected:
    // The base class must run first, because it takes the lock on the roots and fills in
    // installed, from which the backup folder's path is derived.
    void SetUp() override {
        PackageFixture::SetUp();
        const std::string product = fs::path(installed).parent_path().string();
        removed = product + "/Packages (removed)";
        int16_t prefs = 0;
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        pending = native(prefs, "packages_install");
        // Needs both paths set. Anything left by a run that was cut short goes here, as tests
        // check that these folders don't exist or count what is in them.
        tidy();
        fs::create_directories(temp.full("src"));
    }
    void TearDown() override {
        PackageFixture::TearDown();
        tidy();
    }
    // A folder that was never made is no error here, so this works both before and after a test.
    void tidy() {
        std::error_code ignored;
        fs::remove_all(removed, ignored);
        fs::remove_all(pending, ignored);
    }
    // A package folder in the sources, its files given by relative name.
    void source(const std::string &folder, const std::vector<std::pair<std::string, std::string>> &files) {
        // Names may hold subfolders, such as "help/v.txt"; put makes the folders on the way.
        for (auto &[name, bytes] : files)
            put(temp.full("src/" + folder + "/" + name), bytes);
    }
    // The system's zip of a source folder, as a person would make one.
    std::string zip_folder(const std::string &folder, const std::string &archive) {
        const std::string file = temp.full(archive);
        // Changing into src first makes the entries start with the folder's own name, for example
        // "MyPkg-1.2/package-info.json". zip adds to an archive that already exists, so a test
        // gives each archive its own file name.
        EXPECT_EQ(std::system(("cd '" + temp.full("src") + "' && zip -qr '" + file + "' '" + folder + "'").c_str()), 0);
        return file;
    }
    int16_t temp_id() { return id_of(temp.dir); }
    // Passes on just the file name together with the temporary folder's path id, so the archive
    // must lie directly in that folder, whatever path is given. The tests expect 0 for installed,
    // 1 for put off to the next start and -1 for refused.
    qlong unpack(const std::string &archive, qlong replace = 0, qlong mark = 0) {
        return packages_unpack(fs::path(archive).filename().c_str(), temp_id(), replace, mark);
    }
    // Looks for direct children whose name begins with the staging prefix; rfind with position 0
    // matches at the start alone. A missing installation folder counts as nothing left.
    static bool staging_left(const std::string &installation) {
        std::error_code ec;
        for (fs::directory_iterator it(installation, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind(".qorinstall-", 0) == 0)
                return true;
        return false;
    }
    // What a new start of the program does: a fresh table, then the pass.
    static void restart() {
        // The order matters: the table is emptied, the pending installs and deletions are carried
        // out on disk, and then the table is built from the folders as they now stand. Building
        // before the pass would list packages about to go and miss those about to arrive.
        qor::packages::reset();
        packages_startup();
        packages_path_build();
    }

    TempFolder temp{"qor_pkgs"};
    std::string removed, pending;
};

// Three archive shapes must end up in a folder named by the package information: a top folder with
// another name (MyPkg-1.2 becomes MyPkg), an archive built by the archive object, and one with no
// top folder at all.
TEST_F(PackageInstall, ArchivesInstallAsThePackageTheyName) {
    source("MyPkg-1.2", {{"package-info.json", R"({"name": "MyPkg", "version": "1.2.0"})"},
                         {"externals/mypkg-thing.qorpat", "{}"}});
    source("Made", {{"package-info.json", R"({"name": "Made"})"}, {"help/made.qorpat", "{}"}});
    source("Loose", {{"package-info.json", R"({"name": "LooseFiles"})"}, {"patchers/loose.qorpat", "{}"}});
    std::string why;
    ASSERT_EQ(qor::archive::build(temp.full("src/Made"), temp.full("made.qorpack"), why), 0) << why;
    const std::string loose = temp.full("loose.qorpack");
    // Zipping "." from inside the folder leaves package-info.json at the archive's root, so the
    // package name can't come from a top folder.
    ASSERT_EQ(std::system(("cd '" + temp.full("src/Loose") + "' && zip -qr '" + loose + "' .").c_str()), 0);
    struct Case {
        std::string archive;
        const char *package, *file;
    } cases[] = {
        {zip_folder("MyPkg-1.2", "mypkg.qorpack"), "MyPkg", "externals/mypkg-thing.qorpat"},
        {temp.full("made.qorpack"), "Made", "help/made.qorpat"},
        {loose, "LooseFiles", "patchers/loose.qorpat"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(unpack(c.archive), 0) << c.archive;
        EXPECT_TRUE(fs::exists(installed + "/" + c.package + "/" + c.file)) << c.package;
        EXPECT_TRUE(fs::exists(installed + "/" + c.package + "/package-info.json")) << c.package;
        // unpack is followed by no build here, so the install itself must have entered the package
        // in the table. The assertion stops the test before the lookups below run on a missing
        // package.
        ASSERT_NE(find(c.package), nullptr) << c.package;
        EXPECT_EQ(info_long(c.package, "domain"), 4) << c.package;
        EXPECT_EQ(info_long(c.package, "removable"), 1) << c.package;
        EXPECT_EQ(packages_getactivedomain(c.package), 4) << c.package;
        EXPECT_EQ(packages_getenable(c.package), 1) << c.package;
    }
    EXPECT_FALSE(fs::exists(installed + "/MyPkg-1.2"));
    EXPECT_FALSE(staging_left(installed));
    // The installed package's folders are searched at once.
    char name[PATH_FILENAME_MAX] = "mypkg-thing.qorpat";
    int16_t where = 0;
    uint32_t type = 0;
    EXPECT_EQ(locatefile_extended(name, &where, &type, nullptr, 0), 0);
    EXPECT_EQ(where, id_of(installed + "/MyPkg/externals"));
    // Opening the document is what a person does: it reaches the installer.
    source("Opened", {{"package-info.json", R"({"name": "Opened"})"}});
    zip_folder("Opened", "opened.qorpack");
    // The null result alone says little; the folder and the table entry checked next show that the
    // installer ran.
    EXPECT_EQ(menuload_doload("opened.qorpack", temp_id(), FOURCC('q', 'P', 'a', 'k'), FOURCC('q', 'P', 'a', 'k')),
              nullptr);
    EXPECT_TRUE(fs::exists(installed + "/Opened/package-info.json"));
    EXPECT_NE(find("Opened"), nullptr);
    // A document of an installed package installs nothing and leaves the
    // package disabled, as it stands.
    const std::set<std::string> before = tree_of(installed);
    PostCapture posts;
    // replace is 0, so an archive of a package that exists is refused. The same package answered 1
    // to packages_getenable after its install above and answers 0 after this call, while its files
    // stay untouched.
    EXPECT_EQ(unpack(cases[0].archive), -1);
    EXPECT_TRUE(posts.contains("'MyPkg' is installed already"));
    EXPECT_EQ(tree_of(installed), before);
    EXPECT_EQ(packages_getenable("MyPkg"), 0);
}

TEST_F(PackageInstall, TheFirstInstallOfAFreshAccountMakesItsFolders) {
    // No Documents folder yet, as in a new account: the one there is set
    // aside for this test and put back after it.
    const std::string documents = fs::path(installed).parent_path().parent_path().string();
    const std::string aside = documents + ".aside";
    fs::rename(documents, aside);
    source("First", {{"package-info.json", R"({"name": "First"})"}});
    // Results are kept in variables and checked at the end, so that the real Documents folder is
    // back in place before any expectation is evaluated.
    const qlong answer = unpack(zip_folder("First", "first.qorpack"));
    const bool made = fs::exists(installed + "/First/package-info.json");
    // The folder made by the install has to go first, since a rename onto a folder with contents
    // fails.
    fs::remove_all(documents);
    fs::rename(aside, documents);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(made);
}

TEST_F(PackageInstall, RefusedArchivesWriteNothingAnywhere) {
    // Valid information shared by the path cases, so that the extra entry is what gets the archive
    // refused and not its name.
    const std::string info = R"({"name": "Evil"})";
    // Each case pairs the entries of one archive with a part of the message expected for it. An
    // empty entry list stands for a file that isn't a zip archive. The oversized case pads with 1
    // << 20 = 1048576 spaces, which together with the JSON around them exceeds 1 MiB.
    struct Case {
        const char *why;
        std::vector<RawEntry> entries;
        const char *post;
    } cases[] = {
        {"parent", {{"Evil/package-info.json", info}, {"../x", "evil"}}, "would be written outside"},
        {"absolute", {{"Evil/package-info.json", info}, {"/abs/x", "evil"}}, "would be written outside"},
        {"climbing", {{"Evil/package-info.json", info}, {"Evil/../../x", "evil"}}, "would be written outside"},
        {"drive", {{"Evil/package-info.json", info}, {"C:\\x", "evil"}}, "would be written outside"},
        {"backslash", {{"Evil/package-info.json", info}, {"..\\x", "evil"}}, "would be written outside"},
        {"through a link",
         {{"Evil/package-info.json", info}, {"Evil/lnk", "/tmp", 0120777}, {"Evil/lnk/x", "evil"}},
         "behind a link"},
        {"two top folders", {{"Evil/package-info.json", info}, {"Other/x", "evil"}}, "more than one top folder"},
        {"climbing name", {{"Evil/package-info.json", R"({"name": "../../x"})"}}, "invalid package name '../../x'"},
        {"dot name", {{"Evil/package-info.json", R"({"name": ".."})"}}, "invalid package name '..'"},
        {"slash name", {{"Evil/package-info.json", R"({"name": "a/b"})"}}, "invalid package name 'a/b'"},
        {"long name", {{"Evil/package-info.json", "{\"name\": \"" + std::string(256, 'n') + "\"}"}},
         "invalid package name"},
        {"no name", {{"Evil/package-info.json", R"({"version": "1.0.0"})"}}, "is missing package name"},
        {"not an object", {{"Evil/package-info.json", R"(["Evil"])"}}, "is not a JSON object"},
        {"no information", {{"Evil/readme.txt", "hello"}}, "holds no package-info.json"},
        {"information too large",
         {{"Evil/package-info.json", "{\"name\": \"Evil\", \"pad\": \"" + std::string(1 << 20, ' ') + "\"}"}},
         "larger than 1 MiB"},
        {"not a zip archive", {}, "can't read"},
    };
    // Made before the snapshot, so that the installation folder itself can't show up as a
    // difference.
    folder(installed);
    int n = 0;
    // The archives are written before the snapshots are taken, as they lie in the temporary folder
    // that is compared. The counter names them evil0, evil1 and so on, and the second loop counts
    // again in the same order.
    for (const Case &c : cases) {
        const std::string archive = temp.full("evil" + std::to_string(n++) + ".qorpack");
        if (c.entries.empty())
            put(archive, "not a zip archive at all");
        else
            write_zip(archive, c.entries);
    }
    const std::string home = std::getenv("HOME");
    const std::set<std::string> before = tree_of(home), tmp_before = tree_of(temp.dir);
    n = 0;
    for (const Case &c : cases) {
        // A new capture for each case, so that a message from an earlier archive can't satisfy
        // this one.
        PostCapture posts;
        EXPECT_EQ(unpack(temp.full("evil" + std::to_string(n++) + ".qorpack")), -1) << c.why;
        EXPECT_TRUE(posts.contains(c.post)) << c.why;
        EXPECT_EQ(find("Evil"), nullptr) << c.why;
    }
    EXPECT_EQ(tree_of(home), before);
    EXPECT_EQ(tree_of(temp.dir), tmp_before);
    // The absolute entry points outside both compared trees, so it needs its own check.
    EXPECT_FALSE(fs::exists("/abs/x"));
}

// Walks one package through successive replacements, each step relying on the state the last one
// left: v.txt goes from "one" to "two" to "three" and back to "two", and the backup folder from
// missing to one archive and then two.
TEST_F(PackageInstall, ReplacingDeletesOwnInstallsAndKeepsWhatTheUserChanged) {
    source("MyPkg", {{"package-info.json", R"({"name": "MyPkg", "version": "1.0.0"})"}, {"help/v.txt", "one"}});
    const std::string one = zip_folder("MyPkg", "one.qorpack");
    put(temp.full("src/MyPkg/help/v.txt"), "two");
    const std::string two = zip_folder("MyPkg", "two.qorpack");
    put(temp.full("src/MyPkg/help/v.txt"), "three");
    const std::string three = zip_folder("MyPkg", "three.qorpack");

    ASSERT_EQ(unpack(one, 1, 1), 0);
    dictionary *info = nullptr;
    // Reads the information file from disk and not the table, which shows that the mark and the
    // date were written into the installed package.
    ASSERT_EQ(dictionary_read("package-info.json", id_of(installed + "/MyPkg"), &info), 0);
    qlong mark = 0, date = 0;
    dictionary_getlong(info, gensym("q52install"), &mark);
    dictionary_getlong(info, gensym("installdate"), &date);
    object_free(info);
    EXPECT_EQ(mark, 1);
    // The stored date counts seconds from a start 2082844800 seconds before the Unix epoch, so
    // that much is added to the current time. Five seconds of leeway cover the time the install
    // takes.
    const qlong now = qlong(std::time(nullptr)) + 2082844800;
    EXPECT_LE(std::llabs(date - now), 5);
    // The starting point for the check further down: a package just installed counts as
    // unmodified, although the installer added its own keys to package-info.json.
    EXPECT_EQ(packages_ismodified("MyPkg"), 0);

    // Unchanged and ours: replaced without a backup.
    ASSERT_EQ(unpack(two, 1, 1), 0);
    EXPECT_EQ(text_of_file(installed + "/MyPkg/help/v.txt"), "two");
    EXPECT_FALSE(fs::exists(removed));

    // Changed by the user: archived before it goes.
    const std::string changed = installed + "/MyPkg/help/v.txt";
    // Moves the modification time by a minute and leaves the bytes as they are, so the time alone
    // must be enough to count as a change.
    fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(60));
    {
        PostCapture posts;
        EXPECT_EQ(packages_ismodified("MyPkg"), 1);
        EXPECT_TRUE(posts.contains("Modified file " + changed + " found"));
    }
    ASSERT_EQ(unpack(three, 1, 1), 0);
    EXPECT_EQ(text_of_file(changed), "three");
    std::vector<fs::path> backups;
    for (const auto &e : fs::directory_iterator(removed))
        backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    const std::string backup = backups[0].filename().string();
    EXPECT_EQ(backup.rfind("MyPkg_", 0), 0u) << backup;
    EXPECT_EQ(backups[0].extension(), ".qorpack");
    EXPECT_EQ(backup.find_first_of(" :/,"), std::string::npos) << backup;
    EXPECT_EQ(std::system(("unzip -tq '" + backups[0].string() + "' > /dev/null").c_str()), 0);
    // Finds the line "two" under MyPkg/ in the backup: the archive was made from the old contents
    // before "three" replaced them, and it keeps the package's folder on top.
    EXPECT_EQ(std::system(("unzip -p '" + backups[0].string() + "' MyPkg/help/v.txt | grep -qx two").c_str()), 0);

    // A folder another program put there is kept the same way, beside the
    // first backup even within the same second.
    put(installed + "/MyPkg/package-info.json", R"({"name": "MyPkg"})");
    // The information file just written carries neither mark nor install date, so the package no
    // longer counts as the installer's own and must be backed up.
    ASSERT_EQ(unpack(two, 1, 0), 0);
    EXPECT_EQ(text_of_file(changed), "two");
    EXPECT_EQ(tree_of(removed).size(), 2u);

    // An archive that fails while unpacking leaves the installed package.
    write_zip(temp.full("short.qorpack"), {{"MyPkg/package-info.json", R"({"name": "MyPkg"})"},
                                           {"MyPkg/help/v.txt", "0123456789", 0100644, 4}});
    // Taken after the replacements above, so equal trees afterwards mean that no staging folder,
    // no lost file and no third backup came from the failed install. The text check at the end
    // covers the contents, which the trees don't show.
    const std::set<std::string> before = tree_of(installed), kept = tree_of(removed);
    EXPECT_EQ(unpack(temp.full("short.qorpack"), 1, 1), -1);
    EXPECT_EQ(tree_of(installed), before);
    EXPECT_EQ(tree_of(removed), kept);
    EXPECT_EQ(text_of_file(changed), "two");
}

TEST_F(PackageInstall, ForcedRestartInstallsAtTheNextStart) {
    source("Later", {{"package-info.json", R"({"name": "Later", "package_extra": {"forcerestart": 1}})"},
                     {"patchers/later.qorpat", "{}"}});
    const std::string archive = zip_folder("Later", "later.qorpack");
    PostCapture posts;
    // The forcerestart value in the package information turns an otherwise ordinary install into a
    // scheduled one: the answer is 1, the archive is put in the pending folder and nothing appears
    // among the installed packages.
    EXPECT_EQ(unpack(archive), 1);
    EXPECT_TRUE(posts.contains("package installer: scheduling 'Later' for installation on restart"));
    EXPECT_FALSE(fs::exists(installed + "/Later"));
    EXPECT_TRUE(fs::exists(pending + "/later.qorpack"));
    const std::string file = text_of_file(pending + "/packages_install.json");
    EXPECT_NE(file.find(R"("install")"), std::string::npos) << file;
    EXPECT_NE(file.find("["), std::string::npos) << file;
    EXPECT_NE(file.find("later.qorpack"), std::string::npos) << file;

    // An install cut short leaves its hidden staging folder: no package,
    // and gone at the next start.
    put(installed + "/.qorinstall-1-0/package-info.json", R"({"name": "Half"})");
    // The staging folder holds valid package information, so its name is what must keep it out of
    // the table. Both the name inside the file and the folder's name are looked up.
    build();
    EXPECT_EQ(find("Half"), nullptr);
    EXPECT_EQ(find(".qorinstall-1-0"), nullptr);

    restart();
    EXPECT_FALSE(fs::exists(installed + "/.qorinstall-1-0"));
    EXPECT_TRUE(fs::exists(installed + "/Later/patchers/later.qorpat"));
    EXPECT_FALSE(fs::exists(pending));
    ASSERT_NE(find("Later"), nullptr);
    // info_long answers -99 for a missing package or key, so 0 is a value really stored: unpack
    // was called with mark 0, and the later start must still know that.
    EXPECT_EQ(info_long("Later", "q52install"), 0); // the record tells the place
    EXPECT_NE(info_long("Later", "installdate"), -99);
    EXPECT_EQ(packages_getenable("Later"), 1);
}

TEST_F(PackageInstall, RemovalNowOrAtTheNextStartAndOnlyOfInstalledPackages) {
    source("Plain", {{"package-info.json", R"({"name": "Plain"})"}, {"help/plain.qorpat", "{}"}});
    // Differs from Plain in holding externals/thing.wqo, and that makes its removal wait for the
    // next start: Plain answers 0 and is gone at once, Coded answers 1 and stays on disk.
    source("Coded", {{"package-info.json", R"({"name": "Coded"})"}, {"externals/thing.wqo", "code"}});
    ASSERT_EQ(unpack(zip_folder("Plain", "plain.qorpack")), 0);
    ASSERT_EQ(unpack(zip_folder("Coded", "coded.qorpack")), 0);
    put(primary + "/Rooted/package-info.json", R"({"name": "Rooted"})");
    // Rooted was put into the primary root by hand, so it enters the table only with this build.
    // Without it the refusal below would merely repeat the unknown-package case.
    build();

    EXPECT_EQ(packages_removepackage(gensym("Rooted")), -1);
    EXPECT_EQ(packages_removepackage(gensym("Nowhere")), -1);
    EXPECT_TRUE(fs::exists(primary + "/Rooted"));

    EXPECT_EQ(packages_removepackage(gensym("Plain")), 0);
    EXPECT_FALSE(fs::exists(installed + "/Plain"));
    EXPECT_EQ(find("Plain"), nullptr);

    {
        PostCapture posts;
        EXPECT_EQ(packages_removepackage(gensym("Coded")), 1);
        EXPECT_TRUE(posts.contains("package installer: scheduling for deletion on restart"));
    }
    // Table and disk differ on purpose until the restart: the package can't be found any more, but
    // its files are still there.
    EXPECT_EQ(find("Coded"), nullptr);
    EXPECT_TRUE(fs::exists(installed + "/Coded/externals/thing.wqo"));
    build(); // the removed set keeps it out while its folder waits
    EXPECT_EQ(find("Coded"), nullptr);
    EXPECT_NE(text_of_file(pending + "/packages_install.json").find("Coded"), std::string::npos);

    // The reset empties the table first, so the pass must have deleted the folder by the time the
    // build reads the roots, or Coded would come back. Rooted is found again, which shows that the
    // build did run.
    restart();
    EXPECT_FALSE(fs::exists(installed + "/Coded"));
    EXPECT_EQ(find("Coded"), nullptr);
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_NE(find("Rooted"), nullptr);
}

TEST_F(PackageInstall, PendingOperationsNamingOtherFoldersAreRefused) {
    put(temp.full("victim/keep.txt"), "keep");
    // Gives "Safe/.." an existing folder to climb out of; resolved, that path would be the
    // installation folder itself.
    folder(installed + "/Safe");
    const std::string outside = fs::relative(temp.full("victim"), pending).string();
    // The install list names an archive outside the pending folder and one that doesn't exist; the
    // remove list holds a path climbing to the victim folder, the parent folder and a path that
    // leads back up through Safe.
    put(pending + "/packages_install.json",
        R"({"install": ["../)" + fs::path(temp.full("x.qorpack")).filename().string() + R"(", "missing.qorpack"],)"
        R"( "remove": [")" + outside + R"(", "..", "Safe/.."]})");
    PostCapture posts;
    restart();
    EXPECT_TRUE(posts.contains("invalid package name"));
    EXPECT_TRUE(posts.contains("is not a file in packages_install"));
    EXPECT_EQ(text_of_file(temp.full("victim/keep.txt")), "keep");
    EXPECT_TRUE(fs::exists(installed + "/Safe"));
    // Refused operations aren't kept for another try: the pending folder goes even though nothing
    // in it could be carried out.
    EXPECT_FALSE(fs::exists(pending));
}

} // namespace
} // namespace qor::test::packages
