// The Edit menu of a text editor window, opened on the menu bar of its
// real window (the shipped interface file) as a person opens it: its
// items show what the editor can do now, not every item enabled. Nothing
// selected and nothing typed: Cut, Copy, Delete, Undo and Redo are off,
// Paste (text on the clipboard), Select All and Find on; with the text
// selected Cut, Copy and Delete are on too. One menu a test, on a display
// of the test's own.
#include "docs/editor/vov_record.h"
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/private_display.h"
#include "support/shipped_interface.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/menubar/jm.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/clipboard.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::pump_until;
using qor::test::with_menu;

class DocumentWindowTextEditorMenus : public qor::test::PrivateDisplayFirst, public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        jmenu_startup(); // as the event pump's first pass does
        folder.put("a.js", "var a = 1;\n");
        ASSERT_TRUE(harness.open(folder.full("a.js"))) << harness.failure();
        editor = reinterpret_cast<t_vov *>(harness.view());
        systemclip_puttext("pasted", 6);
        harness.window()->toFront(true);
        pump_until([&] { return harness.window()->getPeer() && harness.window()->getPeer()->isFocused(); });
        qor::test::take_window_events();
    }
    void TearDown() override {
        juce::PopupMenu::dismissAllActiveMenus();
        harness.forget();
        if (editor)
            object_free(editor);
        jm_shutdown();
    }

    // The Edit menu opened by a click on its title in the window's bar:
    // each item's text and whether it can be chosen.
    std::map<std::string, bool> edit_menu() {
        std::map<std::string, bool> items;
        auto *bar = dynamic_cast<juce::MenuBarComponent *>(harness.window()->getMenuBarComponent());
        EXPECT_NE(bar, nullptr) << "the window shows the menu bar";
        if (!bar)
            return items;
        juce::Component *edit = nullptr;
        for (juce::Component *item : bar->getChildren())
            if (auto *h = item->getAccessibilityHandler(); h && h->getTitle() == "Edit")
                edit = item;
        EXPECT_NE(edit, nullptr) << "the bar has an Edit menu";
        if (!edit)
            return items;
        const juce::Point<float> at = harness.window()->getLocalArea(bar, edit->getBounds()).getCentre().toFloat();
        with_menu(
            [&] {
                harness.click(at);
                pump_until([&] { return !items.empty(); }, 10000);
                return 0;
            },
            [&](juce::Component &menu) {
                for (juce::Component *child : menu.getChildren())
                    if (auto *h = child->getAccessibilityHandler(); h && h->getTitle().isNotEmpty())
                        items[h->getTitle().toStdString()] =
                            h->getActions().contains(juce::AccessibilityActionType::press);
                juce::PopupMenu::dismissAllActiveMenus();
            });
        return items;
    }
    VovCodeEditorComponent &code() { return editor->v_frame->getTextEditor().getCodeEditor(); }

    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_text_editor_menus"};
    t_vov *editor = nullptr;
};

TEST_F(DocumentWindowTextEditorMenus, NothingSelectedOrTypedOffersOnlyWhatTheEditorCanDo) {
    const std::map<std::string, bool> items = edit_menu();
    ASSERT_FALSE(items.empty()) << "the menu came up";
    const std::map<std::string, bool> expected = {
        {"Undo", false}, {"Redo", false},      {"Cut", false}, {"Copy", false}, {"Paste", true},
        {"Delete", false}, {"Select All", true}, {"Find…", true},
    };
    for (const auto &[text, enabled] : expected) {
        ASSERT_TRUE(items.count(text)) << text;
        EXPECT_EQ(items.at(text), enabled) << text;
    }
}

TEST_F(DocumentWindowTextEditorMenus, WithTheTextSelectedCutCopyAndDeleteAreOffered) {
    code().selectAll();
    const std::map<std::string, bool> items = edit_menu();
    ASSERT_FALSE(items.empty()) << "the menu came up";
    for (const char *text : {"Cut", "Copy", "Delete", "Select All"}) {
        ASSERT_TRUE(items.count(text)) << text;
        EXPECT_TRUE(items.at(text)) << text;
    }
    EXPECT_FALSE(items.at("Undo")) << "a selection is no edit";
}

} // namespace
