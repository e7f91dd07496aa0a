// Alerts and the text question shown as real windows on the test display,
// answered by pressing their buttons from a callback posted before the
// modal wait: the answer codes of each button, a disabled button, the
// text field's size,
// selection and bullets, and the new block OK hands over; the save panel
// and the name-and-password dialog in their dialog windows.
#include "tests/windows/dialogs/dialog_driver.h"

#include "qor/path.h"
#include "qor/sysmem.h"
#include "support/temp_folder.h"
#include "support/window_manager_atoms.h"
#include "windows/dialogs/alert_utils.h"
#include "windows/dialogs/file_panel_component.h"
#include "windows/dialogs/jdialog.h"
#include "windows/dialogs/native_dialog_window.h"
#include "windows/dialogs/text_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qor::test::button_named;
using qor::test::DialogDriver;
using qor::test::find_child;

// Each test sets up a DialogDriver before it makes the blocking dialog call: the driver's
// constructor queues a look at the desktop, and that look runs inside the call's own modal loop.
// The lambda acts on the window it is given and carries what it saw out through captured locals,
// which are checked after the call returns, when the dialog is no longer up. The toolkit starts in
// SetUp, and only once a display has been found; otherwise the test is skipped.
class DialogWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once and the test body does not run, so ui stays empty
        // and no toolkit is started.
        if (!atoms.made())
            GTEST_SKIP() << "no X display";
        ui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    qor::test::WindowManagerAtoms atoms;
    // Held by pointer because a plain member would start the toolkit while the fixture is
    // constructed, before SetUp can skip. Declared after atoms, so it is destroyed before them.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> ui;
};

// The code follows the button's position, not its text: first 1, second 3, third 2. "Cancel"
// therefore answers 3 beside "Save" but 2 as the last of "Yes", "No", "Cancel".
TEST_F(DialogWindows, EachAlertButtonAnswersItsCode) {
    struct Case {
        const char *buttons[3];
        const char *press;
        qlong answer;
    };
    const Case cases[] = {
        {{"Save", "Cancel", "Don't Save"}, "Save", 1},
        {{"Save", "Cancel", "Don't Save"}, "Cancel", 3},
        {{"Save", "Cancel", "Don't Save"}, "Don't Save", 2},
        {{"Yes", "No", "Cancel"}, "Cancel", 2},
        {{"Yes", "No", "Cancel"}, "No", 3},
        {{"OK", nullptr, nullptr}, "OK", 1},
    };
    for (const Case &c : cases) {
        std::string shown_message;
        // Made anew for each case, because a driver that has acted does not look again.
        DialogDriver<juce::AlertWindow> driver([&](juce::AlertWindow &w) {
            shown_message = w.getName().toStdString();
            if (auto *b = button_named(w, c.press))
                b->triggerClick();
        });
        EXPECT_EQ(cocoa_utils_advise(nullptr, "Save changes?", "Your edits", c.buttons[0],
                                     c.buttons[1], c.buttons[2], 1, 1, 1),
                  c.answer)
            << c.press;
        EXPECT_TRUE(driver.acted);
        EXPECT_EQ(shown_message, "Save changes?");
    }
}

TEST_F(DialogWindows, AnAlertShowsItsDisabledButtonDisabled) {
    // Both start as the opposite of what is expected, so a callback that never ran fails the
    // checks below.
    bool save_enabled = true, cancel_enabled = false;
    DialogDriver<juce::AlertWindow> driver([&](juce::AlertWindow &w) {
        save_enabled = button_named(w, "Save")->isEnabled();
        cancel_enabled = button_named(w, "Cancel")->isEnabled();
        button_named(w, "Cancel")->triggerClick();
    });
    // The 0 is the first button's enabled flag. "Cancel" is second, hence the answer 3.
    EXPECT_EQ(cocoa_utils_advise(nullptr, "Quit?", nullptr, "Save", "Cancel", nullptr, 0, 1, 1), 3);
    EXPECT_FALSE(save_enabled);
    EXPECT_TRUE(cancel_enabled);
}

TEST_F(DialogWindows, AnAlertAboutAWindowIsCentredOnIt) {
    juce::DocumentWindow window("about", juce::Colours::grey, 0, true);
    window.setBounds(40, 50, 500, 400);
    window.setVisible(true);
    juce::Point<int> alert_centre;
    DialogDriver<juce::AlertWindow> driver([&](juce::AlertWindow &w) {
        // Read while the alert is up, since its bounds are wanted after it has gone.
        alert_centre = w.getScreenBounds().getCentre();
        button_named(w, "OK")->triggerClick();
    });
    // The native handle comes from the peer, which a window has only while it is on the desktop.
    void *view = window.getPeer() ? window.getPeer()->getNativeHandle() : nullptr;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(cocoa_utils_advise(view, "On it", nullptr, "OK", nullptr, nullptr, 1, 1, 1), 1);
    // Asked of the window again rather than worked out from setBounds, as a window manager may
    // place it elsewhere.
    const juce::Point<int> centre = window.getScreenBounds().getCentre();
    // Two pixels of slack allow for the rounding when odd sizes are halved.
    EXPECT_LE(std::abs(alert_centre.x - centre.x), 2);
    EXPECT_LE(std::abs(alert_centre.y - centre.y), 2);
}

TEST_F(DialogWindows, TheTextDialogHandsOverTheFieldsTextOnOk) {
    juce::Rectangle<int> field_bounds;
    juce::String selected;
    DialogDriver<juce::AlertWindow> driver([&](juce::AlertWindow &w) {
        auto *field = find_child<juce::TextEditor>(w);
        ASSERT_NE(field, nullptr);
        // Bounds and selection are read before setText, which replaces the text and with it the
        // selection.
        field_bounds = field->getBounds();
        selected = field->getHighlightedText();
        field->setText("changed by hand");
        button_named(w, "OK")->triggerClick();
    });
    char *text = nullptr;
    ASSERT_EQ(cocoa_utils_textdialog("Name?", "initial", 0, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "changed by hand");
    // The block handed over on OK belongs to the caller, who frees it with sysmem_freeptr.
    sysmem_freeptr(text);
    EXPECT_EQ(field_bounds.getWidth(), 200);
    EXPECT_EQ(field_bounds.getHeight(), 24);
    EXPECT_EQ(selected, "initial") << "the whole text is selected when shown";
}

TEST_F(DialogWindows, TheTextDialogsCancelLeavesTheResultAndFlagTwoHidesTheText) {
    juce::juce_wchar bullet = 0;
    DialogDriver<juce::AlertWindow> driver([&](juce::AlertWindow &w) {
        bullet = find_child<juce::TextEditor>(w)->getPasswordCharacter();
        button_named(w, "Cancel")->triggerClick();
    });
    char keep[] = "keep";
    // Points at a local array, so comparing the pointer afterwards shows that cancelling did not
    // replace it; there is no block to free here.
    char *text = keep;
    EXPECT_EQ(cocoa_utils_textdialog("Password?", "secret", 2, &text), 0);
    EXPECT_EQ(text, keep);
    EXPECT_EQ(bullet, juce::juce_wchar(0x2022));
}

TEST_F(DialogWindows, TheSavePanelsWindowAnswersTheTypedName) {
    qor::test::TempFolder temp{"qor_savepanel"};
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), 0);
    juce::String title_bar;
    DialogDriver<qor::NativeDialogWindow> driver([&](qor::NativeDialogWindow &w) {
        auto *panel = find_child<qor::FilePanelComponent>(w);
        ASSERT_NE(panel, nullptr);
        title_bar = w.isUsingNativeTitleBar() ? "native" : "own";
        panel->browser().setFileName("typed.txt");
        panel->confirmButton().triggerClick();
    });
    char name[PATH_FILENAME_MAX] = "proposed.txt";
    int16_t path = 0;
    uint32_t type = 0;
    // The name buffer is both the proposal going in and the result coming out, so "proposed.txt"
    // is overwritten by "typed.txt".
    ASSERT_EQ(jdialog_savefile(name, &path, &type, nullptr, 0, folder, name), 0);
    EXPECT_TRUE(driver.acted);
    EXPECT_STREQ(name, "typed.txt");
    EXPECT_EQ(path, folder);
    EXPECT_EQ(title_bar, "native");
}

TEST_F(DialogWindows, TheOpenPanelsCancelLeavesTheOutputs) {
    DialogDriver<qor::NativeDialogWindow> driver([&](qor::NativeDialogWindow &w) {
        find_child<qor::FilePanelComponent>(w)->cancelButton().triggerClick();
    });
    // Values no panel was given, so any write on the cancelled path would show.
    char name[PATH_FILENAME_MAX] = "keep";
    int16_t path = 7;
    uint32_t type = 9;
    EXPECT_EQ(jdialog_getfile(name, &path, &type, nullptr, -1, 0, nullptr, "Pick"), 1);
    EXPECT_TRUE(driver.acted);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(path, 7);
    EXPECT_EQ(type, 9u);
}

TEST_F(DialogWindows, TheNameAndPasswordWindowConnectsOnReturn) {
    DialogDriver<qor::NativeDialogWindow> driver([&](qor::NativeDialogWindow &w) {
        auto *field = find_child<juce::TextEditor>(
            w, [](juce::TextEditor &e) { return e.getName() == "password"; });
        ASSERT_NE(field, nullptr);
        field->setText("typed", true);
        // Return is sent straight to the field, without a button press; the answer 1 below means
        // connect.
        field->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    });
    char name[512] = "ada", password[512] = "old";
    EXPECT_EQ(jdialog_getnameandpassword(name, password), 1);
    EXPECT_STREQ(password, "typed");
    EXPECT_STREQ(name, "ada");
}

} // namespace
