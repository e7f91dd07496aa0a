// Converting path names between the program's full names, the native
// root form, relative names, the home prefix and the virtual volumes,
// over a fresh home folder per test.
#include "qor/path.h"
#include "platform/system/os_facts.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class PathConform : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qor_home_XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        home = fs::canonical(name).string();
        env_home.emplace("HOME", home);
        env_config.emplace("XDG_CONFIG_HOME", home + "/.config");
        fs::create_directories(home + "/Desktop");
        fs::create_directories(home + "/Documents");
        prefs = home + "/.config/Vantrell/qor/Settings";
        const std::string exe = qor::platform::executable_path();
        app = exe.substr(0, exe.rfind('/'));
    }
    void TearDown() override {
        env_config.reset();
        env_home.reset();
        fs::remove_all(home);
    }
    // The converted name, or "-1" when the conversion is refused.
    static std::string conform(const std::string &name, qlong style, qlong type) {
        char out[PATH_CHARS_MAX];
        return path_nameconform(name.c_str(), out, style, type) == 0 ? out : "-1";
    }
    static std::string boot(const std::string &native) { return "Qor HD:" + native; }

    std::string home, prefs, app;
    std::optional<ScopedEnv> env_home, env_config;
};

TEST_F(PathConform, RootAndAbsoluteNamesBothWays) {
    struct Case {
        std::string name;
        qlong style, type;
        std::string result;
    } cases[] = {
        {"/Users/me/x", 0, PATH_TYPE_ABSOLUTE, boot("/Users/me/x")},
        {boot("/Users/me/x"), 0, PATH_TYPE_ROOT, "/Users/me/x"},
        {"/Volumes/Data/x/y", 0, PATH_TYPE_ABSOLUTE, "Data:/x/y"},
        {"/mnt/Disk/x", 0, PATH_TYPE_ABSOLUTE, "Disk:/x"},
        {"Q52x:/y", 0, PATH_TYPE_ABSOLUTE, "Q52x:/y"}, // not the support volume
        {"NoSuchVolumeHere:/x", 0, PATH_TYPE_ROOT, "-1"},
        {"/", 0, PATH_TYPE_ABSOLUTE, boot("/")},
        {boot("/a/./b/../c"), 0, PATH_TYPE_ROOT, "/a/c"},
        {"/a/../b", PATH_STYLE_NATIVE, PATH_TYPE_NATIVE, "/a/../b"}, // native passes unchanged
        {boot("/a/b"), PATH_STYLE_NATIVE, PATH_TYPE_NATIVE, "/a/b"},
        // The styles write their own separators and prefixes.
        {boot("/a/b"), PATH_STYLE_COLON, PATH_TYPE_ASIS, "Qor HD:a:b"},
        {boot("/a/b"), PATH_STYLE_BACKSLASH, PATH_TYPE_ASIS, "Qor HD:\\a\\b"},
        {"/a/b", PATH_STYLE_COLON, PATH_TYPE_ASIS, "^:a:b"},
        {"^:a:b", PATH_STYLE_SLASH, PATH_TYPE_ASIS, "/a/b"},
        {"Data:\\a\\b", PATH_STYLE_SLASH, PATH_TYPE_ASIS, "Data:/a/b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(conform(c.name, c.style, c.type), c.result)
            << c.name << " style " << c.style << " type " << c.type;
}

TEST_F(PathConform, RelativeNamesStartAtTheApplicationFolder) {
    const std::string parent = app.substr(0, app.rfind('/'));
    EXPECT_EQ(conform("../x", 0, PATH_TYPE_ABSOLUTE), boot(parent + "/x"));
    EXPECT_EQ(conform("./sub/x", 0, PATH_TYPE_ROOT), app + "/sub/x");
    EXPECT_EQ(conform(":sub:x", 0, PATH_TYPE_ROOT), app + "/sub/x");
    EXPECT_EQ(conform(app + "/sub/x", 0, PATH_TYPE_RELATIVE), "./sub/x");
    EXPECT_EQ(conform(boot(app + "/sub/x"), 0, PATH_TYPE_RELATIVE), "./sub/x");
    // Outside the application folder, or on a virtual volume: no relative name.
    EXPECT_EQ(conform("/nowhere/x", 0, PATH_TYPE_RELATIVE), "-1");
    EXPECT_EQ(conform("Desktop:/x", 0, PATH_TYPE_RELATIVE), "-1");
    // A sibling whose name begins like the application folder is not inside it.
    EXPECT_EQ(conform(app + "x/y", 0, PATH_TYPE_RELATIVE), "-1");
}

TEST_F(PathConform, VirtualVolumesOfTheUser) {
    struct Case {
        std::string name;
        qlong type;
        std::string result;
    } cases[] = {
        {"~/a", PATH_TYPE_ABSOLUTE, boot(home + "/a")},
        {"~", PATH_TYPE_ROOT, home},
        {home + "/a/b", PATH_TYPE_HOME, "~/a/b"},
        {"Desktop:/f", PATH_TYPE_ROOT, home + "/Desktop/f"},
        {"desktop:/f", PATH_TYPE_ROOT, home + "/Desktop/f"}, // either case of the first letter
        {"DESKTOP:/f", PATH_TYPE_ROOT, "-1"},                // a volume of that name: unknown
        {home + "/Desktop/f", PATH_TYPE_DESKTOP, "Desktop:/f"},
        {boot(home + "/DESKTOP/f"), PATH_TYPE_DESKTOP, "Desktop:/f"}, // the prefix ignores case
        {"~/f", PATH_TYPE_DESKTOP, "-1"},
        {"/elsewhere/f", PATH_TYPE_DESKTOP, "-1"},
        {"/elsewhere/f", PATH_TYPE_HOME, "-1"},
        {"Package:/somepkg/a.txt", PATH_TYPE_ABSOLUTE, "-1"}, // no package is installed
        {home + "/x", PATH_TYPE_INDEX, "~/x"},
        {"/elsewhere/x", PATH_TYPE_INDEX, "/elsewhere/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(conform(c.name, 0, c.type), c.result) << c.name << " type " << c.type;

    const std::string userfolder = conform("Userqor:/x", 0, PATH_TYPE_ROOT);
    EXPECT_EQ(userfolder, "-1"); // the user product folder is missing
}

TEST_F(PathConform, SupportAndTemporaryFolders) {
    const std::string support = conform("Q52:/x", 0, PATH_TYPE_ROOT);
    ASSERT_NE(support, "-1");
    EXPECT_EQ(conform("q52:/x", 0, PATH_TYPE_ROOT), support);
    EXPECT_EQ(conform(support, 0, PATH_TYPE_SUPPORT), "Q52:/x");
    EXPECT_EQ(conform("Q52:/x", 0, PATH_TYPE_RELATIVE), "-1");

    const std::string temp = conform("Tempfolder:/t", 0, PATH_TYPE_ROOT);
    EXPECT_EQ(temp, prefs + "/temp64-qor/t");
    EXPECT_EQ(conform(temp, 0, PATH_TYPE_TEMPORARY), "Tempfolder:/t");
    EXPECT_EQ(conform(temp, 0, PATH_TYPE_DESKTOP), "-1");
}

TEST_F(PathConform, PluginInformationFiles) {
    EXPECT_EQ(conform("Q52_VST3:/Synth", 0, PATH_TYPE_ABSOLUTE), "-1"); // no "VST3s" folder yet
    fs::create_directories(prefs + "/VST3s");
    fs::create_directories(prefs + "/AudioUnits");
    const std::string file = conform("Q52_VST3:/Synth", 0, PATH_TYPE_ABSOLUTE);
    EXPECT_EQ(file, boot(prefs + "/VST3s/Synth.vst3info"));
    EXPECT_EQ(conform(file, 0, PATH_TYPE_PLUGINFO), "Q52_VST3:/Synth");
    EXPECT_EQ(conform(prefs + "/AudioUnits/A.auinfo", 0, PATH_TYPE_PLUGINFO), "Q52_AU:/A");
    EXPECT_EQ(conform(prefs + "/AudioUnits/A.auinfo", 0, PATH_TYPE_INDEX), "Q52_AU:/A");
    EXPECT_EQ(conform("Q52_AU:/", 0, PATH_TYPE_ROOT), prefs + "/AudioUnits");
    EXPECT_EQ(conform("Q52_VST:/x", 0, PATH_TYPE_ABSOLUTE), "-1"); // no "VSTs" folder
}

TEST_F(PathConform, BadInputIsRefused) {
    char out[PATH_CHARS_MAX];
    EXPECT_EQ(path_nameconform(nullptr, out, 0, 1), -1);
    EXPECT_EQ(path_nameconform("/x", nullptr, 0, 1), -1);
    const std::string longname = "/" + std::string(PATH_CHARS_MAX + 10, 'x');
    EXPECT_EQ(path_nameconform(longname.c_str(), out, 0, PATH_TYPE_ABSOLUTE), -1);
    // Near the limit: the volume prefix pushes it over, refused rather than cut.
    const std::string nearly = "/" + std::string(PATH_CHARS_MAX - 3, 'x');
    EXPECT_EQ(path_nameconform(nearly.c_str(), out, 0, PATH_TYPE_ABSOLUTE), -1);
    EXPECT_EQ(conform("..:/x", 0, PATH_TYPE_ROOT).find(".."), std::string::npos);
    // An unset home makes the home volume unknown, never a crash.
    {
        ScopedEnv nohome("HOME", "relative-not-a-home");
        EXPECT_EQ(conform("~/x", 0, PATH_TYPE_ABSOLUTE).find("relative"), std::string::npos);
    }
}

} // namespace
