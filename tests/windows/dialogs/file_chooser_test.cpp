// The platform's dialogs answer cancelled at once where none can be shown:
// no message loop on this thread, or no display. Under a display each
// shows the UI library's real chooser, titled as asked, and pressing its
// Cancel button answers cancelled with nothing written.
#include "windows/dialogs/file_chooser.h"
#include "qor/path.h"
#include "support/window_manager_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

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

// Presses the Cancel button of the chooser window once it is up, as a
// person would; when no chooser shows up it gives up and ends whatever is
// modal, so that the test fails rather than waits for ever.
struct CancelPresser {
    std::string title_seen;
    bool pressed = false;
    int tries = 0;

    static juce::Button *cancel_button(juce::Component *c) {
        if (auto *b = dynamic_cast<juce::Button *>(c); b && b->getButtonText() == "Cancel")
            return b;
        for (auto *child : c->getChildren())
            if (auto *b = cancel_button(child))
                return b;
        return nullptr;
    }
    void press() {
        auto &desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); i++) {
            auto *window = dynamic_cast<juce::FileChooserDialogBox *>(desktop.getComponent(i));
            if (!window || !window->isShowing())
                continue;
            if (auto *cancel = cancel_button(window)) {
                title_seen = window->getName().toStdString();
                cancel->triggerClick();
                pressed = true;
                return;
            }
        }
        if (++tries < 20000)
            juce::MessageManager::callAsync([this] { press(); });
        else if (auto *modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            modal->cancelAllModalComponents(); // no hang: the test fails instead
    }
};

TEST(FileChooser, UnderADisplayTheRealChooserShowsAndItsCancelAnswersCancelled) {
    qor::test::WindowManagerAtoms atoms;
    if (!atoms.made())
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI ui;
    char name[PATH_FILENAME_MAX] = "keep";
    int16_t path = 7;
    uint32_t type = 0x6b656570;
    struct Case {
        const char *title;
        std::function<qerr()> open;
    };
    const Case cases[] = {
        {"Pick a test file",
         [&] { return jdialog_getfile(name, &path, &type, nullptr, 0, 0, nullptr, "Pick a test file"); }},
        {"Save a test file",
         [&] {
             return jdialog_savefile(name, &path, &type, nullptr, 0, 0, "x.qorpat", "Save a test file",
                                     nullptr, 0);
         }},
        {"Choose Folder", [&] { return jdialog_choosefolder(&path, 0); }},
    };
    for (const Case &c : cases) {
        CancelPresser presser;
        juce::MessageManager::callAsync([&presser] { presser.press(); });
        EXPECT_NE(c.open(), 0) << c.title;
        EXPECT_TRUE(presser.pressed) << c.title;
        EXPECT_EQ(presser.title_seen, c.title);
        EXPECT_STREQ(name, "keep") << c.title;
        EXPECT_EQ(path, 7) << c.title;
        EXPECT_EQ(type, 0x6b656570u) << c.title;
    }
}

} // namespace
