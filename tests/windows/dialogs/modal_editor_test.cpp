// The modal text editor over a box: the component's layout, Return and
// Escape ending the modal wait, dragging by the background, the window's
// place by its box kept inside the work area, and jdialog_boxeditorwindow
// handing back a new block, or -1 for a box that no view shows.
#include <gtest/gtest.h>

#include "tests/patcherview/components/box_component_fixture.h"
#include "tests/windows/dialogs/dialog_driver.h"

#include "qor/sysmem.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/jdialog.h"
#include "windows/dialogs/modal_editor_window.h"

#include <functional>

namespace {

using qor::ModalEditorComponent;
using qor::ModalEditorWindow;

// The first tests check the editor component and the window's placement directly, with no dialog
// open. The BoxEditor tests run jdialog_boxeditorwindow from end to end, with a responder in the
// user's place: respond() notes the window's position and width, then hands the editor to the
// test's answer function, whose 1 confirms and 0 cancels. A test must therefore set answer before
// it opens the dialog.
TEST(ModalEditor, TheComponentsLayoutFollowsItsSize) {
    juce::ScopedJuceInitialiser_GUI ui;
    ModalEditorComponent c(nullptr, "text", "menubar script", false);
    c.setSize(400, 240);
    EXPECT_EQ(c.getEditor().getBounds(), juce::Rectangle<int>(21, 44, 357, 149));
    EXPECT_EQ(c.getOkButton().getBounds(), juce::Rectangle<int>(326, 204, 51, 18));
    EXPECT_EQ(c.getCancelButton().getBounds(), juce::Rectangle<int>(267, 204, 51, 18));
    // The text's width depends on the font in use, so it is measured here; only the 7 units of
    // slack are fixed.
    const int text = c.getLabel().getFont().getStringWidth("menubar script");
    EXPECT_EQ(c.getLabel().getBounds(), juce::Rectangle<int>(21, 17, text + 7, 18));
    EXPECT_EQ(c.getEditor().getText(), "text");
}

TEST(ModalEditor, TheWindowStaysInsideTheWorkArea) {
    const juce::Rectangle<int> work(0, 20, 1280, 780);
    struct Case {
        juce::Point<int> anchor, at;
    };
    // The window is 418 by 260 and wants to sit 25 right of and below the anchor. The work area
    // ends at 1280 and at 20 + 780 = 800. From x 1200 it would reach 1643, so it is pulled back to
    // 862; from y 700 it would reach 985, so it is pulled back to 540.
    const Case cases[] = {
        {{100, 100}, {125, 125}},
        {{1200, 100}, {1280 - 418, 125}},
        {{100, 700}, {125, 800 - 260}},
        {{1200, 700}, {1280 - 418, 800 - 260}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModalEditorWindow::placement(c.anchor, work), c.at) << c.anchor.toString();
}

TEST(ModalEditor, DraggingTheBackgroundMovesTheWindow) {
    juce::ScopedJuceInitialiser_GUI ui;
    // A plain component stands in for the window, as the editor only has to move the component it
    // was given.
    juce::Component window;
    window.setBounds(50, 60, 418, 260);
    ModalEditorComponent c(&window, "", "", false);
    c.setSize(418, 260);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    auto event = [&](juce::Point<float> at, bool dragged) {
        return juce::MouseEvent(source, at, {}, 1.0f, 0, 0, 0, 0, &c, &c, now, {5, 5}, now, 1,
                                dragged);
    };
    c.mouseDown(event({5, 5}, false));
    // The pointer goes from (5, 5) to (35, -5), a move of (30, -10), which takes the window from
    // (50, 60) to (80, 50).
    c.mouseDrag(event({35, -5}, true));
    EXPECT_EQ(window.getPosition(), juce::Point<int>(80, 50));
}

// A headless canvas showing one box, the editor opened over it.
class BoxEditor : public qor::test::BoxComponentTest {
protected:
    void SetUp() override {
        BoxComponentTest::SetUp();
        box = painted(40, 30, 60, 20);
        component = show(reinterpret_cast<object *>(box));
        // The earlier responder is kept so TearDown can put it back; the slot holds a raw pointer
        // to this fixture and must not outlive it.
        previous = qor::dialog_setresponder(&respond, this);
    }
    void TearDown() override {
        qor::dialog_setresponder(previous.responder, previous.context);
        components_.clear(); // before the box they show
        if (box)
            object_free(box);
        BoxComponentTest::TearDown();
    }
    // A static function, so the fixture arrives through the context pointer. Position and width
    // are noted here because the window is there to ask only while the dialog is open. Content of
    // another type is answered with 0, a cancel.
    static int respond(void *self, const char *kind, juce::Component &content) {
        auto *me = static_cast<BoxEditor *>(self);
        me->kind = kind;
        auto *editor = dynamic_cast<ModalEditorComponent *>(&content);
        me->window_at = content.getTopLevelComponent()->getPosition();
        me->window_size = content.getTopLevelComponent()->getBounds().getWidth();
        return editor ? me->answer(*editor) : 0;
    }
    qor::test::PaintedBox *box = nullptr;
    BoxComponent *component = nullptr;
    qor::DialogResponderSlot previous{};
    std::function<int(ModalEditorComponent &)> answer;
    std::string kind;
    juce::Point<int> window_at;
    int window_size = 0;
};

TEST_F(BoxEditor, ConfirmingHandsBackTheEditedTextAsANewBlock) {
    bool return_confirms = false;
    answer = [&](ModalEditorComponent &e) {
        // The fifth argument of the call below is 1, which should make Return confirm instead of
        // starting a new line. Line breaks set from code still come through, as the edited text
        // shows.
        return_confirms = !e.getEditor().getReturnKeyStartsNewLine();
        e.getEditor().setText("edited\nscript");
        return 1;
    };
    char *result = nullptr;
    ASSERT_EQ(jdialog_boxeditorwindow(reinterpret_cast<object *>(box), v_, "menubar script",
                                      "original", 1, &result),
              0);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "edited\nscript");
    // The block belongs to the caller, who releases it with sysmem_freeptr.
    sysmem_freeptr(result);
    EXPECT_TRUE(return_confirms);
    EXPECT_EQ(kind, "boxeditor");
    EXPECT_EQ(window_at, component->getScreenPosition() + juce::Point<int>(25, 25));
    EXPECT_EQ(window_size, 418);

    answer = [](ModalEditorComponent &) { return 0; };
    // The pointer still holds the freed block, so it is cleared to show that a cancel hands
    // nothing back.
    result = nullptr;
    EXPECT_EQ(jdialog_boxeditorwindow(reinterpret_cast<object *>(box), v_, "t", "x", 0, &result),
              -1);
    EXPECT_EQ(result, nullptr);
}

TEST_F(BoxEditor, ABoxNoViewShowsAnswersMinusOne) {
    // The answer would confirm, so the -1 can only come from the dialog never opening. The box is
    // painted but never passed to show().
    answer = [](ModalEditorComponent &) { return 1; };
    auto *unshown = painted(0, 0, 10, 10);
    char *result = nullptr;
    EXPECT_EQ(
        jdialog_boxeditorwindow(reinterpret_cast<object *>(unshown), v_, "t", "x", 0, &result), -1);
    EXPECT_EQ(kind, "") << "nothing was shown";
    object_free(unshown);
}

} // namespace
