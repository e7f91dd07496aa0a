// The cell components off the desktop, against a client that records
// what it hears: the components made by kind and flags, the check box's
// click and Return, the slider's flags, the label's typed texts, drags,
// units and menus, the increment rule, values longer than their room
// and the click screen.
#include "tests/dataview/table/cells/cell_client.h"

#include "dataview/table/cells/check_box_custom_component.h"
#include "dataview/table/cells/color_custom_component.h"
#include "dataview/table/cells/menu_custom_component.h"
#include "dataview/table/cells/data_view_click_screen_component.h"
#include "dataview/table/cells/label_custom_component.h"
#include "dataview/table/cells/slider_custom_component.h"
#include "support/mouse_events.h"
#include "support/post_capture.h"
#include "support/window_settle.h"
#include "windows/frame/bars/check_box_toggle_button.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;
using Heard = std::vector<std::string>;

// Builds one column per case in a single table, so all the kinds are made in one pass and then
// looked up by column id. Kinds 0 and 9 expect no cell component at all; for the others, flag
// 0x1000 must leave the component in place but disabled, whatever lower bits are set beside it.
TEST_F(CellComponents, EachKindMakesItsComponentAndFlag0x1000DisablesIt) {
    struct Case {
        qlong kind, options;
        const char *made; // null: painted as text
        bool enabled;
    };
    const Case cases[] = {
        {1, 0, "check", true},   {2, 0, "label", true},    {3, 0, "slider", true},
        {1, 0x1000, "check", false}, {2, 0x1001, "label", false}, {3, 0x1003, "slider", false},
        {4, 0, "colour", true},  {5, 0x1, "menu", true},   {4, 0x1000, "colour", false},
        {5, 0x1000, "menu", false}, {0, 0, nullptr, true},
        {9, 0, nullptr, true},
    };
    int n = 0;
    std::vector<int> ids;
    for (const Case &c : cases)
        ids.push_back(cells(("c" + std::to_string(n++)).c_str(), c.kind, c.options, 30));
    rows(2);
    ASSERT_NE(show(), nullptr);
    // Row index 1 is the second row, whose reference is row_ref(2): indices count from 0 here and
    // references from 1, so a mix-up of the two would show in the checks below.
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        juce::Component *made = table->getTable()->getSectionCellComponent(first(), ids[i], 1);
        // A dynamic_cast of a null pointer yields null, so a cell without a component falls
        // through to the empty string without a separate test.
        const std::string kind = dynamic_cast<CheckBoxCustomComponent *>(made) ? "check"
                                 : dynamic_cast<LabelCustomComponent *>(made) ? "label"
                                 : dynamic_cast<SliderCustomComponent *>(made) ? "slider"
                                 : dynamic_cast<ColorCustomComponent *>(made)  ? "colour"
                                 : dynamic_cast<MenuCustomComponent *>(made)   ? "menu"
                                 : ""; // nothing, or the toolkit's placeholder
        EXPECT_EQ(kind, cases[i].made ? cases[i].made : "");
        // Kinds 0 and 9 yield no DataTableComponent, so their enabled column in the table is not
        // checked.
        if (auto *cell = dynamic_cast<DataTableComponent *>(made)) {
            EXPECT_EQ(made->isEnabled(), cases[i].enabled);
            EXPECT_EQ(cell->getRowRef(), row_ref(2));
            EXPECT_EQ(cell->getRow(), 1);
            EXPECT_EQ(cell->getColumn(), ids[i]);
        }
    }
}

// Refreshed through the list, which holds what each refresh answers.
TEST_F(CellComponents, ARefreshKeepsTheCellOfTheSameRowAndDropsOneOfKind0) {
    // Column "a" starts as a label (kind 2). What decides between keeping and remaking its
    // component is the row reference the component holds, not the kind the client now names.
    const int id = cells("a", 2, 0);
    rows(2);
    ASSERT_NE(show(), nullptr);
    HierarchicalTableListBox *list = table->getTable();
    juce::Component *before = list->getSectionCellComponent(first(), id, 0);
    ASSERT_NE(before, nullptr);
    state.kinds["a"].kind = 1; // the kind changed, the row did not
    // The client now asks for a check box, yet the row reference still matches, so the very same
    // label must come back.
    list->updateContent();
    EXPECT_EQ(list->getSectionCellComponent(first(), id, 0), before);
    // The cell really shows row_ref(1). Storing 7 makes the next refresh see a mismatch, which is
    // what forces the new component.
    dynamic_cast<DataTableComponent *>(before)->setRowRef(row_ref(7)); // as if another row had taken the place
    list->updateContent();
    juce::Component *after = list->getSectionCellComponent(first(), id, 0);
    // The type is compared and not the address, since a new component may be allocated where the
    // old one was. From here on the pointer held in before must not be used.
    EXPECT_NE(dynamic_cast<CheckBoxCustomComponent *>(after), nullptr) << "made anew, of the kind now asked";
    state.kinds["a"].kind = 0;
    list->updateContent();
    // The cast accepts both a null result and a placeholder that is no cell component.
    EXPECT_EQ(dynamic_cast<DataTableComponent *>(list->getSectionCellComponent(first(), id, 0)), nullptr);
}

// Drives the toggle through its own mouse handlers and checks the order of messages: the value is
// bracketed by begin and end, and the selection comes after the end. Return then has to take the
// same path back, without the selection in its first three messages.
TEST_F(CellComponents, ACheckBoxClickWritesTheValueAndThenSelectsTheRow) {
    const int id = cells("on", 1, 0);
    rows(2);
    set("on", 1, "0");
    set("on", 2, "1");
    ASSERT_NE(show(), nullptr);
    auto *box = cell<CheckBoxCustomComponent>(id, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->getToggle().getToggleState());
    EXPECT_TRUE(cell<CheckBoxCustomComponent>(id, 1)->getToggle().getToggleState());

    juce::Component &toggle = box->getToggle(); // its pointer handlers, as the toolkit calls them
    toggle.mouseEnter(pointer_at(toggle, 5, 5));
    toggle.mouseExit(pointer_at(toggle, 50, 5));
    EXPECT_TRUE(state.heard.empty()) << "hovering sends nothing";
    toggle.mouseDown(pointer_at(toggle, 5, 5));
    toggle.mouseUp(pointer_at(toggle, 5, 5));
    // Row 1 held "0", so the click writes 1.
    EXPECT_EQ(state.heard, (Heard{"begin on:1", "value on:1 1", "end on:1", "selected on:1"}));

    // Return on the selected row: the first cell that takes it toggles.
    state.heard.clear();
    table->getTable()->selectRow(0);
    // Cleared once more because selecting the row may itself be reported, and the list below must
    // start with what Return causes.
    state.heard.clear();
    table->returnKeyPressedInSection(first(), 0);
    // The toggle may be worked through the message queue, so the messages are waited for and not
    // expected on return from the call.
    EXPECT_TRUE(pump_until([&] { return state.heard.size() >= 3; }));
    // The click above left the box at 1, so Return writes 0. Anything heard after the third
    // message is left open.
    EXPECT_EQ(Heard(state.heard.begin(), state.heard.begin() + 3), (Heard{"begin on:1", "value on:1 0", "end on:1"}));
    // An answer of 1 says that the cell took the key; the slider below answers 0.
    EXPECT_EQ(box->returnKeyPressed(), 1);
}

// Compares a slider with options 0 to one with bits 0x1 and 0x2 both set. The pair together gives
// no text box and a continuous range from 0 to 1; the test doesn't tell which bit does which.
TEST_F(CellComponents, SliderFlagsAndItsValueWithoutBeginOrEnd) {
    const int plain = cells("plain", 3, 0), unit = cells("unit", 3, 0x3);
    rows(1);
    set("unit", 1, "0.25");
    ASSERT_NE(show(), nullptr);
    auto *s = cell<SliderCustomComponent>(unit, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSlider().getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(s->getSlider().getMinimum(), 0.0);
    EXPECT_EQ(s->getSlider().getMaximum(), 1.0);
    EXPECT_EQ(s->getSlider().getInterval(), 0.0) << "continuous";
    EXPECT_DOUBLE_EQ(s->getSlider().getValue(), 0.25);
    EXPECT_NE(cell<SliderCustomComponent>(plain, 0)->getSlider().getTextBoxPosition(), juce::Slider::NoTextBox);
    state.heard.clear();
    // A synchronous notification runs the listeners before setValue returns, so no pumping is
    // needed. 0.625 is exact in binary and prints without a rounding tail.
    s->getSlider().setValue(0.625, juce::sendNotificationSync);
    EXPECT_EQ(state.heard, (Heard{"value unit:1 0.625"}));
    EXPECT_EQ(s->returnKeyPressed(), 0) << "Return is not the slider's";
}

// Types into a label under several option sets and checks the message written. Plain options pass
// the atoms as typed, 0x1 puts "symbol" in front, 0x4000 puts "string" in front, and with both
// bits set the string form wins.
TEST_F(CellComponents, TypedTextsAreStoredAsTheFlagsSay) {
    struct Case {
        qlong options;
        const char *typed, *written;
    };
    const Case cases[] = {
        {0, "1 2.5 three", "value t:1 1 2.5 three"},
        {0x1, "a b c", "value t:1 symbol a b c"},
        {0x4000, "a b", "value t:1 string a b"},
        {0x4001, "a b", "value t:1 string a b"},
    };
    const int id = cells("t", 2, 0);
    rows(1);
    ASSERT_NE(show(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // This label is made by hand and not by the list, so the section, row, column and row
        // reference that the table would supply have to be set before editing. One column then
        // serves all the option sets.
        LabelCustomComponent label(*table, c.options, gensym(""));
        label.setSectionRowAndColumn(first(), 0, id);
        label.setRowRef(row_ref(1));
        state.heard.clear();
        label.edit();
        ASSERT_TRUE(label.isEditing());
        label.getLabel().getCurrentTextEditor()->setText(juce::String(c.typed), false);
        // False keeps the typed text, so closing the editor commits it; true would discard it.
        label.getLabel().hideEditor(false);
        EXPECT_FALSE(label.isEditing());
        EXPECT_EQ(state.heard, (Heard{"begin t:1", c.written, "end t:1"}));
    }
}

// Covers the ways an edit is held back: flag 0x400 on the column, a refusal by the client, and the
// character filter of flag 0x2000. The refusal is lifted halfway, so the same label shows both
// outcomes.
TEST_F(CellComponents, EditingIsRefusedAndTypedCharactersFiltered) {
    const int plain = cells("plain", 2, 0), noEdit = cells("noedit", 2, 0x400), filtered = cells("f", 2, 0x2000);
    rows(1);
    ASSERT_NE(show(), nullptr);
    auto *label = cell<LabelCustomComponent>(noEdit, 0);
    ASSERT_NE(label, nullptr);
    label->getLabel().mouseDoubleClick(pointer_at(label->getLabel(), 5, 5, {}, 2));
    EXPECT_FALSE(label->isEditing()) << "0x400: no editing on double click";

    state.editable = false;
    auto *p = cell<LabelCustomComponent>(plain, 0);
    p->getLabel().mouseDoubleClick(pointer_at(p->getLabel(), 5, 5, {}, 2));
    EXPECT_FALSE(p->isEditing()) << "the client says no";
    // The cell answers 1 and so takes Return even though the client refuses the edit; no editor
    // opens.
    EXPECT_EQ(p->returnKeyPressed(), 1);
    EXPECT_FALSE(p->isEditing());
    state.editable = true;
    p->getLabel().mouseDoubleClick(pointer_at(p->getLabel(), 5, 5, {}, 2));
    EXPECT_TRUE(p->isEditing());
    EXPECT_EQ(p->returnKeyPressed(), 0) << "Return is the editor's while it is open";
    // Discards the text so that this editor is closed before the next label's is opened.
    p->getLabel().hideEditor(true);

    // The client's characters to strip; they are set before the editor opens on the filtered
    // column.
    state.filter = "/:";
    auto *f = cell<LabelCustomComponent>(filtered, 0);
    f->edit();
    juce::TextEditor *editor = f->getLabel().getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText("", false);
    // Inserted at the caret because that path runs the editor's input filter, which setText goes
    // round. "a/b:c" loses the slash and the colon.
    editor->insertTextAtCaret("a/b:c");
    EXPECT_EQ(editor->getText(), "abc");
    f->getLabel().hideEditor(true);
}

// Pins down how much one pixel of dragging changes a number, from the character pressed. Left of
// the point it is 1; on the point or the first decimal 0.1; on the nth decimal 0.1 / n, so the
// third gives 1/30. Past the end of the text, or with no point in it, it is 0.01.
TEST_F(CellComponents, TheIncrementFollowsTheCharacterUnderThePress) {
    const juce::Font font(14.0f);
    auto width = [&](const juce::String &s) { return font.getStringWidthFloat(s); };
    // The left edge of the text, handed to incrementAt with the press position, so both must be in
    // the same coordinates.
    const float x0 = 4;
    // The middle of the character at index i of "12.345".
    auto over = [&](int i) {
        // Measures "12.345" even for the case "12"; index 0 is the same leading "1" in both, so
        // the press still lands on a character.
        const juce::String t("12.345");
        return x0 + width(t.substring(0, i)) + width(t.substring(i, i + 1)) / 2;
    };
    struct Case {
        const char *text;
        float x;
        double increment;
    };
    const Case cases[] = {
        {"12.345", over(0), 1},       {"12.345", over(1), 1},         {"12.345", over(2), 0.1},
        {"12.345", over(3), 0.1},     {"12.345", over(4), 0.05},      {"12.345", over(5), 1.0 / 30},
        {"12.345", x0 - 2, 1},        {"12.345", x0 + width("12.345") + 5, 0.01},
        {"12", over(0), 0.01},        {"", 0, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x));
        EXPECT_DOUBLE_EQ(BoxyLabel::incrementAt(c.text, font, x0, c.x), c.increment);
    }
}

// Checks the margin of 10 pixels at each edge. The allowed range is half open: on a width of 1280,
// x may run from 10 to 1269, and 1270 already counts as outside. A point outside goes to the
// middle, while one inside yields no value, so the pointer is left alone.
TEST_F(CellComponents, ADraggedPointerIsKeptInsideTheDisplay) {
    const juce::Rectangle<int> area(0, 0, 1280, 1024);
    struct Case {
        juce::Point<int> at;
        bool moved;
    };
    const Case cases[] = {{{500, 500}, false}, {{10, 10}, false},   {{9, 500}, true},
                          {{500, 9}, true},    {{1270, 500}, true}, {{500, 1014}, true},
                          {{1269, 1013}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString());
        auto back = BoxyLabel::keepInside(area, c.at);
        EXPECT_EQ(back.has_value(), c.moved);
        if (back) {
            // The middle of the area within the margins: 1260 / 2 = 630 and 1004 / 2 = 502, each
            // plus the margin of 10.
            EXPECT_EQ(*back, juce::Point<int>(10 + 630, 10 + 502));
        }
    }
    // With 15 pixels there is no room between two margins of 10, so the inner area has no extent
    // and its corner is the answer.
    EXPECT_EQ(BoxyLabel::keepInside({0, 0, 15, 15}, {5, 5}), juce::Point<int>(10, 10)) << "a display smaller than the margins";
}

// A whole drag must be one change: begin at the start, a value for each move, end on release.
// Option 0x300 carries the bit of the real column, 0x100, together with 0x200, and must still step
// in whole numbers.
TEST_F(CellComponents, ADragIsOneChangeAndIntegersWinOverReals) {
    const int whole = cells("i", 2, 0x300), real = cells("r", 2, 0x100);
    rows(1);
    set("i", 1, "5");
    set("r", 1, "1.5");
    ASSERT_NE(show(), nullptr);
    // Presses at y = 8, moves through the given heights and releases at the last one. Each move
    // event also carries the press point, from which the distance is measured.
    auto drag = [&](LabelCustomComponent *c, std::vector<float> ys) {
        BoxyLabel &l = c->getLabel();
        const juce::Point<float> down(100, 8); // right of the text
        l.mouseDown(pointer_at(l, down.x, down.y));
        EXPECT_TRUE(l.isDragging());
        for (float y : ys)
            l.mouseDrag(pointer_at(l, down.x, y, {}, 1, down));
        l.mouseUp(pointer_at(l, down.x, ys.back(), {}, 1, down));
        EXPECT_FALSE(l.isDragging());
    };
    state.heard.clear();
    drag(cell<LabelCustomComponent>(whole, 0), {5, 7});
    // Each value is counted from the press and not from the previous move: 5 + (8 - 5) = 8, then 5
    // + (8 - 7) = 6. Adding up steps on top of the last value would drift.
    EXPECT_EQ(state.heard, (Heard{"selected i:1", "begin i:1", "value i:1 8", "value i:1 6", "end i:1"}));
    state.heard.clear();
    // "1.5" pressed right of its text: 0.01 a pixel, upwards positive.
    drag(cell<LabelCustomComponent>(real, 0), {4});
    // Four messages: the selection made by the press, then begin, value and end. The value is 1.5
    // + 4 * 0.01 = 1.54.
    ASSERT_EQ(state.heard.size(), 4u);
    EXPECT_EQ(state.heard[1], "begin r:1");
    EXPECT_EQ(state.heard[2], "value r:1 1.54");
    EXPECT_EQ(state.heard[3], "end r:1");
}

// With flag 0x8000 the last atom of the value is its unit: "2 3 ms" shows "2 3" in the label and
// keeps "ms" aside. A typed number is written back with that unit, and the unit menu ticks the one
// in use.
TEST_F(CellComponents, UnitsShowApartAndATypedNumberKeepsTheUnit) {
    const int id = cells("u", 2, 0x8000);
    rows(1);
    set("u", 1, "2 3 ms");
    state.units = {gensym("Hz"), gensym("ms"), gensym("s")};
    ASSERT_NE(show(), nullptr);
    auto *u = cell<LabelCustomComponent>(id, 0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getLabel().getText(), "2 3");
    // The column is 120 wide, so 60% would be 72 and the limit of 60 applies.
    EXPECT_EQ(u->getLabel().getWidth(), 60) << "min(60% of 120, 60)";
    state.heard.clear();
    u->edit();
    u->getLabel().getCurrentTextEditor()->setText("5", false);
    u->getLabel().hideEditor(false);
    EXPECT_EQ(state.heard, (Heard{"begin u:1", "value u:1 5 ms", "end u:1"}));
    const auto items = u->menuItems();
    EXPECT_EQ(items.texts, juce::StringArray({"Hz", "ms", "s"}));
    // The tick is an index from 0, so 1 is "ms".
    EXPECT_EQ(items.ticked, 1);
    state.heard.clear();
    set("u", 1, "");
    // Makes the label read the now empty value, which drops the unit it had kept from before.
    u->setState();
    u->edit();
    u->getLabel().getCurrentTextEditor()->setText("7", false);
    u->getLabel().hideEditor(false);
    EXPECT_EQ(state.heard, (Heard{"begin u:1", "end u:1"})) << "no unit to keep: nothing written";
}

// The menu is built from the client's answers at the time of the call, so choices added after the
// table is shown appear without a refresh.
TEST_F(CellComponents, ChoiceMenusEndInOtherTickedWhenNothingMatches) {
    const int id = cells("c", 2, 0x800);
    rows(1);
    ASSERT_NE(show(), nullptr);
    auto *c = cell<LabelCustomComponent>(id, 0);
    EXPECT_TRUE(c->menuItems().texts.isEmpty()) << "no choices: no menu, not even Other";
    for (const char *t : {"low", "mid", "high"}) {
        atom a;
        atom_setsym(&a, gensym(t));
        state.choices.push_back(a);
    }
    auto items = c->menuItems();
    EXPECT_EQ(items.texts, juce::StringArray({"low", "mid", "high", "Other..."}));
    // Index 3 is the "Other..." entry, ticked because the client names none of its choices as
    // current.
    EXPECT_EQ(items.ticked, 3);
    state.current = 1;
    EXPECT_EQ(c->menuItems().ticked, 1);
    EXPECT_EQ(c->getLabel().getX(), 10);
}

// First tests the choice of caption and width as a plain function, then the buttons in live cells.
// The second half checks that the caption follows the cell's value and that a click sends a
// bracketed change.
TEST_F(CellComponents, SideButtonsByFlag) {
    struct Case {
        juce::uint32 flags;
        bool text;
        const char *shown;
        int width;
    };
    // The order of precedence shows where flags meet: 0x10 gives "choose" even with 0x10000 and a
    // text present, while 0x10000 with a text gives "clear" ahead of 0x20 and 0x20000. Without a
    // text 0x10000 gives "set".
    const Case cases[] = {
        {0x18, false, "choose", 60}, {0x10018, true, "choose", 60}, {0x10008, false, "set", 60},
        {0x10008, true, "clear", 60}, {0x28, false, "view", 40},     {0x20008, false, "scan", 40},
        {0x48, false, "edit", 40},   {0x30028, true, "clear", 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        auto [shown, width] = LabelCustomComponent::buttonFor(c.flags, c.text);
        EXPECT_STREQ(shown, c.shown);
        EXPECT_EQ(width, c.width);
    }
    const int clear = cells("sc", 2, 0x10008), scan = cells("scan", 2, 0x20008);
    rows(1);
    ASSERT_NE(show(), nullptr);
    auto *sc = cell<LabelCustomComponent>(clear, 0);
    ASSERT_NE(sc->getButton(), nullptr);
    EXPECT_EQ(sc->getButton()->getButtonText(), "clear");
    // The label starts where the button ends, at the 60 pixels buttonFor gives for "clear".
    EXPECT_EQ(sc->getLabel().getX(), 60);
    state.heard.clear();
    // triggerClick posts the click to the message queue, so the messages are pumped for.
    sc->getButton()->triggerClick();
    EXPECT_TRUE(pump_until([&] { return state.heard.size() >= 3; }));
    EXPECT_EQ(state.heard, (Heard{"begin sc:1", "value sc:1", "end sc:1"})) << "cleared: the value is empty";
    // Reads the emptied value again, which turns the caption from "clear" to "set".
    sc->setState();
    EXPECT_EQ(sc->getButton()->getButtonText(), "set");
    state.heard.clear();
    cell<LabelCustomComponent>(scan, 0)->getButton()->triggerClick();
    EXPECT_TRUE(pump_until([&] { return state.heard.size() >= 3; }));
    EXPECT_EQ(state.heard, (Heard{"begin scan:1", "value scan:1 scanning...", "end scan:1"}));
}

// A choice cell's menu begins by reporting the click ("selected"); its
// client has no choices here, so no menu opens and each attempt shows
// as one more "selected".
TEST_F(CellComponents, AHoldOpensOnlyAChoiceMenuAndTheGuardAfterAnEditor) {
    // Compares a choice cell with a plain one under the same press, to show that the hold belongs
    // to the choice flag 0x800.
    const int choices = cells("c", 2, 0x800), plain = cells("p", 2, 0);
    rows(1);
    ASSERT_NE(show(), nullptr);
    auto selections = [&](const char *cell) {
        return std::count(state.heard.begin(), state.heard.end(), std::string("selected ") + cell);
    };
    auto *p = cell<LabelCustomComponent>(plain, 0);
    auto *c = cell<LabelCustomComponent>(choices, 0);
    // The plain cell is pressed first, so by the time the other's hold has fired its own hold time
    // has passed too, and its count of 1 is conclusive.
    p->getLabel().mouseDown(pointer_at(p->getLabel(), 5, 5));
    c->getLabel().mouseDown(pointer_at(c->getLabel(), 5, 5));
    EXPECT_EQ(selections("c:1"), 1);
    EXPECT_TRUE(pump_until([&] { return selections("c:1") == 2; })) << "the hold tried the menu";
    EXPECT_EQ(selections("p:1"), 1) << "a plain cell's hold does nothing";
    c->getLabel().mouseUp(pointer_at(c->getLabel(), 5, 5));
    p->getLabel().mouseUp(pointer_at(p->getLabel(), 5, 5));
    c->getLabel().mouseDown(pointer_at(c->getLabel(), 5, 5));
    c->getLabel().mouseUp(pointer_at(c->getLabel(), 5, 5));
    // Pumps for 300 ms, longer than the hold of 200 ms, so that a timer left running by the short
    // press would have had its chance to fire.
    const juce::uint32 past = juce::Time::getMillisecondCounter() + 300;
    pump_until([&] { return juce::Time::getMillisecondCounter() > past; });
    EXPECT_EQ(selections("c:1"), 3) << "released before 200 ms: no hold";

    // Starts the guard period by hand, as if an editor had just closed. The press that closes an
    // editor would otherwise open a menu at once.
    c->labelWentAway();
    c->mouseDown(pointer_at(*c, 100, 5));
    EXPECT_EQ(selections("c:1"), 3) << "a click just after an editor closed opens nothing";
    // Waits for the guard to run out, however long it is, instead of relying on a fixed delay.
    while (c->labelJustWentAway()) {
        juce::Thread::sleep(5);
        juce::Time::getMillisecondCounter(); // brings the approximate counter up to date
    }
    c->mouseDown(pointer_at(*c, 100, 5));
    EXPECT_EQ(selections("c:1"), 4);
}

// Overfills both limits: a value of 41 atoms where 16 fit, and 200 choices where 128 fit. The
// surplus is dropped, and a posted warning names the column.
TEST_F(CellComponents, AValueLongerThanItsRoomIsCutWithAWarningNamingTheColumn) {
    const int id = cells("long", 2, 0x8000), choices = cells("many", 2, 0x800);
    rows(1);
    std::string text;
    for (int i = 0; i < 40; i++)
        text += std::to_string(i) + " ";
    set("long", 1, (text + "ms").c_str());
    for (int i = 0; i < 200; i++) {
        atom a;
        atom_setlong(&a, i);
        state.choices.push_back(a);
    }
    // Must exist before the table is shown, since the warning for the long value can be posted
    // while the cells are first filled.
    PostCapture posted;
    ASSERT_NE(show(), nullptr);
    auto *l = cell<LabelCustomComponent>(id, 0);
    ASSERT_NE(l, nullptr);
    // Atoms 0 to 15 fit. The cut comes before the unit is split off, so 15 is taken for the unit
    // and "ms" is lost.
    EXPECT_EQ(l->getLabel().getText(), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14") << "the first 16 atoms, the last as unit";
    // The client records the room offered at each request; 16 and 128 are the sizes allowed.
    for (long room : state.rooms)
        EXPECT_TRUE(room == 16 || room == 128) << room;
    EXPECT_TRUE(posted.contains("column long"));
    EXPECT_EQ(posted.count("column long"), 1u) << "once per column";
    auto *m = cell<LabelCustomComponent>(choices, 0);
    // The 128 choices that fit plus "Other...", which is added on top of the limit.
    EXPECT_EQ(m->menuItems().texts.size(), 128 + 1);
    EXPECT_TRUE(posted.contains("column many"));
}

// Checks the separator by painting a cell and looking at a pixel, then the rectangle a cell's menu
// is opened from.
TEST_F(CellComponents, SeparatorLinesAndWhereCellMenusOpen) {
    const int id = cells("on", 1, 0);
    rows(1);
    ASSERT_NE(show(), nullptr);
    auto *box = cell<CheckBoxCustomComponent>(id, 0);
    ASSERT_NE(box, nullptr);
    // Paints into a cleared, transparent image and reads the alpha in the middle of the lowest
    // row: 0 when nothing was drawn there, 255 for an opaque line.
    auto bottom = [&] {
        juce::Image image(juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
        juce::Graphics g(image);
        g.setColour(juce::Colours::black);
        box->paint(g);
        return image.getPixelAt(box->getWidth() / 2, box->getHeight() - 1).getAlpha();
    };
    EXPECT_EQ(bottom(), 0) << "no separators asked for";
    // The same cell component is painted again, so the setting has to be read at paint time.
    jdataview_setpaintcellseparator(dv, 1);
    EXPECT_EQ(bottom(), 255);

    const juce::Rectangle<int> cellRect(100, 200, 80, 18);
    // A copy, because calculateScreenRect changes the rectangle it is given; it is restored before
    // the next call.
    juce::Rectangle<int> r = cellRect;
    DataTableComponent::calculateScreenRect(r, -1, 12, 14, 0);
    EXPECT_EQ(r, cellRect) << "nothing selected: the cell's own rectangle";
    int w = 0, item = 0;
    // Asks the look and feel for the height of an item, so the expectation holds under any of
    // them. The standard height passed is int(1.6 * 14) = 22.
    juce::LookAndFeel::getDefaultLookAndFeel().getIdealPopupMenuItemSize("Foo", false, int(1.6 * 14), w, item);
    r = cellRect;
    DataTableComponent::calculateScreenRect(r, 2, 12, 14, 0);
    // The rectangle moves right by 12 and up by two items and 2 pixels, and becomes 1 pixel high.
    // With items of 22 the top would be 200 - 44 - 2 = 154.
    EXPECT_EQ(r, juce::Rectangle<int>(112, 200 - 2 * item - 2, 80, 1)) << "item 2 over the cell";
}

// The screen covers the whole table and passes a press to its owner as the message
// "clickinscreen", so any object with that method can own one.
TEST_F(CellComponents, TheClickScreenTellsItsOwner) {
    cells("a", 2, 0);
    rows(1);
    ASSERT_NE(show(), nullptr);
    struct Owner {
        // The object header comes first, so that a pointer to the allocated object and one to this
        // struct are the same.
        object ob;
        int clicks;
    };
    // Made once and kept, since the class stays registered after the test. The plus sign turns the
    // lambda into a plain function pointer, as a method must be.
    static qorclass *k = [] {
        qorclass *made = class_new(unique_name("cell", "screenowner").c_str(), nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(made, M(+[](Owner *x) { x->clicks++; }), "clickinscreen", 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    auto *owner = static_cast<Owner *>(object_alloc(k));
    owner->clicks = 0;
    table->addClickScreen(&owner->ob);
    DataViewClickScreenComponent *screen = table->getClickScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getBounds(), table->getLocalBounds());
    screen->mouseDown(pointer_at(*screen, 10, 10));
    EXPECT_EQ(owner->clicks, 1);
    object_free(owner);
}

} // namespace
