// The system's fonts read on a thread while start-up goes on: fonts asked
// for meanwhile, from several threads, wait for the reading and find the
// folders given while it ran; the end gives the toolkit its own look back.
#include "platform/fonts/font_scan.h"
#include "support/temp_folder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kFamily = "DejaVu Sans";

TEST(FontScan, FontsAskedWhileTheReadingRunsWaitForItAndFindTheFoldersGiven) {
    if (!fs::exists(kFontFile))
        GTEST_SKIP() << "no font file to read here";
    // The system's folders replaced by an empty one: only the folder given
    // while the reading runs holds the family.
    qor::test::TempFolder none{"qor_nofonts"}, fonts{"qor_fonts"};
    fs::copy_file(kFontFile, fonts.full("DejaVuSans.ttf"));
    setenv("JUCE_FONT_PATH", none.dir.c_str(), 1);
    juce::ScopedJuceInitialiser_GUI ui;

    qor::font_scan_wait(); // nothing started: at once
    juce::LookAndFeel *before = &juce::LookAndFeel::getDefaultLookAndFeel();
    qor::font_scan_start();
    juce::LookAndFeel *waiting = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE(waiting, before);
    qor::font_scan_add({juce::File(fonts.dir)});

    std::atomic<int> found{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; i++)
        askers.emplace_back([&found] {
            juce::Typeface::Ptr face = juce::Font(kFamily, 12.0f, juce::Font::plain).getTypefacePtr();
            if (face && face->getName() == kFamily)
                found++;
        });
    for (auto &t : askers)
        t.join();
    EXPECT_EQ(found.load(), 4);
    qor::font_scan_wait();
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(kFamily));

    // Folders given once the reading is over are read at once.
    qor::font_scan_add({});
    qor::font_scan_end();
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), waiting);
    unsetenv("JUCE_FONT_PATH");
}

} // namespace
