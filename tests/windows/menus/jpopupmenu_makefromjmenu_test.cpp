// A pop-up menu made from a model menu: separators, headers where the
// command is a section, items read from the native menu (text, check
// mark) with their native positions as ids, disabled items, and the
// text and header colours given.
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "tests/windows/menus/menu_receiver.h"

#include "support/boot.h"
#include "windows/menus/jmenu.h"

#include "qor/jpopupmenu.h"
#include "qor/sysmenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::test {
namespace {

TEST(JPopupMenuFromJMenu, ItemsHeadersSeparatorsIdsChecksAndColours) {
    boot();
    jmenu_init();
    BoundReceiver r;
    t_jmenu *menu = BoundReceiver::menu();
    t_jcommand *section = r.command("Section");
    section->c_flags |= JCOMMAND_SECTION;
    jmenu_add(menu, section);
    jmenu_add(menu, r.command("Open"));
    jmenu_addseparator(menu);
    t_jmenuitem *checked = jmenu_add(menu, r.command("Checked"));
    t_jmenuitem *off = jmenu_add(menu, r.command("Off"));
    sysmenu_checkitem(menu->m_native, checked->i_index, 1);
    off->i_enabled = 0;

    const jrgba text{1, 0, 0, 1}, header{0, 0, 1, 1};
    t_jpopupmenu *popup =
        jpopupmenu_makefromjmenu(menu, const_cast<jrgba *>(&text), const_cast<jrgba *>(&header));
    ASSERT_NE(popup, nullptr);
    std::vector<const juce::PopupMenu::Item *> items;
    for (juce::PopupMenu::MenuItemIterator it(*popup); it.next();)
        items.push_back(&it.getItem());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[0]->isSectionHeader);
    EXPECT_EQ(items[0]->text, "Section");
    EXPECT_EQ(items[1]->text, "Open");
    EXPECT_EQ(items[1]->itemID, 2) << "its place in the native menu";
    EXPECT_EQ(items[1]->colour, juce::Colour(255, 0, 0));
    EXPECT_TRUE(items[1]->isEnabled);
    EXPECT_FALSE(items[1]->isTicked);
    EXPECT_TRUE(items[2]->isSeparator);
    EXPECT_EQ(items[3]->itemID, checked->i_index);
    EXPECT_TRUE(items[3]->isTicked);
    EXPECT_EQ(items[4]->itemID, off->i_index);
    EXPECT_FALSE(items[4]->isEnabled);
    EXPECT_EQ(popup->look.findColour(juce::PopupMenu::headerTextColourId), juce::Colour(0, 0, 255));
    jpopupmenu_destroy(popup);

    // No text colour: the items keep the look's.
    popup = jpopupmenu_makefromjmenu(menu, nullptr, nullptr);
    juce::PopupMenu::MenuItemIterator it(*popup);
    ASSERT_TRUE(it.next() && it.next());
    EXPECT_EQ(it.getItem().colour, juce::Colour());
    jpopupmenu_destroy(popup);
}

} // namespace
} // namespace qor::test
