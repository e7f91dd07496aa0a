// Tables on the test's own X server, as a user meets them: the file
// preferences window showing its slots, a click on a slot selecting it
// and enabling "removepath", a slot renamed and ticked in its cells, Shift and Command clicks, arrow keys and
// typed letters through the window's peer, the pointer's hover with the
// information button awaited by pumping the loop, and two views of one
// patcher each with its own table.
#include "tests/files/preferences/settings_home.h"

#include "dataview/dataview_entries.h"
#include "dataview/preferences/file_preferences.h"
#include "dataview/table/data_view_component.h"
#include "dataview/table/cells/check_box_custom_component.h"
#include "dataview/table/cells/info_button_component.h"
#include "dataview/table/cells/label_custom_component.h"
#include "files/preferences/path_slots.h"
#include "graphics/bubbles/my_bubble_message_component.h"
#include "files/search/search_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "support/document_window_harness.h"
#include "tests/dataview/table/table_in_window.h"
#include "support/headless_view.h"
#include "support/mouse_events.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include "support/fake_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Asks the object for the state of a command, given by name. The command is looked up first and
// created only when none is registered, because "updatecommand" takes a command object and not a
// symbol. The tests read 0 as disabled and 1 as enabled.
qlong command_enabled(object *window, const char *name) {
    object *command = jcommand_lookup(sym(name));
    if (!command)
        command = reinterpret_cast<object *>(jcommand_new(sym(name), sym(name), sym("owner"), sym(""), sym(""),
                                                          sym(""), sym(""), sym(""), 0, sym(""), nullptr, nullptr,
                                                          nullptr, nullptr, nullptr, nullptr));
    return reinterpret_cast<qlong>(object_method(window, sym("updatecommand"), command));
}

class TableWindow : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        harness = std::make_unique<qor::test::DocumentWindowHarness>();
        SettingsHome::SetUp();
        // The preferences are reset here and again in TearDown, so that slots set by one test do
        // not turn up in the next.
        qor::path_resetprefs();
        jpatcher_initclass();
        filepreferences_initclass();
        jmenu_init();
        // Six named slots give every test known rows. Slots count from 1 and rows from 0, so slot
        // 5 is the row at index 4.
        for (qlong slot = 1; slot <= 6; ++slot)
            qor::pathslot_addslot(nullptr, slot, nullptr, 0, sym("kept"), 0);
    }
    // The window goes before the harness ends the toolkit.
    void TearDown() override {
        // Still null when a test was skipped before it showed the window.
        if (prefs)
            object_free(prefs);
        harness.reset();
        qor::path_resetprefs();
        SettingsHome::TearDown();
    }
    // The file preferences window, adopted by the harness.
    DataViewComponent *show(qor::test::DocumentWindowHarness &h) {
        // Stored in the fixture before anything can fail, so TearDown frees the window's object
        // even when this method returns null.
        prefs = filepreferences_new(nullptr);
        filepreferences_doshow(prefs);
        // Goes from the patcher to its first view and from there to the window, which is written
        // through the pointer passed with "getwind". It starts as null, so a step that gives
        // nothing ends in the null return below.
        object *view = prefs->patcher ? jpatcher_get_firstview(prefs->patcher) : nullptr;
        object *window = nullptr;
        if (view)
            object_method(view, sym("getwind"), &window);
        if (!window || !h.adopt(window))
            return nullptr;
        return qor::test::table_in(*h.window());
    }
    // A point for the harness to click: x in the table and the middle of the row's height, turned
    // into the window's coordinates. It is worked out from the current layout, so ask again for
    // each click and do not keep the result.
    juce::Point<float> at_row(qor::test::DocumentWindowHarness &h, DataViewComponent *c, int row, int x = 60) {
        HierarchicalTableListBox *t = c->getTable();
        const juce::Rectangle<int> r = t->getRowPosition(row, true);
        return h.window()->getLocalPoint(t, juce::Point<int>(x, r.getCentreY())).toFloat();
    }

    std::unique_ptr<qor::test::DocumentWindowHarness> harness;
    FilePreferences *prefs = nullptr;
};

TEST_F(TableWindow, TheFilePreferencesWindowShowsItsSlotsAndAClickSelectsOne) {
    // A machine without a display skips the test, but a display on which the harness cannot get
    // ready fails it. The two checks have to stay in this order.
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    DataViewComponent *c = show(*harness);
    ASSERT_NE(c, nullptr) << harness->failure();
    HierarchicalTableListBox *t = c->getTable();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(c->isShowing());
    EXPECT_EQ(t->getNumRows(), int(jdataview_getnumrows(prefs && prefs->viewer ? reinterpret_cast<FpViewer *>(prefs->viewer)->dv : nullptr)));
    ASSERT_GE(t->getNumRows(), 6);
    EXPECT_GE(t->getHeader().getNumColumns(true), 2);

    // The slots' texts show: dark pixels along the first rows.
    ASSERT_TRUE(harness->paint_now()) << harness->failure();
    const juce::Image image = harness->pixels();
    ASSERT_TRUE(image.isValid());
    // The captured pixels cover the window, so the area of rows 0 to 2 is converted from the
    // table's coordinates before it is scanned.
    const juce::Rectangle<int> rows =
        harness->window()->getLocalArea(t, t->getRowPosition(0, true).getUnion(t->getRowPosition(2, true)));
    int dark = 0;
    // Each comparison adds 0 or 1, so the sum is the number of pixels with a brightness below 0.4.
    for (int y = rows.getY(); y < rows.getBottom(); y++)
        for (int x = rows.getX(); x < rows.getRight(); x++)
            dark += image.getPixelAt(x, y).getBrightness() < 0.4f;
    EXPECT_GT(dark, 20) << "text in the rows";

    // Asked before the click, so that the 1 at the end is known to come from the selection and not
    // from a command that was enabled all along.
    EXPECT_EQ(command_enabled(&prefs->ob, "removepath"), 0);
    harness->click(at_row(*harness, c, 4)); // slot 5, the user's own
    EXPECT_TRUE(t->isRowSelected(4));
    EXPECT_EQ(command_enabled(&prefs->ob, "removepath"), 1);
}

TEST_F(TableWindow, ClicksWithModifiersKeysAndTypedLettersThroughThePeer) {
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    DataViewComponent *c = show(*harness);
    ASSERT_NE(c, nullptr) << harness->failure();
    HierarchicalTableListBox *t = c->getTable();
    t_jdataview *dv = reinterpret_cast<FpViewer *>(prefs->viewer)->dv;
    jdataview_setcanselectmultiple(dv, 1);

    // The plain click sets the row from which the Shift click extends: from row 1 to row 3 makes
    // the three rows 1, 2 and 3.
    harness->click(at_row(*harness, c, 1));
    // The modifier keys held as the server reports them.
    harness->x_key(XK_Shift_L, true);
    harness->click(at_row(*harness, c, 3), juce::ModifierKeys::shiftModifier);
    // In X11 the state sent with a key event is the one just before it, so the release of Shift
    // still carries the Shift mask. The release of Control below does the same.
    harness->x_key(XK_Shift_L, false, ShiftMask);
    EXPECT_EQ(t->getNumSelectedRows(), 3) << "Shift on a text cell: the toolkit's range";
    // The toolkit's command modifier is the Control key on this platform. Row 2 leaves the
    // selection of 1 to 3, and rows 1 and 3 remain.
    harness->x_key(XK_Control_L, true);
    harness->click(at_row(*harness, c, 2), juce::ModifierKeys::commandModifier);
    harness->x_key(XK_Control_L, false, ControlMask);
    EXPECT_FALSE(t->isRowSelected(2)) << "Command takes one out";
    EXPECT_EQ(t->getNumSelectedRows(), 2);

    // A click without modifiers reduces the selection to this row. That gives the arrow keys a
    // known start, from which Down leads to row 1 and Up back to 0.
    harness->click(at_row(*harness, c, 0));
    ASSERT_TRUE(t->isRowSelected(0));
    // Typed keys go through the window to whatever has the focus, so without it the key checks
    // below would say nothing about the table.
    ASSERT_TRUE(t->hasKeyboardFocus(true)) << "a click gives the table the keys";
    harness->x_type(XK_Down);
    EXPECT_EQ(t->getSelectedRow(), 1) << "the arrow moved the selection";
    harness->x_type(XK_Up);
    EXPECT_EQ(t->getSelectedRow(), 0);

    // A typed digit finds the slot of that number.
    jdataview_setsearchcolumn(dv, jdataview_getnamedcolumn(dv, gensym("slot")));
    // The search compares with the text of the "slot" column set just before. The digit 5 is the
    // slot's number, found at row index 4.
    harness->x_type(XK_5);
    EXPECT_EQ(t->getSelectedRow(), 4);
}

TEST_F(TableWindow, HoverShowsTheInformationButtonInTheActiveWindow) {
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    DataViewComponent *c = show(*harness);
    ASSERT_NE(c, nullptr) << harness->failure();
    t_jdataview *dv = reinterpret_cast<FpViewer *>(prefs->viewer)->dv;
    t_jcolumn *path = jdataview_getnamedcolumn(dv, sym("path"));
    ASSERT_NE(path, nullptr);
    // Turned on before the pointer reaches the cell, since the hover is what brings the button up.
    jcolumn_setshowinfobutton(path, 1);
    HierarchicalTableListBox *t = c->getTable();
    const int column = int(jcolumn_getid(path));
    const juce::Rectangle<int> cell = t->getCellPosition(column, 1, true);
    harness->window()->toFront(true);
    // The result is not checked here because the window manager may refuse the focus. The test
    // looks at the focus again after the moves and skips if it is missing.
    qor::test::pump_until([&] { return harness->window()->getPeer() && harness->window()->getPeer()->isFocused(); });
    // The server's pointer goes to the cell too: wherever it rests, the
    // server tells the window, and the table would take the pointer as
    // having left the cell.
    qor::test::FakeInput hand(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    ASSERT_TRUE(hand.ready());
    // Two pixels right of the centre, the same spot as the last of the harness's moves below, so
    // that the server's pointer and the moves sent by the harness agree.
    const juce::Point<int> over = t->localPointToGlobal(cell.getCentre().translated(2, 0));
    hand.move(over.x, over.y);
    // The server's own move has to arrive before the harness sends its moves, otherwise it could
    // come in between them.
    qor::test::pump_until([&] { return t->isMouseOver(true); });
    // The two moves go to different points of one cell, so the second is a real movement inside it
    // and not a repeat.
    harness->move(harness->window()->getLocalPoint(t, cell.getCentre()).toFloat());
    harness->move(harness->window()->getLocalPoint(t, cell.getCentre().translated(2, 0)).toFloat());
    if (!harness->window()->getPeer()->isFocused())
        GTEST_SKIP() << "the window manager gave the window no focus";
    ASSERT_NE(c->getInfoButton(), nullptr);
    EXPECT_FALSE(c->getInfoButton()->isVisible()) << "it waits before it shows";
    // The button is fetched again on each turn of the loop because it can go away while messages
    // are handled, and a kept pointer would then dangle.
    EXPECT_TRUE(qor::test::pump_until([&] { return c->getInfoButton() && c->getInfoButton()->isVisible(); }));
    EXPECT_TRUE(c->getInfoButton()->isOnDesktop()) << "a window of its own over the cell";
    // The pointer over it shows the cell's clue in a bubble, gone when
    // the pointer leaves; a cell without one shows none.
    jcolumn_setcellcluemsg(path, sym("cellclue")); // the viewer's clue is the cell's text
    char text[512];
    // Row 1 is the row hovered over above, so this text is what the bubble has to show.
    c->getSectionCellText(jdataview_getnthsection(dv, 0), 1, column, text, sizeof text);
    c->getInfoButton()->showBubble();
    // Both outcomes are accepted, as the path may be empty: a text must give a bubble and an empty
    // one must give none. The text is compared only when there is one.
    ASSERT_EQ(c->getInfoButton()->getBubble() != nullptr, *text != 0);
    if (*text)
        EXPECT_EQ(c->getInfoButton()->getBubble()->getText(), juce::String::fromUTF8(text));
    c->getInfoButton()->mouseExit(qor::test::pointer_at(*c->getInfoButton(), 30, 30));
    EXPECT_EQ(c->getInfoButton()->getBubble(), nullptr);
    // 40 pixels below the table's lower edge, so outside every cell. The button is then gone
    // altogether, not merely hidden, and pointers to it must not be used after this.
    harness->move(harness->window()->getLocalPoint(t, juce::Point<int>(5, t->getHeight() + 40)).toFloat());
    EXPECT_EQ(c->getInfoButton(), nullptr) << "gone when the pointer leaves the cell";
}

// The user's own slot (row 4, slot 5) edited where it shows: its name
// typed into the name cell after a double click, "Subfolders" ticked by a
// click, both read back from the slots; the check box's cross is in the
// window's pixels.
TEST_F(TableWindow, ASlotIsRenamedByTypingAndItsSubfoldersTickedByAClick) {
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    static const qor::test::ThemeColour boxes[] = {{"qorwindow_posttext", 0, 0, 0}}; // the box and its cross
    // Installed before the window is shown, so the check box has a known black from its first
    // painting.
    qor::test::install_theme(boxes);
    DataViewComponent *c = show(*harness);
    ASSERT_NE(c, nullptr) << harness->failure();
    t_jdataview *dv = reinterpret_cast<FpViewer *>(prefs->viewer)->dv;
    HierarchicalTableListBox *t = c->getTable();
    const int name = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("name"))));
    const int recursive = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("recursive"))));
    auto centre = [&](int column, int row) {
        return harness->window()->getLocalPoint(t, t->getCellPosition(column, row, true).getCentre()).toFloat();
    };
    harness->window()->toFront(true);
    qor::test::pump_until([&] { return harness->window()->getPeer() && harness->window()->getPeer()->isFocused(); });

    // A cell that edits in place has a component of its own, and the cast also checks its kind: a
    // null means no component or one of another type.
    auto *label = dynamic_cast<LabelCustomComponent *>(t->getCellComponent(name, 4));
    ASSERT_NE(label, nullptr) << "the name cell edits in place";
    // The double click is two clicks at one point with nothing in between, since the toolkit
    // counts clicks by how near they are in time and place.
    harness->click(centre(name, 4));
    harness->click(centre(name, 4));
    ASSERT_TRUE(label->isEditing()) << "a double click opened the editor";
    for (unsigned long key : {XK_m, XK_i, XK_n, XK_e})
        harness->x_type(key);
    // Return closes the editor and stores the name. The slot was called "kept" and must now read
    // "mine", not "keptmine": the typed letters replace the old name.
    harness->x_type(XK_Return);
    EXPECT_FALSE(label->isEditing());
    EXPECT_STREQ(qor::pathslot_getname(nullptr, 5)->name, "mine");

    // The flag must start out clear, otherwise the check after the click would pass without the
    // click having done anything.
    ASSERT_EQ(qor::pathslot_getflags(nullptr, 5) & qor::kSlotSubfolders, 0);
    auto *box = dynamic_cast<CheckBoxCustomComponent *>(t->getCellComponent(recursive, 4));
    ASSERT_NE(box, nullptr);
    harness->click(centre(recursive, 4));
    EXPECT_NE(qor::pathslot_getflags(nullptr, 5) & qor::kSlotSubfolders, 0) << "ticked";
    EXPECT_TRUE(t->isRowSelected(4)) << "and the row selected";

    // The cross shows: the cell's pixels as the server holds them differ
    // between the ticked and the cleared box.
    auto cellPixels = [&] {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // vector. Painting comes first so that the pixels read next are current.
        EXPECT_TRUE(harness->paint_now()) << harness->failure();
        const juce::Image image = harness->pixels();
        const juce::Rectangle<int> r = harness->window()->getLocalArea(t, t->getCellPosition(recursive, 4, true));
        std::vector<juce::uint32> out;
        // The lowest line of the cell is left out. An image that is not valid ends the loop at
        // once and gives an empty vector, which the check for emptiness below catches.
        for (int y = r.getY(); image.isValid() && y < r.getBottom() - 1; y++)
            for (int x = r.getX(); x < r.getRight(); x++)
                out.push_back(image.getPixelAt(x, y).getARGB());
        return out;
    };
    // The row is already selected when this first picture is taken, so the highlight that came
    // with the first click is not among the differences counted.
    const std::vector<juce::uint32> ticked = cellPixels();
    harness->click(centre(recursive, 4));
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 5) & qor::kSlotSubfolders, 0) << "and cleared again";
    const std::vector<juce::uint32> cleared = cellPixels();
    // The loop below uses one index for both pictures, so their sizes must match before it runs.
    ASSERT_EQ(ticked.size(), cleared.size());
    ASSERT_FALSE(ticked.empty());
    size_t differ = 0;
    for (size_t i = 0; i < ticked.size(); i++)
        differ += ticked[i] != cleared[i];
    EXPECT_GT(differ, 4u);
}

// Hears what is passed on to the objects attached to a data view.
struct Attached {
    // First in the struct, so that a pointer to the whole can be passed wherever an object is
    // expected.
    object ob;
    std::vector<std::string> *heard;
};
// Notes only the message's name. The list belongs to the test, so the pointer to it must be set
// before the object is attached.
void attached_notify(Attached *x, symbol *, symbol *msg, void *, void *) { x->heard->push_back(msg->name); }

TEST_F(TableWindow, TwoViewsOfOnePatcherEachHaveTheirOwnTable) {
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    DataViewComponent *c = show(*harness);
    ASSERT_NE(c, nullptr) << harness->failure();
    t_jdataview *dv = reinterpret_cast<FpViewer *>(prefs->viewer)->dv;
    ASSERT_EQ(dv->components->size(), 1u);
    // A second view of the same patcher makes the data view add another component to its list. It
    // goes to the end, so index 0 stays the window's table and index 1 is the new one.
    object *second = qor::test::headless_view(prefs->patcher);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(dv->components->size(), 2u) << "the box shown in a second view";
    auto *other = dynamic_cast<DataViewComponent *>((*dv->components)[1]);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, c);
    EXPECT_EQ(other->patcherView(), second);
    EXPECT_EQ(other->getTable()->getNumRows(), c->getTable()->getNumRows());

    // Made once and kept for the whole run, because the class is registered under a fixed name.
    static qorclass *k = [] {
        qorclass *made = class_new("tablewindow_attached", nullptr, nullptr, sizeof(Attached), nullptr, 0);
        class_addmethod(made, reinterpret_cast<method>(attached_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    std::vector<std::string> heard;
    auto *listener = static_cast<Attached *>(object_alloc(k));
    // Points to a local vector, so the listener has to be detached and freed before the test
    // returns.
    listener->heard = &heard;
    object_attach_byptr_register(listener, dv, gensym("nobox"));
    jdataview_setcancopy(dv, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"cancopychanged", "cancopychanged"})) << "once per table";

    // Freeing the view also takes its component out of the data view's list, so "other" is no
    // longer valid. The next change is then heard once instead of twice.
    object_free(second);
    EXPECT_EQ(dv->components->size(), 1u) << "the second view's table went with it";
    heard.clear();
    jdataview_setcancopy(dv, 0);
    EXPECT_EQ(heard.size(), 1u);
    // Detached before it is freed, since the data view lives on until TearDown and could otherwise
    // notify an object that is gone.
    object_detach_byptr(listener, dv);
    object_free(listener);
}

// Hears the focus messages of a table's client.
struct FocusClient {
    object ob;
    std::vector<std::string> *heard;
};
// This and the next function record a fixed word each, so the list shows both which message came
// and in what order.
void focus_gained(FocusClient *x, object *) { x->heard->push_back("focusgained"); }
void focus_lost(FocusClient *x, object *) { x->heard->push_back("focuslost"); }

TEST_F(TableWindow, TheClientHearsTheFocusComeAndGoWhenKeyFocusable) {
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    DataViewComponent *c = show(*harness);
    ASSERT_NE(c, nullptr) << harness->failure();
    t_jdataview *dv = reinterpret_cast<FpViewer *>(prefs->viewer)->dv;
    static qorclass *k = [] {
        qorclass *made = class_new("tablewindow_focus", nullptr, nullptr, sizeof(FocusClient), nullptr, 0);
        class_addmethod(made, reinterpret_cast<method>(focus_gained), "focusgained", ATOM_CANT, 0);
        class_addmethod(made, reinterpret_cast<method>(focus_lost), "focuslost", ATOM_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    std::vector<std::string> heard;
    auto *client = static_cast<FocusClient *>(object_alloc(k));
    client->heard = &heard;
    object *kept = jdataview_getclient(dv);
    jdataview_setclient(dv, &client->ob);
    c->getTable()->grabKeyboardFocus();
    c->getTable()->giveAwayKeyboardFocus();
    EXPECT_EQ(heard, (std::vector<std::string>{"focusgained", "focuslost"}));
    heard.clear();
    jdataview_setkeyfocusable(dv, 0);
    // Makes sure the table can still take the focus after the data view has given up keys.
    // Otherwise an empty list might only mean that the focus never came, not that the messages
    // were held back.
    c->getTable()->setWantsKeyboardFocus(true);
    c->getTable()->grabKeyboardFocus();
    c->getTable()->giveAwayKeyboardFocus();
    EXPECT_TRUE(heard.empty()) << "a data view that takes no keys hears nothing";
    jdataview_setclient(dv, kept);
    object_free(client);
}

} // namespace
