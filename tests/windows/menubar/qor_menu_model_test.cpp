// The menu bar model: made when the first record or menu needs it, the
// bar and the application menu, command ids collected once, key presses
// and the command information the toolkit reads, toolkit menus built from
// records, installing a bar, the refresh after a command, opening a bar
// menu after the application's update, and a chosen id carried to the
// command processing for the front window.
#include "tests/windows/menubar/menubar_fixture.h"

#include "support/post_capture.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"
#include "windows/clue/clue_window.h"

#include <string>

namespace juce {
// JUCE's public headers do not declare this function, so the test declares it itself; the name,
// namespace and parameter must match the library's definition or the link fails.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace qor::test {
namespace {

// Runs what is posted now, and what that posts, for a while.
void settle() {
    // Passing true makes the call return false on an empty queue instead of waiting, which ends
    // the loop. The limit of 200 keeps a message that posts itself again from hanging the test.
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
    }
}

using MenuModel = MenuBarTest;

// A copy of what the tests compare in a menu item, so the rows stay usable after the menu is gone;
// the callers pass temporary menus.
struct Shown {
    std::string text;
    int id;
    bool enabled, ticked, separator, header, submenu, command;
    juce::String key;
};

// The iterator is told not to descend, so a submenu gives one row and its own items none. The
// braces fill Shown by position, so their order must follow the order of its fields.
std::vector<Shown> shown(const juce::PopupMenu &m) {
    std::vector<Shown> out;
    for (juce::PopupMenu::MenuItemIterator it(m, false); it.next();) {
        const auto &i = it.getItem();
        out.push_back({i.text.toStdString(), i.itemID, i.isEnabled, i.isTicked, i.isSeparator,
                       i.isSectionHeader, i.subMenu != nullptr, i.commandManager != nullptr,
                       i.shortcutKeyDescription});
    }
    return out;
}

TEST_F(MenuModel, TheModelIsMadeByTheFirstRecordOrPlacedMenuOnly) {
    ASSERT_EQ(s_jm_current, nullptr);
    // Made with jm_new and not with menu(), so the record is not in the fixture's list and the
    // test has to delete it itself at the end.
    t_jm *m = jm_new(0, "File");
    EXPECT_NE(s_jm_current, nullptr);
    jm_setbar(nullptr);
    EXPECT_EQ(s_jm_current, nullptr);
    jm_insertmenu(m, -1);
    EXPECT_EQ(s_jm_current, nullptr) << "position -1 changes nothing";
    // The record has outlived the model that jm_setbar(nullptr) dropped; placing it at 0 makes a
    // fresh model holding this one menu.
    jm_insertmenu(m, 0);
    ASSERT_NE(s_jm_current, nullptr);
    EXPECT_EQ(s_jm_current->getNumBarMenus(), 1);
    jm_insertmenu(m, -1);
    EXPECT_EQ(s_jm_current->getNumBarMenus(), 1);
    jm_delete(m);
}

TEST_F(MenuModel, TheApplicationMenuIsNeverAmongTheBarNames) {
    // Position 5 is past the end of a bar that is still empty; the title decides where this menu
    // goes, not the position.
    jm_insertmenu(menu("<apple>", {{"About", 9}}), 5);
    jm_insertmenu(menu("File"), 0);
    jm_insertmenu(menu("Edit"), 0);
    QorMenuModel *model = s_jm_current;
    // Both menus were placed at 0, yet File stays ahead of Edit: position 0 adds a menu after
    // those already there.
    EXPECT_EQ(model->getMenuBarNames(), juce::StringArray({"File", "Edit"}));
    ASSERT_NE(model->getApplicationMenu(), nullptr);
    EXPECT_STREQ(model->getApplicationMenu()->m_text->name, "<apple>");
    t_jm *later = menu("<apple>");
    jm_insertmenu(later, 0);
    EXPECT_EQ(model->getApplicationMenu(), later) << "a later one replaces it";
}

// Ids are collected once, in the order found; the submenu of an item
// that has an id of its own is not searched.
TEST_F(MenuModel, CommandIdsAreCollectedOnceSearchingOnlyIdlessItemsSubmenus) {
    t_jm *deep = menu("Deep", {{"d", 40}});
    t_jm *hidden = menu("Hidden", {{"h", 50}});
    // The 10 repeats an id of the File menu, and item 3, which has no id, leads on to Deep. Item
    // positions count from 1.
    t_jm *sub = menu("Sub", {{"s", 30}, {"again", 10}, {"deeper", 0}});
    jm_assignsubmenu(sub, 3, deep);
    t_jm *file = menu("File", {{"a", 10}, {"b", 20}, {"sub", 0}, {"owns", 60}});
    jm_assignsubmenu(file, 3, sub);
    jm_assignsubmenu(file, 4, hidden);
    jm_insertmenu(file, 0);
    jm_insertmenu(menu("<apple>", {{"about", 70}, {"a again", 20}}), 0);
    juce::Array<juce::CommandID> ids;
    s_jm_current->getAllCommands(ids);
    // File gives 10 and 20, then its third item is followed before the fourth is read: Sub gives
    // 30, its 10 is a repeat, and Deep gives 40. Next comes 60, whose submenu is passed over, so
    // 50 is missing. The application menu is searched last and adds 70, but not 20 again.
    EXPECT_EQ(ids, juce::Array<juce::CommandID>({10, 20, 30, 40, 60, 70}));
}

TEST_F(MenuModel, AHundredAndFirstBarMenuIsRefusedWithAPostedError) {
    PostCapture posts;
    for (int i = 0; i < QorMenuModel::maximumBarMenus; i++)
        jm_insertmenu(menu(("M" + std::to_string(i)).c_str()), 0);
    EXPECT_FALSE(posts.contains("no room"));
    t_jm *extra = menu("Extra", {{"x", 77}});
    jm_insertmenu(extra, 0);
    EXPECT_EQ(s_jm_current->getNumBarMenus(), QorMenuModel::maximumBarMenus);
    EXPECT_TRUE(posts.contains("no room for the menu \"Extra\""));
    // A refused menu leaves nothing behind: its id must not be collected either, or the model
    // would offer a command that is in no menu.
    EXPECT_FALSE(s_jm_current->getCommandIDs().contains(77));
    EXPECT_EQ(s_jm_current->getMenuBarNames().size(), QorMenuModel::maximumBarMenus);
}

TEST_F(MenuModel, KeyPressesFollowTheirKindModifiersAndFirstDefinition) {
    menu("File"); // makes the model
    struct Case {
        int64_t id, kind, key, modifiers, fkey;
        int code;
        int mods;
    };
    using M = juce::ModifierKeys;
    // Kind 1 takes the character in key, lowers its case ('N' becomes 'n') and adds the command
    // modifier by itself. Kind 2 takes fkey, counted from 1, so 5 gives F1Key + 4, and adds no
    // command modifier. In modifiers, 1 is shift, 2 is alt and 4 is control.
    const Case cases[] = {
        {1, 1, 'N', 0, 0, 'n', M::commandModifier},
        {2, 1, 's', 1, 0, 's', M::commandModifier | M::shiftModifier},
        {3, 1, 'z', 2, 0, 'z', M::commandModifier | M::altModifier},
        {4, 1, 'k', 4, 0, 'k', M::commandModifier | M::ctrlModifier},
        {5, 2, 0, 0, 5, juce::KeyPress::F1Key + 4, 0},
        {6, 2, 0, 1, 1, juce::KeyPress::F1Key, M::shiftModifier},
        {7, 1, '[', 0, 0, '[', M::commandModifier},
    };
    for (const Case &c : cases)
        jm_setshortcut(nullptr, c.id, c.kind, c.key, c.modifiers, c.fkey);
    jm_setshortcut(nullptr, 1, 1, 'q', 1, 0); // the first stays
    // Checked after the second definition of id 1, so the first row also proves that 'q' with
    // shift did not replace 'n'.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const juce::KeyPress *press = s_jm_current->getKeyPress(c.id);
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(press->getKeyCode(), c.code);
        EXPECT_EQ(press->getModifiers().getRawFlags(), c.mods);
    }
    // An id without a shortcut gives null, not an empty key press, so callers have to test the
    // pointer.
    EXPECT_EQ(s_jm_current->getKeyPress(8), nullptr);
}

TEST_F(MenuModel, ShortcutsAndTheRefreshDoNothingWithoutAModel) {
    jm_setshortcut(nullptr, 1, 1, 'n', 0, 0);
    jm_update();
    EXPECT_EQ(s_jm_current, nullptr);
    EXPECT_EQ(jm_getcommandmanager(), nullptr);
}

TEST_F(MenuModel, CommandInfoTakesItsStateFromTheItemBeingAdded) {
    t_jm *m = menu("File", {{"Save", 21}});
    jm_setshortcut(nullptr, 21, 1, 's', 0, 0);
    // Creating the record was enough to make the model; the menu is not placed in a bar, and the
    // command information does not need it to be.
    QorMenuModel *model = s_jm_current;
    juce::ApplicationCommandInfo info(0);
    model->getCommandInfo(21, info);
    EXPECT_EQ(info.commandID, 21);
    EXPECT_EQ(info.shortName, "a command");
    EXPECT_EQ(info.description, "useful");
    EXPECT_EQ(info.categoryName, "action");
    EXPECT_EQ(info.flags, 0) << "active, unticked with no item being added";
    ASSERT_EQ(info.defaultKeypresses.size(), 1);
    model->getCommandInfo(21, info); // the same info again: the key is not added twice
    EXPECT_EQ(info.defaultKeypresses.size(), 1);

    t_jm *item = qor::jm_item(m, 1);
    for (auto [enabled, checked] : {std::pair{1, 1}, {0, 0}, {0, 1}}) {
        item->m_enabled = char(enabled);
        item->m_checked = char(checked);
        // getCommandInfo is given an id alone, and several items may share one, so the model has
        // to be told which item's enabled and checked states to report.
        model->setItemBeingAdded(item);
        juce::ApplicationCommandInfo added(0);
        model->getCommandInfo(21, added);
        // Cleared before the checks so that the model does not go on pointing at an item whose
        // menu the fixture deletes later.
        model->setItemBeingAdded(nullptr);
        // The toolkit's flag is the inverse of the item's field: a set isDisabled bit means
        // m_enabled is 0.
        EXPECT_EQ((added.flags & juce::ApplicationCommandInfo::isDisabled) == 0, enabled == 1);
        EXPECT_EQ((added.flags & juce::ApplicationCommandInfo::isTicked) != 0, checked == 1);
    }
}

// Submenu before separator before header; a command item only with a key
// press in a bar menu; id-less items get a new id at each build.
TEST_F(MenuModel, BuildingFollowsTheItemRulesInOrder) {
    t_jm *sub = menu("Sub", {{"inner", 31}});
    t_jm *m = menu("Edit", {{"Undo", 1}, {"Paste", 2}, {"Both", 0}, {"", 0}, {"Section", 0},
                            {"Plain", 0}, {"Off", 3}});
    // These calls count items from 1 while the rows compared below count from 0, so item 3 is
    // bar[2]. Items 3 and 4 each get two competing roles to show which one wins.
    jm_assignsubmenu(m, 3, sub);
    qor::jm_item(m, 3)->m_separator = 1;
    qor::jm_item(m, 4)->m_separator = 1;
    qor::jm_item(m, 4)->m_header = 1;
    jm_setheader(m, 5, 1);
    jm_setitem(m, 7, 0);
    jm_checkitem(m, 2, 1);
    jm_setshortcut(nullptr, 1, 1, 'z', 0, 0);
    t_jm *loose = menu("Loose", {{"unplaced", 32}});
    jm_setshortcut(nullptr, 32, 1, 'y', 0, 0); // in no placed menu: no command to show
    jm_insertmenu(m, 0);
    QorMenuModel *model = s_jm_current;

    // Read before the first build, because building moves the counter on; this is the next id an
    // item without a command will get.
    const int64_t first = s_jm_bogusid;
    const std::vector<Shown> bar = shown(jm_jucemenu(m, model, false));
    ASSERT_EQ(bar.size(), 7u);
    EXPECT_TRUE(bar[0].command) << "a key press makes a command item";
    EXPECT_EQ(bar[0].id, 1);
    // JUCE takes the key shown beside a command item from the manager's key mappings, so the press
    // must have been entered there, and once only.
    EXPECT_EQ(model->getCommandManager().getKeyMappings()->getKeyPressesAssignedToCommand(1).size(), 1)
        << "the toolkit shows it with its key";
    EXPECT_FALSE(bar[1].command);
    EXPECT_EQ(bar[1].id, 2);
    EXPECT_TRUE(bar[1].ticked);
    EXPECT_TRUE(bar[2].submenu) << "a submenu outweighs the separator flag";
    const std::vector<Shown> unplaced = shown(jm_jucemenu(loose, model, false));
    ASSERT_EQ(unplaced.size(), 1u);
    EXPECT_EQ(unplaced[0].id, 32);
    EXPECT_FALSE(unplaced[0].command) << "an unknown command stays a plain item";
    EXPECT_EQ(bar[2].text, "Both");
    EXPECT_TRUE(bar[3].separator) << "the separator flag outweighs the header flag";
    EXPECT_TRUE(bar[4].header);
    EXPECT_EQ(bar[5].id, first);
    EXPECT_FALSE(bar[6].enabled);
    // Four items have id 0, but only Plain used up a number: the submenu, the separator and the
    // header take none. The build of the loose menu took none either, since its item has id 32.
    EXPECT_EQ(s_jm_bogusid, first + 1);

    const std::vector<Shown> popup = shown(jm_jucemenu(m, nullptr, true));
    EXPECT_FALSE(popup[0].command) << "a context menu has plain items only";
    EXPECT_EQ(popup[0].id, 1);
    EXPECT_EQ(popup[5].id, first + 1) << "a new id at each build";
    const std::vector<Shown> again = shown(jm_jucemenu(m, model, true));
    EXPECT_FALSE(again[0].command) << "the pop-up flag wins over a model";
    EXPECT_TRUE(shown(jm_jucemenu(nullptr, model, false)).empty());
}

TEST_F(MenuModel, InstallingABarPostsInProcessAndKeepsReplacedModels) {
    t_jm *m = menu("File", {{"New", 1}});
    jm_insertmenu(m, 0);
    jm_setshortcut(nullptr, 1, 1, 'n', 0, 0);
    QorMenuModel *first = jm_getbar();
    ASSERT_EQ(first, s_jm_current);
    jm_setbar(first);
    EXPECT_EQ(mainmenu_get(), first);
    EXPECT_NE(first->getCommandManager().getCommandForID(1), nullptr) << "commands registered";
    EXPECT_EQ(first->getCommandManager().getKeyMappings()->getKeyPressesAssignedToCommand(1).size(), 1);

    // Taking a model off does not destroy it: the pointer in first stays valid, and the same model
    // is installed again further down.
    jm_setbar(nullptr);
    EXPECT_EQ(mainmenu_get(), nullptr) << "the current installed model comes off";
    EXPECT_EQ(jm_getbar(), nullptr);
    // With no current model left, this new record brings a second one into being, as the first
    // record did.
    t_jm *next = menu("Edit");
    QorMenuModel *second = s_jm_current;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(jm_getbar(), second);
    jm_insertmenu(next, 0);
    {
        PostCapture posts;
        s_jmenu_inprocess = 1;
        jm_setbar(second);
        // Put back before the check, since the flag is global and would otherwise make later
        // installations post as well.
        s_jmenu_inprocess = 0;
        EXPECT_TRUE(posts.contains("inprocess!"));
    }
    EXPECT_EQ(mainmenu_get(), second) << "installed all the same";
    jm_setbar(first); // the replaced one is back; the other stays current until then
    EXPECT_EQ(mainmenu_get(), first);
    jm_destroybar(second);
    EXPECT_EQ(s_jm_current, first);
}

TEST_F(MenuModel, GetBarAnswersTheInstalledModelOverTheCurrentOne) {
    jm_insertmenu(menu("File"), 0);
    QorMenuModel *installed = s_jm_current;
    jm_setbar(installed);
    // Cleared directly because jm_setbar(nullptr) would also take the installed model off, and the
    // test needs an installed model that is not the current one.
    s_jm_current = nullptr;
    menu("Other"); // a new current model
    QorMenuModel *current = s_jm_current;
    EXPECT_EQ(jm_getbar(), installed);
    jm_destroybar(installed);
    EXPECT_EQ(mainmenu_get(), nullptr);
    EXPECT_EQ(jm_getbar(), current);
}

// The application sets the states for the front window before the menu
// is built; a refresh it asks for meanwhile does nothing.
TEST_F(MenuModel, OpeningABarMenuAsksTheApplicationFirst) {
    t_jm *file = menu("File", {{"Save", 5}});
    jm_insertmenu(file, 0);
    QorMenuModel *model = s_jm_current;
    // An index past the last bar menu gives an empty menu and returns before the application is
    // asked, so no update is heard.
    EXPECT_EQ(model->getMenuForIndex(3, "nothing").getNumItems(), 0);
    EXPECT_TRUE(updates.empty());
    const juce::PopupMenu opened = model->getMenuForIndex(0, "File");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].record, file);
    // These values were noted inside "updatemenu", where the fixture also calls jm_update. While
    // the application is being asked the flag is 1 and no command manager is handed out; both are
    // back to normal after the menu is built.
    EXPECT_EQ(updates[0].updating, 1);
    EXPECT_EQ(updates[0].manager, nullptr);
    EXPECT_EQ(s_jm_updating, 0);
    EXPECT_EQ(jm_getcommandmanager(), &model->getCommandManager());
    EXPECT_EQ(opened.getNumItems(), 1);
    EXPECT_EQ(opened.getCallback(), mainmenu_highlightcallback());
}

TEST_F(MenuModel, AChosenIdGoesToTheCommandProcessingForTheFrontWindow) {
    ProcessedIds processed;
    // A blank object will do, since only its address is compared. The fixture's application object
    // names it as the front window.
    object front{};
    app->activewindow = &front;
    jm_insertmenu(menu("File", {{"New", 1}}), 0);
    s_jm_current->menuItemSelected(1, 0);
    ASSERT_EQ(processed.heard.size(), 1u);
    EXPECT_EQ(processed.heard[0], std::make_pair(qlong(1), &front));
}

// A key press invokes the command without carrying it out: the id is
// posted as a bar choice is, with the command model's updates held back.
TEST_F(MenuModel, AKeyPressIsPostedAsAChoiceAndAMenuInvocationIsNot) {
    ProcessedIds processed;
    jm_insertmenu(menu("File", {{"New", 1}}), 0);
    QorMenuModel *model = s_jm_current;
    juce::ApplicationCommandTarget::InvocationInfo info(1);
    // A menu choice already brings its id through menuItemSelected, as in the test above, so
    // perform accepts this one without posting; otherwise the command would be carried out twice.
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    EXPECT_TRUE(model->perform(info));
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    EXPECT_TRUE(model->perform(info));
    EXPECT_TRUE(processed.heard.empty()) << "nothing before the posted message";
    settle();
    ASSERT_EQ(processed.heard.size(), 1u);
    EXPECT_EQ(processed.heard[0].first, 1);
}

TEST_F(MenuModel, TheRefreshIsInertWhileABarMenuIsUpdated) {
    jm_insertmenu(menu("File", {{"New", 1}}), 0);
    QorMenuModel *model = s_jm_current;
    struct Heard : juce::MenuBarModel::Listener {
        int changes = 0;
        void menuBarItemsChanged(juce::MenuBarModel *) override { changes++; }
        void menuCommandInvoked(juce::MenuBarModel *,
                                const juce::ApplicationCommandTarget::InvocationInfo &) override {}
    } heard;
    // Placing the menu may have left a change notice in the queue. It is delivered and the count
    // set back to 0, so that what follows counts the refresh alone.
    model->addListener(&heard);
    settle();
    heard.changes = 0;
    // Sets by hand the state that getMenuForIndex creates while the application updates a menu.
    s_jm_updating = 1;
    jm_update();
    s_jm_updating = 0;
    settle();
    EXPECT_EQ(heard.changes, 0);
    jm_update();
    // JUCE delivers the change notice asynchronously, so the count is right only after the queue
    // has run.
    settle();
    EXPECT_EQ(heard.changes, 1);
    // The listener is a local object and the model lives until TearDown, so it has to be removed
    // before the test returns.
    model->removeListener(&heard);
}

TEST_F(MenuModel, HighlightsShowTheClueAndAClosedMenuEmptiesIt) {
    jm_insertmenu(menu("File"), 0);
    // Filled first, so that the empty strings below can only come from menuClosed.
    jclue_writetext(0, "head", "text");
    s_jm_current->menuClosed();
    EXPECT_STREQ(qor::jclue_current().headline, "");
    EXPECT_STREQ(qor::jclue_current().text, "");
    s_jm_current->menuItemChosenAsynchronously(true);
    EXPECT_TRUE(qor::menu_tables().noupdate) << "the command model's updates are held back";
    s_jm_current->menuItemChosenAsynchronously(false);
    EXPECT_FALSE(qor::menu_tables().noupdate);
}

} // namespace
} // namespace qor::test
