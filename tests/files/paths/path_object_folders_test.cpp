// The folder records behind the well-known folders, and the application
// file found from the running code: each record names the folder its id
// names, a missing folder gives no record and no id, and a process whose
// executable cannot be read says so and finds nothing.
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "qor/path.h"
#include "support/post_capture.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using qor::PathObject;
using qor::test::PostCapture;

// Checks that the calls filling a folder record agree with the calls returning a folder id, and
// that the application file is found from the running process. native_of() turns an id into its
// native name, empty for none, so both sides compare as text. FolderRecords points HOME and
// XDG_CONFIG_HOME into a temporary folder to keep the user's own folders out of it. The
// application file found last is remembered between calls, so the order of calls in the AppFile
// tests matters.
std::string native_of(int16_t id) {
    std::string out;
    return id && qor::path_resolve(id, "", out) ? out : std::string();
}

// The real name of this process's file with links resolved, or an empty string on failure, which
// the tests check before they rely on it.
std::string executable() {
    char real[PATH_MAX];
    return ::realpath("/proc/self/exe", real) ? real : "";
}

class FolderRecords : public ::testing::Test {
protected:
    void SetUp() override {
        env_home.emplace("HOME", temp.dir);
        env_config.emplace("XDG_CONFIG_HOME", temp.full(".config"));
    }
    // The settings end in the reverse order of SetUp, while the temporary folder they point to
    // still exists.
    void TearDown() override {
        env_config.reset();
        env_home.reset();
    }
    qor::test::TempFolder temp{"qor_records"};
    // Being optional lets SetUp create them and lets a test put another HOME in place halfway.
    std::optional<ScopedEnv> env_home, env_config;
};

// Each record agrees with its id function: the same folder when found,
// nothing for both when missing.
TEST_F(FolderRecords, EachRecordNamesTheFolderOfItsId) {
    struct Case {
        const char *name;
        qerr (*record)(PathObject &);
        int16_t (*id)();
    } cases[] = {
        {"user", qor::pathobject_userfolder, path_userfolder},
        {"desktop", qor::pathobject_desktopfolder, path_desktopfolder},
        {"temporary", qor::pathobject_tempfolder, path_tempfolder},
        {"resources", qor::path_getresourcespathobject, path_resourcespath},
        {"support", qor::path_getplugpaths, path_getsupportpath},
    };
    // The pass without a desktop must come first: the folder made in the second pass stays, and
    // the checks after the loop need it.
    for (bool with_desktop : {false, true}) {
        if (with_desktop)
            fs::create_directory(temp.full("Desktop"));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (with_desktop ? " with desktop" : ""));
            PathObject p;
            // A stale id shows that a failing call really clears the record instead of leaving it
            // untouched.
            p.id = 99;
            const qerr err = c.record(p);
            const int16_t id = c.id();
            if (id == 0) {
                EXPECT_NE(err, 0);
                EXPECT_EQ(p.id, 0);
                EXPECT_TRUE(p.ref.native.empty());
                continue;
            }
            ASSERT_EQ(err, 0);
            // A record may leave its id at 0 although the folder was found; pathobject_genpath_dir
            // below must give the right id either way.
            EXPECT_TRUE(p.id == 0 || p.id == id);
            EXPECT_EQ(p.ref.native, native_of(id));
            EXPECT_TRUE(p.ref.folder);
            EXPECT_EQ(qor::pathobject_genpath_dir(p), id);
        }
    }
    PathObject p;
    ASSERT_EQ(qor::pathobject_userfolder(p), 0);
    EXPECT_EQ(p.ref.native, temp.dir);
    ASSERT_EQ(qor::pathobject_desktopfolder(p), 0);
    EXPECT_EQ(p.ref.native, temp.full("Desktop"));
    ASSERT_EQ(qor::pathobject_tempfolder(p), 0);
    // This folder follows XDG_CONFIG_HOME, so it lies inside the test's own ".config".
    EXPECT_EQ(p.ref.native, temp.full(".config/Vantrell/qor/Settings/temp64-qor"));
}

TEST_F(FolderRecords, AMissingHomeOrDesktopGivesNoRecord) {
    // emplace destroys the earlier setting before making the new one, so the two never overlap.
    // The folder "gone" is never created.
    env_home.emplace("HOME", temp.full("gone"));
    PathObject p;
    p.id = 7;
    EXPECT_NE(qor::pathobject_userfolder(p), 0);
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(path_userfolder(), 0);
    // The desktop is missing here because the home folder that would hold it is missing.
    EXPECT_NE(qor::pathobject_desktopfolder(p), 0);
    EXPECT_EQ(path_desktopfolder(), 0);
}

TEST_F(FolderRecords, TheTemporaryFolderKeepsItsContentsAfterTheFirstUse) {
    PathObject first, second;
    ASSERT_EQ(qor::pathobject_tempfolder(first), 0);
    ASSERT_NE(first.id, 0);
    const std::string kept = first.ref.native + "/kept.txt";
    // put() is given names relative to the temporary folder, so the absolute native name is cut
    // down first.
    temp.put(fs::path(kept).lexically_relative(temp.dir).string(), "kept");
    // The second use must find the same folder under the same id and must not empty it.
    ASSERT_EQ(qor::pathobject_tempfolder(second), 0);
    EXPECT_EQ(second.id, first.id);
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(FolderRecords, TheSupportRecordIsTheFirstCandidateThatExists) {
    // Only the application folder is sure to exist here; with no
    // "resources" in it, it is the support folder itself.
    PathObject p;
    ASSERT_EQ(qor::path_getplugpaths(p), 0);
    const std::string app = native_of(path_getapppath());
    ASSERT_FALSE(app.empty());
    // For an application folder "/opt/x/bin" this is "/opt/x/share/qor".
    const std::string share = fs::path(app).parent_path().string() + "/share/qor";
    // Either folder would be an earlier candidate than the application folder, so the expectation
    // below would not hold on such a machine.
    if (fs::exists(share) || fs::exists(app + "/resources"))
        GTEST_SKIP() << "an installed support folder stands beside the tests";
    EXPECT_EQ(p.ref.native, app);
}

class AppFile : public ::testing::Test {};

TEST_F(AppFile, TheRunningExecutableIsTheApplicationFile) {
    const std::string exe = executable();
    ASSERT_FALSE(exe.empty());
    const PathObject folder = qor::path_juv_apppath();
    ASSERT_NE(folder.id, 0);
    EXPECT_EQ(native_of(folder.id), fs::path(exe).parent_path().string());
    // The old text must be replaced completely by the answer.
    char name[PATH_CHARS_MAX] = "stale";
    ASSERT_EQ(path_juv_getapppath(name), 0);
    // The program's form is the volume name followed by the absolute native name: "/opt/x/bin/app"
    // becomes "Qor HD:/opt/x/bin/app".
    EXPECT_EQ(std::string(name), "Qor HD:" + exe);
    EXPECT_NE(path_juv_getapppath(nullptr), 0);
}

TEST_F(AppFile, AnExecutableThatCannotBeReadIsReportedAndFindsNothing) {
    qor::test::TempFolder temp{"qor_appfile"};
    temp.put("plain", "x");
    fs::create_symlink(temp.full("nowhere"), temp.full("dangling"));
    // Five ways to have no usable file: no name, a missing file, a folder, a link to nothing, and
    // a name longer than the system's path limit.
    const std::string bad[] = {"", temp.full("missing"), temp.dir, temp.full("dangling"),
                               std::string(5000, 'a')};
    for (const std::string &exe : bad) {
        SCOPED_TRACE(exe.substr(0, 80));
        // A new capture for each name makes the count of one message belong to this call alone.
        PostCapture cap;
        const PathObject folder = qor::path_juv_apppath_of(exe);
        EXPECT_EQ(folder.id, 0);
        EXPECT_TRUE(folder.ref.native.empty());
        EXPECT_EQ(cap.count("Could not locate the Qor executable. The Qor installation is "
                            "probably broken.",
                            PostCapture::kSystemLog),
                  1u);
    }
    // A file found anywhere is the answer, its folder's link resolved.
    fs::create_directory_symlink(temp.dir, temp.full("via"));
    const PathObject folder = qor::path_juv_apppath_of(temp.full("via/plain"));
    ASSERT_NE(folder.id, 0);
    EXPECT_EQ(native_of(folder.id), temp.dir);
    char name[PATH_CHARS_MAX];
    // No executable is passed here: the answer is the file found by the call above, with "via"
    // already replaced by the real folder.
    ASSERT_EQ(path_juv_getapppath(name), 0);
    EXPECT_EQ(std::string(name), "Qor HD:" + temp.full("plain"));
    // After a failure the running executable is looked for again.
    qor::path_juv_apppath_of("");
    // The failed call must have dropped the remembered "plain", or that name would come back here.
    // It also leaves the running executable as the remembered file for later tests.
    ASSERT_EQ(path_juv_getapppath(name), 0);
    EXPECT_EQ(std::string(name), "Qor HD:" + executable());
}

} // namespace
