// Items moved between menus by jmenu_appenditem (ids still lead to them,
// the menu left behind renumbered), texts kept to 511 bytes, and the
// texts commands give all their items (jmenu_command_settext,
// jmenu_command_invert) until an update pass brings the label back.
#include "tests/windows/menus/menu_receiver.h"

#include "support/boot.h"
#include "windows/menus/jmenu.h"

#include "qor/linklist.h"
#include "qor/sysmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Each entry joins an item's own index to its shown text, as in "1:Second", so one comparison
// checks order, numbering and label together.
std::vector<std::string> texts(t_jmenu *menu) {
    std::vector<std::string> out;
    for (qlong i = 0; i < linklist_getsize(menu->m_items); i++) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        out.push_back(std::to_string(item->i_index) + ":" + item->i_text->name);
    }
    return out;
}

// Positions here count from 0 while i_index counts from 1, so item_at(menu, 0) is the item
// numbered 1.
t_jmenuitem *item_at(t_jmenu *menu, qlong i) {
    return static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
}

class JMenuItems : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jmenu_init();
    }
    // Built with the fixture, so before SetUp calls boot(); gtest makes a new fixture, and with it
    // a new receiver, for each test.
    BoundReceiver r;
};

TEST_F(JMenuItems, AppendedItemLeavesItsMenuAndKeepsItsId) {
    t_jmenu *from = BoundReceiver::menu(), *to = BoundReceiver::menu();
    t_jcommand *first = r.command("First"), *second = r.command("Second");
    t_jmenuitem *moved = jmenu_add(from, first);
    jmenu_add(from, second);
    ASSERT_NE(moved, nullptr);
    // Kept before the move: comparing with moved->i_id afterwards would not notice an item that
    // had been given a new id.
    const qlong id = moved->i_id;

    jmenu_appenditem(to, moved, "Moved");
    // "Second" was number 2 behind the moved item; with that gone it has to become 1, not keep a
    // gap in front of it.
    EXPECT_EQ(texts(from), (std::vector<std::string>{"1:Second"})) << "renumbered";
    EXPECT_EQ(texts(to), (std::vector<std::string>{"1:Moved"}));
    EXPECT_EQ(moved->i_parent, to);
    EXPECT_EQ(jmenuitem_fromid(id), moved);
    EXPECT_EQ(jcommand_fromid(id), first);
    // Running the old id shows that the move left the command attached: the receiver hears the
    // command's name followed by that same id.
    EXPECT_EQ(jmenu_process(id, nullptr), 0);
    EXPECT_EQ(r.heard, (std::vector<std::string>{std::string(first->c_name->name) + " " +
                                                 std::to_string(id)}));

    // Appended to its own menu again, it moves to the end.
    jmenu_add(to, second);
    // Just before this call the menu reads 1:Moved, 2:Second. Taking the item out makes "Second"
    // number 1, and the item comes back behind it as 2 with its new text.
    jmenu_appenditem(to, moved, "Last");
    EXPECT_EQ(texts(to), (std::vector<std::string>{"1:Second", "2:Last"}));
}

TEST_F(JMenuItems, AppendedTextsAreKeptTo511BytesAndSeparatorsShowADash) {
    t_jmenu *menu = BoundReceiver::menu(), *other = BoundReceiver::menu();
    jmenu_addseparator(other);
    t_jmenuitem *separator = item_at(other, 0);
    const std::string long_text(600, 'x');
    // The initialisers run from top to bottom, so all three commands join the other menu, behind
    // its separator, before the loop moves anything. The rows keep a bare pointer into long_text,
    // which therefore has to outlive them.
    const struct {
        t_jmenuitem *item;
        const char *text;
        std::string shown;
    } cases[] = {
        {jmenu_add(other, r.command()), "Plain", "Plain"},
        {jmenu_add(other, r.command()), long_text.c_str(), std::string(511, 'x')},
        {jmenu_add(other, r.command()), nullptr, ""},
        {separator, "ignored", "-"},
    };
    for (const auto &c : cases) {
        jmenu_appenditem(menu, c.item, c.text);
        EXPECT_EQ(c.item->i_text->name, c.shown);
        EXPECT_EQ(c.item->i_parent, menu);
    }
    // The one separator shows in every menu that has one; the others moved.
    EXPECT_EQ(linklist_getsize(other->m_items), 1);
    EXPECT_EQ(sysmenu_itemcount(other->m_native), 1);
    // The native menu is counted as well as the model's list, since both have to follow a move:
    // three command items and the separator make 4.
    EXPECT_EQ(sysmenu_itemcount(menu->m_native), 4);
    // Nothing to append, nowhere to append, or not an item: nothing moves.
    jmenu_appenditem(nullptr, cases[0].item, "x");
    jmenu_appenditem(menu, nullptr, "x");
    // A menu passed as an item is a real object of the wrong kind, so a check for null alone would
    // not turn it away.
    jmenu_appenditem(menu, reinterpret_cast<t_jmenuitem *>(other), "x");
    EXPECT_EQ(linklist_getsize(menu->m_items), 4);
    EXPECT_EQ(cases[0].item->i_parent, menu);
}

TEST_F(JMenuItems, CommandTextsReachEveryItemUntilTheNextUpdate) {
    // "Hide" is the inverse label, which the first row below brings up and the second takes away
    // again.
    t_jcommand *c = r.command("Show", nullptr, "Hide");
    t_jmenu *a = BoundReceiver::menu(), *b = BoundReceiver::menu();
    t_jmenuitem *in_a = jmenu_add(a, c), *in_b = jmenu_add(b, c);
    const std::string long_text(700, 'y');
    const struct {
        // Lambdas without captures convert to plain function pointers, so one table can drive both
        // calls; the invert rows ignore the text they are handed.
        qlong (*change)(t_jcommand *, const char *);
        const char *text;
        std::string shown;
    } cases[] = {
        {[](t_jcommand *k, const char *) { return jmenu_command_invert(k->c_name, 1); }, "",
         "Hide"},
        {[](t_jcommand *k, const char *) { return jmenu_command_invert(k->c_name, 0); }, "",
         "Show"},
        {[](t_jcommand *k, const char *t) { return jmenu_command_settext(k->c_name, t); }, "Other",
         "Other"},
        {[](t_jcommand *k, const char *t) { return jmenu_command_settext(k->c_name, t); },
         long_text.c_str(), std::string(511, 'y')},
        {[](t_jcommand *k, const char *t) { return jmenu_command_settext(k->c_name, t); }, nullptr,
         ""},
    };
    // The rows share one command and run in order, each starting from the text the row before
    // left: inverting with 0 has "Hide" to undo, and the null text has 511 bytes to clear.
    for (const auto &k : cases) {
        EXPECT_EQ(k.change(c, k.text), 0);
        EXPECT_EQ(in_a->i_text->name, k.shown);
        EXPECT_EQ(in_b->i_text->name, k.shown);
    }
    // An update pass gives the label back to the items of its menu only.
    jmenu_command_settext(c->c_name, "Changed");
    jmenu_update(a, nullptr);
    EXPECT_STREQ(in_a->i_text->name, "Show");
    EXPECT_STREQ(in_b->i_text->name, "Changed");
    jmenu_update(b, nullptr);
    EXPECT_STREQ(in_b->i_text->name, "Show");

    // No command was made under this name, so both calls answer -1, as they do for a null name.
    symbol *unknown = fresh_symbol("unknown");
    EXPECT_EQ(jmenu_command_settext(unknown, "x"), -1);
    EXPECT_EQ(jmenu_command_invert(unknown, 1), -1);
    EXPECT_EQ(jmenu_command_settext(nullptr, "x"), -1);
}

} // namespace
} // namespace qor::test
