// Context menus: the shown form of a toolkit menu (texts cut at "<end>",
// no key equivalents, ids kept), a record popped up after the
// application's update with its commands registered, the answer as the
// chosen id or as its place in its own menu, nothing chosen as 0 and 0,
// and the toolkit's event-context depth at 0 while the menu is up, put
// back afterwards even when an exception passes.
#include "tests/windows/menubar/menubar_fixture.h"

#include "windows/menubar/popup_menus.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace qor::test {
namespace {

// Chooses the item showing `text` in the menu as shown; records the depth.
struct Chooser {
    std::string text;
    bool fail = false;
    int depth = -1;
    int shown = 0;
    PopupMenuResponderSlot previous;
    Chooser() { previous = popupmenu_setresponder(&Chooser::respond, this); }
    ~Chooser() { popupmenu_setresponder(previous.responder, previous.context); }

    static int find(const juce::PopupMenu &m, const std::string &text) {
        for (juce::PopupMenu::MenuItemIterator it(m, false); it.next();) {
            const auto &item = it.getItem();
            if (item.subMenu) {
                if (int id = find(*item.subMenu, text))
                    return id;
            } else if (item.text.toStdString() == text) {
                return item.itemID;
            }
        }
        return 0;
    }
    static int respond(void *self, const juce::PopupMenu &m) {
        auto *me = static_cast<Chooser *>(self);
        me->shown++;
        me->depth = juce::MessageManager::getInstance()->getEventContextDepth();
        if (me->fail)
            throw std::runtime_error("the menu failed");
        return find(m, me->text);
    }
};

using PopupMenus = MenuBarTest;

TEST_F(PopupMenus, TheShownFormCutsTextsAtEndAndShowsNoKeys) {
    t_jm *m = menu("Context", {{"Open<END>hidden", 4}, {"Plain", 5}});
    jm_insertmenu(m, 0);
    jm_setshortcut(nullptr, 4, 1, 'o', 0, 0);
    juce::PopupMenu source = jm_jucemenu(m, s_jm_current, false); // a command item with a key
    source.addSectionHeader("Head<end>er");
    juce::PopupMenu sub;
    sub.addItem(7, "Deep<eNd>");
    source.addSubMenu("Sub<end>menu", sub, true, nullptr, false, 6);
    std::unique_ptr<juce::PopupMenu> native(cocoa_utils_convert_juce_to_nsmenu(source));
    ASSERT_TRUE(native);
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it(*native, false); it.next();)
        items.push_back(it.getItem());
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Open");
    EXPECT_EQ(items[0].itemID, 4);
    EXPECT_EQ(items[0].commandManager, nullptr) << "no key equivalent";
    EXPECT_TRUE(items[0].shortcutKeyDescription.isEmpty());
    EXPECT_EQ(items[1].text, "Plain");
    EXPECT_TRUE(items[2].isSectionHeader);
    EXPECT_EQ(items[2].text, "Head");
    ASSERT_NE(items[3].subMenu, nullptr);
    EXPECT_EQ(items[3].text, "Sub");
    juce::PopupMenu::MenuItemIterator inner(*items[3].subMenu, false);
    ASSERT_TRUE(inner.next());
    EXPECT_EQ(inner.getItem().text, "Deep");
    EXPECT_EQ(inner.getItem().itemID, 7);
}

TEST_F(PopupMenus, ThePopUpAnswersTheIdOrThePlaceInItsOwnMenu) {
    t_jm *sub = menu("Sub", {{"first", 21}, {"", 0}, {"third", 23}});
    qor::jm_item(sub, 2)->m_separator = 1;
    t_jm *m = menu("Context", {{"Cut", 11}, {"More", 0}, {"Nameless", 0}});
    jm_assignsubmenu(m, 2, sub);
    jm_insertmenu(m, 0);
    jm_setshortcut(nullptr, 11, 1, 'x', 0, 0);
    Chooser chooser;
    struct Case {
        const char *choose;
        int64_t wantid;
        int64_t answer;
    };
    const Case cases[] = {
        {"Cut", 1, 11}, {"Cut", 0, 1}, {"third", 1, 23}, {"third", 0, 3}, {"first", 0, 1},
        {"nothing", 1, 0}, {"nothing", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.choose) + (c.wantid ? " id" : " index"));
        chooser.text = c.choose;
        updates.clear();
        EXPECT_EQ(jm_popup(m, nullptr, 10, 10, c.wantid, 0), c.answer);
        ASSERT_EQ(updates.size(), 1u) << "the application updates the record first";
        EXPECT_EQ(updates[0].record, m);
    }
    chooser.text = "Nameless";
    const int64_t id = jm_popup(m, nullptr, 0, 0, 1, 0);
    EXPECT_GE(id, 3000) << "an item without a command gets a fresh id";
    EXPECT_NE(jm_popup(m, nullptr, 0, 0, 1, 0), id);
    EXPECT_NE(s_jm_current->getCommandManager().getCommandForID(11), nullptr)
        << "the current model's commands are registered";
}

TEST_F(PopupMenus, TheDepthIsZeroWhileTheMenuIsUpAndComesBackAfter) {
    t_jm *m = menu("Context", {{"Cut", 11}});
    auto *mm = juce::MessageManager::getInstance();
    const int before = mm->getEventContextDepth();
    mm->setEventContextDepth(3);
    Chooser chooser;
    chooser.text = "Cut";
    EXPECT_EQ(jm_popup(m, nullptr, 0, 0, 1, 0), 11);
    EXPECT_EQ(chooser.depth, 0);
    EXPECT_EQ(mm->getEventContextDepth(), 3);
    chooser.fail = true;
    long index = -1, command = -1;
    std::unique_ptr<juce::PopupMenu> native(
        cocoa_utils_convert_juce_to_nsmenu(jm_jucemenu(m, nullptr, true)));
    cocoa_utils_popup(native.get(), nullptr, 0, 0, &index, &command);
    EXPECT_EQ(chooser.depth, 0);
    EXPECT_EQ(mm->getEventContextDepth(), 3) << "back after the exception";
    EXPECT_EQ(index, 0);
    EXPECT_EQ(command, 0);
    mm->setEventContextDepth(before);
}

TEST_F(PopupMenus, NothingToShowAnswersNothing) {
    long index = -1, command = -1;
    cocoa_utils_popup(nullptr, nullptr, 0, 0, &index, &command);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(command, 0);
    EXPECT_EQ(jm_popup(nullptr, nullptr, 0, 0, 1, 0), 0);
    popupmenu_setresponder(nullptr, nullptr);
    // Without a responder and without a menu window to wait for, an empty
    // menu answers at once.
    t_jm *empty = menu("Empty");
    EXPECT_EQ(jm_popup(empty, nullptr, 0, 0, 1, 0), 0);
}

} // namespace
} // namespace qor::test
