// The content index's least form: the index form of a path name, and
// the notices it takes and drops.
#include "browser/index/qordb.h"

#include "qor/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string index_form(const char *name) {
    char out[PATH_CHARS_MAX] = "junk";
    qordb_pathname_conform(name, out);
    return out;
}

TEST(Qordb, TheIndexFormIsTheFirstThatApplies) {
    const std::string home = std::getenv("HOME");
    char app[PATH_CHARS_MAX], support[PATH_CHARS_MAX];
    ASSERT_EQ(path_nameconform("./", app, PATH_STYLE_NATIVE, PATH_TYPE_ROOT), 0);
    ASSERT_EQ(path_nameconform("Q52:/", support, PATH_STYLE_NATIVE, PATH_TYPE_ROOT), 0);
    fs::create_directories(home + "/.config/Vantrell/qor/Settings/AudioUnits");
    char prefs[PATH_CHARS_MAX];
    ASSERT_EQ(path_nameconform("Q52_AU:/", prefs, PATH_STYLE_NATIVE, PATH_TYPE_ROOT), 0);

    struct Case {
        std::string name, form;
    };
    const Case cases[] = {
        {std::string(prefs) + "/Synth.auinfo", "Q52_AU:/Synth"},
        {"Q52_AU:/Synth", "Q52_AU:/Synth"},
        {std::string(support) + "/x.txt", "Q52:/x.txt"},
        {home + "/notes.txt", "~/notes.txt"},
        {"/elsewhere/x", "/elsewhere/x"},
        {"Elsewhere:/x", "Elsewhere:/x"}, // an unknown volume has no root form
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(index_form(c.name.c_str()), c.form) << c.name;
    EXPECT_EQ(index_form(nullptr), "");
    qordb_pathname_conform("x", nullptr); // nowhere to write: nothing happens

    // The path layer's own index form goes through the content index.
    char out[PATH_CHARS_MAX];
    ASSERT_EQ(path_nameconform((home + "/notes.txt").c_str(), out, PATH_STYLE_PROGRAM,
                               PATH_TYPE_INDEX),
              0);
    EXPECT_STREQ(out, "~/notes.txt");
}

TEST(Qordb, NoticesAreTakenAndDropped) {
    EXPECT_EQ(qordb_addfile("/x"), -1);
    EXPECT_EQ(qordb_removefile("/x"), -1);
    EXPECT_EQ(qordb_addfolder(-1), 0);
    qordb_user_singleton_add("/x");
    qordb_user_singleton_add(nullptr);
    EXPECT_EQ(qordb_user_singleton_exists("/x"), 0);
    qordb_user_singleton_remove("/x");
}

} // namespace
