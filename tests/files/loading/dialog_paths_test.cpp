// Remembered dialog folders across a restart: the lines written to
// "qordialogpaths.txt" at shut-down (none for a do-not-save entry or a
// folder without a name) and the folders read back from them at start-up.
#include "tests/files/preferences/settings_home.h"

#include "files/files_entries.h"
#include "qor/filedialog.h"
#include "qor/path.h"

namespace {

class DialogPaths : public qor::test::SettingsHome {
protected:
    int16_t folder(const std::string &name) {
        const std::string full = home + "/" + name;
        std::filesystem::create_directories(full);
        int16_t id = 0;
        EXPECT_EQ(path_frompathname(full.c_str(), &id, nullptr), 0) << full;
        return id;
    }
    // The remembered folder's full name; empty when none is remembered.
    static std::string remembered(uint32_t key) {
        int16_t path = 0;
        char name[PATH_CHARS_MAX] = "";
        if (fileutils_getdialogpath(key, &path) != 0 || path_topathname(path, "", name) != 0)
            return {};
        return name;
    }
};

TEST_F(DialogPaths, RememberedFoldersComeBackAfterARestart) {
    const uint32_t kept = FOURCC('d', 'p', 't', '1');
    const uint32_t blank = FOURCC('d', 'p', '2', ' '); // written without its blank
    const uint32_t unsaved = FOURCC('d', 'p', 't', '3');
    const uint32_t nameless = FOURCC('d', 'p', 't', '4');
    const int16_t first = folder("first folder"), second = folder("second");
    fileutils_savedialogpath(kept, first, 0);
    fileutils_savedialogpath(blank, second, 0);
    fileutils_savedialogpath(unsaved, second, 1);
    fileutils_savedialogpath(nameless, -999, 0);

    const std::string first_name = remembered(kept), second_name = remembered(blank);
    ASSERT_FALSE(first_name.empty());
    ASSERT_FALSE(second_name.empty());
    fileutils_saveprefs();
    const std::string lines = text("qordialogpaths.txt");
    EXPECT_NE(lines.find("qor setdialogpath dpt1 \""), std::string::npos) << lines;
    EXPECT_NE(lines.find("qor setdialogpath dp2 "), std::string::npos) << lines;
    EXPECT_EQ(lines.find("dpt3"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("dpt4"), std::string::npos) << lines;

    // What the last run chose, forgotten as a new run would start.
    fileutils_savedialogpath(kept, second, 0);
    fileutils_savedialogpath(blank, 0, 0);
    fileutils_init();
    EXPECT_EQ(remembered(kept), first_name);
    EXPECT_EQ(remembered(blank), second_name);
    EXPECT_EQ(remembered(unsaved), second_name);
}

TEST_F(DialogPaths, AFolderThatIsGoneIsDroppedOnReading) {
    const uint32_t gone = FOURCC('d', 'p', 't', '5');
    put("qordialogpaths.txt", "qor setdialogpath dpt5 \"" + home + "/not here\";\r");
    fileutils_init();
    EXPECT_TRUE(remembered(gone).empty());
}

} // namespace
