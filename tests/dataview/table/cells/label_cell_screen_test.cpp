// The label cell on the test display with events through its window's
// peer: the real choice and unit menus opened and answered with keys, and
// a number's drag whose pointer warps are read back from the X server.
#include "tests/dataview/table/cells/cell_client.h"

#include "dataview/table/cells/label_custom_component.h"
#include "support/atom_builders.h"
#include "support/menu_driver.h"
#include "support/temp_folder.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"
#include "windows/dialogs/modal_editor_component.h"

#include "qor/fileformat.h"
#include "support/window_settle.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qor::test;
using Heard = std::vector<std::string>;

class LabelOnScreen : public CellComponents {
protected:
    void on_screen() {
        table->addToDesktop(0);
        table->setTopLeftPosition(100, 100);
        table->setVisible(true);
        pump_until([&] { return table->isShowing(); });
    }
    void TearDown() override {
        if (table && table->isOnDesktop())
            table->removeFromDesktop();
        CellComponents::TearDown();
    }
    // A pointer event at a point of c, through the table window's peer.
    void pointer(juce::Component &c, juce::Point<int> p, bool down) {
        clock_ += 20;
        const juce::Point<float> at = table->getLocalPoint(&c, p).toFloat();
        table->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                           down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)
                                                : juce::ModifierKeys(),
                                           juce::MouseInputSource::defaultPressure, 0.0f, clock_);
    }
    // A point of the cell that no child covers: where the cell's own press
    // opens its menu.
    std::optional<juce::Point<int>> bare(LabelCustomComponent &c) {
        for (int x = 0; x < c.getWidth(); x++)
            if (c.getComponentAt(x, c.getHeight() / 2) == &c)
                return juce::Point<int>(x, c.getHeight() / 2);
        return std::nullopt;
    }
    void choose(LabelCustomComponent &c, std::vector<int> keys) {
        const std::optional<juce::Point<int>> p = bare(c);
        ASSERT_TRUE(p.has_value()) << "the cell shows somewhere to press";
        // A cell ignores presses for 50 ms from its making, as after an
        // editor of it closed.
        pump_until([&] {
            juce::Time::getMillisecondCounter(); // brings the approximate counter up to date
            return !c.labelJustWentAway();
        });
        with_menu(
            [&] {
                pointer(c, *p, false);
                pointer(c, *p, true);
                return 0;
            },
            [keys](juce::Component &w) {
                press_menu_keys(w, keys);
            });
        pointer(c, *p, false);
    }
    juce::int64 clock_ = juce::Time::currentTimeMillis();
};

// A choice menu writes the choice; a unit menu changes the unit and keeps
// the number.
TEST_F(LabelOnScreen, ChoiceAndUnitMenusOpenUnderThePressAndWriteTheChoice) {
    const int choices = cells("c", 2, 0x800), units = cells("u", 2, 0x8000);
    rows(1);
    state.choices = {S("low"), S("mid"), S("high")};
    state.units = {gensym("ms"), gensym("s"), gensym("ticks")};
    set("u", 1, "5 ms");
    ASSERT_NE(show(), nullptr);
    on_screen();
    struct Case {
        int column;
        Heard heard;
    };
    const Case cases[] = {
        {choices, {"selected c:1", "begin c:1", "value c:1 mid", "end c:1"}},
        {units, {"selected u:1", "begin u:1", "value u:1 5 s", "end u:1"}},
    };
    for (const Case &k : cases) {
        auto *c = cell<LabelCustomComponent>(k.column, 0);
        ASSERT_NE(c, nullptr);
        state.heard.clear();
        choose(*c, {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey});
        EXPECT_EQ(state.heard, k.heard);
        EXPECT_FALSE(table->cellMenuOpen);
    }
}

// The pointer is put back inside the display when a drag nears its edge,
// and at the press point when the drag ends: the X server says where.
TEST_F(LabelOnScreen, ADragsPointerWarpsAreWhereTheServerPutsThePointer) {
    const int id = cells("n", 2, 0x100);
    rows(1);
    set("n", 1, "1.5");
    ASSERT_NE(show(), nullptr);
    on_screen();
    auto *c = cell<LabelCustomComponent>(id, 0);
    ASSERT_NE(c, nullptr);
    BoxyLabel &l = c->getLabel();
    const juce::Point<int> press(l.getWidth() - 4, l.getHeight() / 2);
    const juce::Point<int> pressOnScreen = l.localPointToGlobal(press);
    const juce::Rectangle<int> area =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(pressOnScreen)->totalArea;

    juce::Desktop::setMousePosition(pressOnScreen);
    pointer(l, press, false);
    pointer(l, press, true);
    // Up to 3 pixels from the top of the screen: the pointer goes back in.
    const juce::Point<int> nearTop = l.getLocalPoint(nullptr, juce::Point<int>(pressOnScreen.x, area.getY() + 3));
    pointer(l, nearTop, true);
    const juce::Point<int> keptAt = *BoxyLabel::keepInside(area, {pressOnScreen.x, area.getY() + 3});
    EXPECT_TRUE(pump_until([&] { return juce::Desktop::getMousePosition() == keptAt; }))
        << juce::Desktop::getMousePosition().toString() << " not " << keptAt.toString();
    pointer(l, l.getLocalPoint(nullptr, keptAt), false);
    EXPECT_TRUE(pump_until([&] { return juce::Desktop::getMousePosition() == pressOnScreen; }))
        << "back where the press was: " << juce::Desktop::getMousePosition().toString();
    ASSERT_GE(state.heard.size(), 3u);
    EXPECT_EQ(state.heard.back(), "end n:1");
}

// Answers the dialogs the side buttons open, in the user's place.
struct Answerer {
    std::function<int(const std::string &kind, juce::Component &content)> answer;
    std::vector<std::string> kinds;
    qor::DialogResponderSlot previous;
    explicit Answerer(std::function<int(const std::string &, juce::Component &)> a) : answer(std::move(a)) {
        previous = qor::dialog_setresponder(&respond, this);
    }
    ~Answerer() { qor::dialog_setresponder(previous.responder, previous.context); }
    static int respond(void *self, const char *kind, juce::Component &content) {
        auto *me = static_cast<Answerer *>(self);
        me->kinds.push_back(kind);
        return me->answer(kind, content);
    }
};

// "choose" for the single type 'fold' asks for a folder, and the chosen
// folder's path becomes the cell's text; the description editor lets
// Return start a line and writes the edited text.
TEST_F(LabelOnScreen, TheChooseAndDescriptionButtonsClickedThroughThePeer) {
    const int choose = cells("f", 2, 0x18), describe = cells("d", 2, 0x48);
    rows(1);
    state.filetypes = {FILETYPE_FOLDER};
    ASSERT_NE(show(), nullptr);
    on_screen();
    TempFolder temp{"qor_choose"};
    const juce::File sub = juce::File(juce::String(temp.dir)).getChildFile("picked");
    ASSERT_TRUE(sub.createDirectory());
    // Clicks the cell's button, which must read shown, and waits for the
    // three changes of its answer.
    auto press_button = [&](int column, const char *shown) {
        state.heard.clear();
        auto *c = cell<LabelCustomComponent>(column, 0);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getButton(), nullptr);
        EXPECT_EQ(c->getButton()->getButtonText(), shown);
        const juce::Point<int> centre = c->getButton()->getLocalBounds().getCentre();
        pointer(*c->getButton(), centre, false);
        pointer(*c->getButton(), centre, true);
        pointer(*c->getButton(), centre, false);
        EXPECT_TRUE(pump_until([&] { return state.heard.size() >= 3; }));
    };

    bool foldersOnly = false;
    {
        Answerer answerer([&](const std::string &, juce::Component &content) {
            auto *panel = dynamic_cast<qor::FilePanelComponent *>(&content);
            if (!panel)
                return 0;
            foldersOnly = !panel->browser().isSaveMode();
            panel->choose({sub});
            return 1;
        });
        press_button(choose, "choose");
        EXPECT_EQ(answerer.kinds, (std::vector<std::string>{"open"}));
    }
    EXPECT_TRUE(foldersOnly) << "an open panel";
    ASSERT_EQ(state.heard.size(), 3u);
    EXPECT_EQ(state.heard[0], "begin f:1");
    EXPECT_NE(state.heard[1].find("picked"), std::string::npos) << state.heard[1];
    EXPECT_EQ(state.heard[2], "end f:1");

    bool returnStartsALine = false;
    std::string typed;
    {
        Answerer answerer([&](const std::string &kind, juce::Component &content) {
            auto *editor = dynamic_cast<qor::ModalEditorComponent *>(&content);
            if (kind != "celleditor" || !editor)
                return 0;
            juce::TextEditor &text = editor->getEditor();
            returnStartsALine = text.getReturnKeyStartsNewLine();
            text.setText("");
            for (juce::juce_wchar ch : juce::String("one"))
                text.keyPressed(juce::KeyPress(int(ch), {}, ch));
            text.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
            for (juce::juce_wchar ch : juce::String("two"))
                text.keyPressed(juce::KeyPress(int(ch), {}, ch));
            typed = text.getText().toStdString();
            return 1;
        });
        press_button(describe, "edit");
    }
    EXPECT_TRUE(returnStartsALine);
    EXPECT_EQ(typed, "one\ntwo") << "Return started a line";
    // Without the symbol or string flags the text is parsed into atoms.
    EXPECT_EQ(state.heard, (Heard{"begin d:1", "value d:1 one two", "end d:1"}));
}

} // namespace

