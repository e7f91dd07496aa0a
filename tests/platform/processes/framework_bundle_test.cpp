// Frameworks as the platform keeps them: the program's own frameworks
// folder and the system-wide one, replaced by tests; a bundle found only
// by an absolute folder; its executable's place; loading, looking up and
// unloading.
#include "platform/processes/framework_bundle.h"
#include "platform/processes/stderr_capture.h"
#include "platform/system/os_facts.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace qor::platform;
using qor::test::TempFolder;

// Checks where framework folders lie, which folders count as bundles, and how a bundle's library
// is loaded, searched and unloaded. The folder settings are shared by the whole process, so
// FolderScope swaps them in its constructor and puts the previous pair back in its destructor. The
// bundle tests pass their folder explicitly and build it in a TempFolder. A bundle goes from
// creation through loading and lookup to release, and its library stays null until a load
// succeeds.
struct FolderScope {
    explicit FolderScope(const FrameworkFolders &f) : previous(frameworks_set_folders(f)) {}
    ~FolderScope() { frameworks_set_folders(previous); }
    FrameworkFolders previous;
};

TEST(FrameworkFolders, TheProgramsOwnFolderIsBesideItOrUnderItsPrefixAndTestsReplaceBoth) {
    const fs::path exe(executable_path());
    // This program has no "Frameworks" beside it: it stands as if installed.
    ASSERT_FALSE(fs::exists(exe.parent_path() / "Frameworks"));
    // Two parent steps drop the file name and its folder: /opt/x/bin/test gives
    // /opt/x/lib/qor/Frameworks.
    EXPECT_EQ(frameworks_folder(),
              (exe.parent_path().parent_path() / "lib/qor/Frameworks").lexically_normal().string());
    EXPECT_EQ(system_frameworks_folder(), "/usr/lib/qor/Frameworks");
    {
        FolderScope scope({"/tmp/own", "/tmp/wide"});
        EXPECT_EQ(frameworks_folder(), "/tmp/own");
        EXPECT_EQ(system_frameworks_folder(), "/tmp/wide");
    }
    EXPECT_EQ(system_frameworks_folder(), "/usr/lib/qor/Frameworks");
}

TEST(FrameworkBundles, ABundleIsAFolderFoundByAnAbsoluteFolderOnly) {
    TempFolder folder{"qor_bundles"};
    fs::create_directories(folder.full("Tool.framework/Contents/Linux"));
    folder.put("Plain.framework", "a file, not a bundle");
    Bundle *bundle = bundle_create(folder.dir, "Tool.framework");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->path, folder.full("Tool.framework"));
    // Creating a bundle loads nothing; the folder has no library in it yet and is still accepted.
    EXPECT_EQ(bundle->library, nullptr);
    bundle_release(bundle);

    EXPECT_EQ(bundle_create(folder.dir, "Plain.framework"), nullptr);
    EXPECT_EQ(bundle_create(folder.dir, "Absent.framework"), nullptr);
    EXPECT_EQ(bundle_create(folder.dir, ""), nullptr);
    EXPECT_EQ(bundle_create("", "Tool.framework"), nullptr);
    // A relative folder would depend on the current folder.
    fs::current_path(folder.dir);
    // The current folder now holds Tool.framework, so "." would find it; null therefore means the
    // relative path was refused, not that the bundle was absent.
    EXPECT_EQ(bundle_create(".", "Tool.framework"), nullptr);
    // The current folder belongs to the whole process, so later tests must not inherit this one.
    fs::current_path("/");
}

TEST(FrameworkBundles, TheExecutableIsContentsLinuxStemSo) {
    EXPECT_EQ(bundle_executable("/a/QorAPI.framework"), "/a/QorAPI.framework/Contents/Linux/QorAPI.so");
    // Only the last component loses its extension; the dot in b.c stays. No folder is created
    // here, so the answer comes from the path's text alone.
    EXPECT_EQ(bundle_executable("/a/b.c/Name.framework"), "/a/b.c/Name.framework/Contents/Linux/Name.so");
    EXPECT_EQ(bundle_executable("/a/Bare"), "/a/Bare/Contents/Linux/Bare.so");
}

TEST(FrameworkBundles, LoadingLooksUpTheExecutablesOwnNamesAndReleasingUnloadsIt) {
    TempFolder folder{"qor_bundles"};
    const std::string linux = folder.full("QorAPI.framework/Contents/Linux");
    fs::create_directories(linux);
    // Sets the mode of each folder on the way to the library, so the result does not depend on the
    // umask.
    for (const std::string &dir : {folder.dir, folder.full("QorAPI.framework"),
                                   folder.full("QorAPI.framework/Contents"), linux})
        fs::permissions(dir, fs::perms(0755));
    Bundle *bundle = bundle_create(folder.dir, "QorAPI.framework");
    ASSERT_NE(bundle, nullptr);
    // No executable yet: a failure to load, which says nothing.
    StderrCapture capture;
    ASSERT_TRUE(capture.open());
    EXPECT_FALSE(bundle_load_executable(bundle));
    capture.close();
    EXPECT_TRUE(capture.take_lines().empty());
    // Looking up a name before anything is loaded gives null.
    EXPECT_EQ(bundle_function(bundle, "abi_set"), nullptr);

    const std::string file = linux + "/QorAPI.so";
    fs::copy_file(qor::test::build_path("tests/apilink/frameworks/some/QorAPI.so"), file);
    fs::permissions(file, fs::perms(0755));
    // The same Bundle is tried again after its failed load, so a failure must not be remembered.
    ASSERT_TRUE(bundle_load_executable(bundle));
    EXPECT_NE(bundle->library, nullptr);
    EXPECT_NE(bundle_function(bundle, "abi_set"), nullptr);
    EXPECT_NE(bundle_function(bundle, "fset_post"), nullptr);
    EXPECT_EQ(bundle_function(bundle, "fset_gensym"), nullptr);
    EXPECT_EQ(bundle_function(bundle, nullptr), nullptr);
    bundle_release(bundle);
    // RTLD_NOLOAD opens nothing new and returns a handle only if the library is still in the
    // process, so null shows that the release dropped the last reference.
    void *still = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    // A handle obtained this way adds a reference of its own, which has to be given back.
    if (still)
        dlclose(still);
    bundle_release(nullptr);
}

} // namespace
