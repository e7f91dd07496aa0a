// The well-known folders over a fresh home per test: the preferences
// folder and its look-up rules, the temporary folder's name, the product
// folders, and the start-up of the path layer.
#include "files/files_entries.h"
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "files/paths/paths_hooks.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using qor::test::PostCapture;

class WellKnownFolders : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qor_known_XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        home = fs::canonical(name).string();
        env_home.emplace("HOME", home);
        env_config.emplace("XDG_CONFIG_HOME", home + "/.config");
        config = home + "/.config";
        settings = config + "/Vantrell/qor/Settings";
    }
    void TearDown() override {
        env_config.reset();
        env_home.reset();
        fs::remove_all(home);
    }
    static std::string native(int16_t id) {
        std::string out;
        return id && qor::path_resolve(id, "", out) ? out : "(none)";
    }
    static int16_t id_of(const std::string &name) {
        int16_t id = 0;
        return path_frompathname(name.c_str(), &id, nullptr) == 0 ? id : int16_t(0);
    }

    std::string home, config, settings;
    std::optional<ScopedEnv> env_home, env_config;
};

TEST_F(WellKnownFolders, PreferencesFolderByName) {
    int16_t id = 5;
    // Without the create flag nothing is made, and a missing folder fails.
    EXPECT_NE(preferences_path(nullptr, 0, &id), 0);
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(fs::exists(settings));

    struct Case {
        const char *name;
        std::string folder;
        bool found_later; // found again without the create flag
    };
    const Case cases[] = {
        {nullptr, settings, true},
        {"", settings, true},
        {"Qor 8 Preferences", settings, true}, // the legacy name leads to the usual layout
        {"Vantrell", settings, true},
        {"Other", config + "/Other", true},
        // Not one item of Application Support: made as the maker's folder
        // instead, and never found under that name.
        {"../escape", settings, false},
        {"a/b", settings, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        id = 0;
        ASSERT_EQ(preferences_path(c.name, 1, &id), 0);
        EXPECT_EQ(native(id), c.folder);
        int16_t again = 0;
        EXPECT_EQ(preferences_path(c.name, 0, &again) == 0, c.found_later);
        EXPECT_EQ(again, c.found_later ? id : 0);
    }
    EXPECT_FALSE(fs::exists(home + "/escape"));
    EXPECT_FALSE(fs::exists(config + "/a"));
    EXPECT_NE(preferences_path(nullptr, 1, nullptr), 0);

    // Found again on every call: a deleted folder is made anew.
    fs::remove_all(settings);
    ASSERT_EQ(preferences_path(nullptr, 1, &id), 0);
    EXPECT_TRUE(fs::is_directory(settings));
}

TEST_F(WellKnownFolders, PreferencesFolderFailures) {
    int16_t id = 5;
    // "Settings" taken by a file cannot be a folder.
    fs::create_directories(config + "/Vantrell/qor");
    std::ofstream(config + "/Vantrell/qor/Settings") << "x";
    EXPECT_NE(preferences_path(nullptr, 1, &id), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(path_tempfolder(), 0); // nothing to hold the temporary folder
    fs::remove(config + "/Vantrell/qor/Settings");

    // Without the windows layer there is no Application Support folder.
    qor::test::HooksEmptied<qor::PathsHooks> alone(qor::paths_hooks());
    EXPECT_NE(preferences_path(nullptr, 1, &id), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(path_appsupport_q52folder(), 0);
}

TEST_F(WellKnownFolders, SubfoldersOfThePreferencesFolder) {
    int16_t prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    int16_t id = 5;
    // Missing and not to be made: -1, nothing made.
    EXPECT_EQ(preferences_subpath("Cache", prefs, 0, &id), -1);
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(fs::exists(settings + "/Cache"));
    ASSERT_EQ(preferences_subpath("Cache", prefs, 1, &id), 0);
    EXPECT_EQ(native(id), settings + "/Cache");
    int16_t again = 0;
    ASSERT_EQ(preferences_subpath("Cache", prefs, 0, &again), 0);
    EXPECT_EQ(again, id);
    // A file of that name is no folder, and none can be made over it.
    std::ofstream(settings + "/Taken") << "x";
    EXPECT_NE(preferences_subpath("Taken", prefs, 1, &id), 0);
    EXPECT_NE(preferences_subpath("", prefs, 1, &id), 0);
}

TEST_F(WellKnownFolders, TemporaryFolderName) {
    struct Case {
        const char *identifier;
        const char *name;
    };
    const Case cases[] = {
        {"org.vantrell.qor", "temp64-qor"},
        {"qor", "temp64-qor"}, // no '.': the whole identifier
        {"org.x.abcdefghijklmnopqrstu", "temp64-abcdefghijklmnopqrs"}, // 21 cut to 19
        {"org.x.abcdefghijklmnopqrst", "temp64-abcdefghijklmnopqrst"}, // 20 kept
        {"", "temp64-Tumbrelix"},
        {nullptr, "temp64-Tumbrelix"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::path_tempfoldername(c.identifier), c.name)
            << (c.identifier ? c.identifier : "(null)");

    const int16_t temp = path_tempfolder();
    ASSERT_LT(temp, 0);
    EXPECT_EQ(native(temp), settings + "/temp64-qor");
    std::ofstream(settings + "/temp64-qor/kept") << "x";
    EXPECT_EQ(path_tempfolder(), temp); // emptied only once per process
    EXPECT_TRUE(path_exists(temp, "kept"));
}

TEST_F(WellKnownFolders, ProductAndUserFolders) {
    EXPECT_STREQ(path_userqorfoldername(), "qor");
    EXPECT_EQ(path_examplesfolder(), 0);
    EXPECT_EQ(path_doqorfolder(0), 0);
    EXPECT_EQ(path_userfolder(), id_of(home));
    EXPECT_EQ(path_userqorfolder(), 0); // no Documents/qor yet
    fs::create_directories(home + "/Documents/qor");
    EXPECT_EQ(native(path_userdocfolder()), home + "/Documents");
    EXPECT_EQ(native(path_userqorfolder()), home + "/Documents/qor");
    EXPECT_EQ(path_doqorfolder(path_userdocfolder()), path_userqorfolder());

    EXPECT_EQ(path_appsupport_q52folder(), 0); // not made by asking
    int16_t prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    EXPECT_EQ(native(path_appsupport_q52folder()), config + "/Vantrell");

    // The shared folder is the user's data folder on a fresh machine: it
    // is found, though it holds no product folder yet. Only without any
    // shared folder is that an error.
    {
        ScopedEnv data_home("XDG_DATA_HOME", home + "/.local/share");
        ScopedEnv data_dirs("XDG_DATA_DIRS", home + "/no_system_share");
        PostCapture cap;
        EXPECT_EQ(path_systemqorfolder(), 0);
        EXPECT_TRUE(cap.lines().empty());
        EXPECT_TRUE(fs::is_directory(home + "/.local/share"));
        qor::test::HooksEmptied<qor::PathsHooks> alone(qor::paths_hooks());
        EXPECT_EQ(path_systemqorfolder(), 0);
        EXPECT_TRUE(cap.contains("could not locate shared folder"));
    }

    const int16_t app = path_getapppath();
    ASSERT_LT(app, 0);
    EXPECT_NE(path_getsupportpath(), 0);
    EXPECT_FALSE(qor::path_supportname().empty());
}

// path_init gives the application folder its id and makes it the default
// path, and binds the temporary folder's function to its name.
TEST_F(WellKnownFolders, PathInitInItsOrder) {
    const int16_t saved = path_getdefault();
    path_init();
    EXPECT_GE(qor::path_tablesize(), qor::path_table_initial_slots);
    EXPECT_EQ(path_getdefault(), path_getapppath());
    EXPECT_EQ(reinterpret_cast<void *>(gensym("##temppath##")->thing),
              reinterpret_cast<void *>(path_tempfolder));
    EXPECT_NE(path_getsupportpath(), 0);
    EXPECT_EQ(qor::path_bootvolume(), "Qor HD");
    if (saved)
        path_restoredefault(saved);
    else
        qor::path_cleardefault();
}

} // namespace
