// The application's private fonts: the fonts folders of the support folder
// and of the packages become known to the UI library, each read once.
#include "runtime/startup/qor_application.h"
#include "runtime/startup/startup_hooks.h"
#include "qor/path.h"
#include "qor/sysmem.h"
#include "support/hook_scope.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kFamily = "DejaVu Sans";

std::vector<short> g_package_fonts;
const char *g_asked = nullptr;

qlong package_fonts(const char *name, qlong *count, short **paths) {
    g_asked = name;
    *count = qlong(g_package_fonts.size());
    *paths = static_cast<short *>(sysmem_newptr(qlong(g_package_fonts.size() * sizeof(short))));
    for (size_t i = 0; i < g_package_fonts.size(); ++i)
        (*paths)[i] = g_package_fonts[i];
    return 0;
}

TEST(PrivateFonts, PackageFontsBecomeKnownOnce) {
    if (!fs::exists(kFontFile))
        GTEST_SKIP() << "no font file to install here";
    // The UI library reads the system's folders when it first lists fonts;
    // pointed at an empty one, only the fonts added here are known.
    qor::test::TempFolder none{"qor_nofonts"}, fonts{"qor_fonts"}, empty{"qor_nofonts"};
    setenv("JUCE_FONT_PATH", none.dir.c_str(), 1);
    juce::ScopedJuceInitialiser_GUI ui;
    const bool known_before = juce::Font::findAllTypefaceNames().contains(kFamily);

    fs::copy_file(kFontFile, fonts.full("DejaVuSans.ttf"));
    fonts.put("broken.ttf", "not a font at all");
    short fonts_id = 0, empty_id = 0;
    ASSERT_EQ(path_frompathname(fonts.dir.c_str(), &fonts_id, nullptr), 0);
    ASSERT_EQ(path_frompathname(empty.dir.c_str(), &empty_id, nullptr), 0);
    fs::remove(empty.dir); // a package whose fonts folder went away

    qor::test::HooksEmptied<qor::StartupHooks> hooks(qor::startup_hooks());
    qor::startup_hooks().packages_getsubfolders = package_fonts;
    g_package_fonts = {fonts_id, fonts_id, empty_id, 0};
    EXPECT_EQ(qor::QorApplication::addPrivateFonts(), 1);
    EXPECT_STREQ(g_asked, "fonts");
    if (!known_before) {
        EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(kFamily));
    }
    EXPECT_EQ(qor::QorApplication::addPrivateFonts(), 0); // read once per run
    unsetenv("JUCE_FONT_PATH");
}

TEST(PrivateFonts, WithoutPackagesOnlyTheSupportFolderCounts) {
    qor::test::HooksEmptied<qor::StartupHooks> hooks(qor::startup_hooks());
    juce::ScopedJuceInitialiser_GUI ui;
    // No packages service, and a support folder without a fonts folder
    // (the test program's own), read nothing and fail nothing.
    char full[PATH_CHARS_MAX];
    if (path_topathname(path_getsupportpath(), "fonts", full) == 0) {
        char native[PATH_CHARS_MAX];
        ASSERT_EQ(path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE), 0);
        if (fs::is_directory(native))
            GTEST_SKIP() << "the support folder has fonts here";
    }
    EXPECT_EQ(qor::QorApplication::addPrivateFonts(), 0);
}

} // namespace
