// The platform's dialogs answer cancelled at once where none can be shown:
// no message loop on this thread, or no display.
#include "windows/dialogs/file_chooser.h"
#include "qor/path.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>


namespace {

TEST(FileChooser, WithoutADisplayEveryDialogAnswersCancelled) {
    // No message loop runs in this test's thread without the UI library.
    char name[PATH_FILENAME_MAX] = "keep";
    int16_t path = 0;
    uint32_t type = 0;
    if (juce::MessageManager::getInstanceWithoutCreating())
        GTEST_SKIP() << "a message loop exists in this process";
    EXPECT_NE(jdialog_getfile(name, &path, &type, nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_NE(jdialog_savefile(name, &path, &type, nullptr, 0, 0, "x.qorpat", nullptr, nullptr, 0),
              0);
    EXPECT_NE(jdialog_choosefolder(&path, 0), 0);
    EXPECT_STREQ(name, "keep");
}

} // namespace
