// The update pass before a menu shows: each command item takes its
// receiver's "updatecommand" answer (an unknown answer leaves it), the
// target answers for "owner" commands, submenus follow their command,
// their enabler or their own items, menus filled by enumeration are left
// alone, and no pass changes anything while updates are suspended, though
// a command's state still reaches its check marks. A highlighted
// command shows its clue from the clue table. A platform menu the bar
// opens is brought up to date through the menu object it shows.
#include "tests/windows/menus/menu_receiver.h"

#include "support/boot.h"
#include "windows/menus/jmenu.h"
#include "windows/clue/clue_window.h"

#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"
#include "windows/wind/jwind.h"

#include "qor/linklist.h"

#include <gtest/gtest.h>

namespace qor::test {
namespace {

class JMenuUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jmenu_init();
    }
    void TearDown() override { jmenu_inhibitupdates(0); }
    BoundReceiver r, owner;
};

TEST_F(JMenuUpdate, CommandItemsTakeTheReceiversAnswer) {
    const struct {
        qlong answer; // -2: not in the receiver's table, so it answers -1
        qlong before, after;
    } cases[] = {
        {1, 0, 1}, {0, 1, 0}, {7, 0, 1}, {-1, 0, 0}, {-1, 1, 1}, {-2, 0, 0}, {-2, 1, 1},
    };
    for (const auto &c : cases) {
        t_jmenu *menu = BoundReceiver::menu();
        t_jcommand *command = r.command();
        t_jmenuitem *item = jmenu_add(menu, command);
        if (c.answer != -2)
            r.enable[command->c_name->name] = c.answer;
        item->i_enabled = c.before;
        EXPECT_EQ(jcommand_getenable(command, nullptr),
                  c.answer == -2 ? -1 : (c.answer == -1 ? -1 : c.answer != 0));
        jmenu_update(menu, nullptr);
        EXPECT_EQ(item->i_enabled, c.after) << c.answer << " " << c.before;
    }
}

TEST_F(JMenuUpdate, TheTargetAnswersForOwnerCommandsOnly) {
    t_jmenu *menu = BoundReceiver::menu();
    t_jcommand *mine = owner.command("Owner's", gensym("owner"));
    t_jcommand *nobody = r.command("Unbound", fresh_symbol("unbound"));
    t_jmenuitem *owned = jmenu_add(menu, mine), *unbound = jmenu_add(menu, nobody);
    owner.enable[mine->c_name->name] = 0;
    owner.enable[nobody->c_name->name] = 0;
    jmenu_update(menu, nullptr); // no target: the owner's command is left
    EXPECT_EQ(owned->i_enabled, 1);
    jmenu_update(menu, owner.ob());
    EXPECT_EQ(owned->i_enabled, 0);
    EXPECT_EQ(unbound->i_enabled, 1) << "a receiver bound to nothing knows nothing";
    EXPECT_EQ(jcommand_getenable(nullptr, owner.ob()), -1);
}

// The menu bar opens a platform menu: the application brings it up to
// date for the front window through the menu object it shows, whose
// "update" asks the window's owner.
TEST_F(JMenuUpdate, APlatformMenuIsUpdatedThroughTheMenuItShows) {
    t_jmenu *menu = BoundReceiver::menu();
    t_jcommand *mine = owner.command("Shown", gensym("owner"));
    t_jmenuitem *item = jmenu_add(menu, mine);
    owner.enable[mine->c_name->name] = 0;
    auto *platform = reinterpret_cast<object *>(menu->m_native);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(qor::interface_hooks().menu_object(platform), &menu->m_ob);
    EXPECT_EQ(qor::interface_hooks().menu_object(&menu->m_ob), &menu->m_ob) << "a menu object is its own";
    t_jwind *front = jwind_new(owner.ob());
    ASSERT_NE(front, nullptr);
    interface_setmenus_forwindow(&front->w_ob, platform);
    EXPECT_EQ(item->i_enabled, 0) << "the window's owner answered for its command";
    owner.enable[mine->c_name->name] = 1;
    interface_setmenus_forwindow(&front->w_ob, platform);
    EXPECT_EQ(item->i_enabled, 1);
    jwind_closeall();
}

TEST_F(JMenuUpdate, SubmenusFollowTheirCommandTheirEnablerOrTheirItems) {
    t_jcommand *owned = owner.command("Owned", gensym("owner"));
    t_jcommand *plain = r.command("Plain");
    owner.enable[owned->c_name->name] = 0;
    r.enable[plain->c_name->name] = 0;

    t_jmenu *top = BoundReceiver::menu();
    // Its own command has the target "owner": the target answers.
    t_jmenu *by_command = BoundReceiver::menu();
    jmenu_addsubmenu(top, by_command, owned);
    // An empty enabler: the submenu's items are updated.
    t_jmenu *by_items = BoundReceiver::menu();
    t_jmenuitem *inner = jmenu_add(by_items, plain);
    jmenu_addsubmenu(top, by_items, nullptr);
    // An enabler naming an "owner" command: the target answers for it.
    t_jmenu *by_enabler = BoundReceiver::menu(owned->c_name);
    jmenu_addsubmenu(top, by_enabler, nullptr);
    // An enabler naming any other command: nothing.
    t_jmenu *untouched = BoundReceiver::menu(plain->c_name);
    jmenu_addsubmenu(top, untouched, nullptr);
    // Submenus naming each other end the walk rather than looping.
    jmenu_addsubmenu(by_items, top, nullptr);

    jmenu_update(top, owner.ob());
    std::vector<qlong> enabled;
    for (qlong i = 0; i < linklist_getsize(top->m_items); i++)
        enabled.push_back(
            static_cast<t_jmenuitem *>(linklist_getindex(top->m_items, i))->i_enabled);
    EXPECT_EQ(enabled, (std::vector<qlong>{0, 1, 0, 1}));
    EXPECT_EQ(inner->i_enabled, 0);
}

TEST_F(JMenuUpdate, EnumeratedMenusAndSuspendedUpdatesAreLeftAlone) {
    t_jcommand *command = r.command("Label");
    r.enable[command->c_name->name] = 0;
    t_jmenu *listed = BoundReceiver::menu(nullptr, JMENU_ENUMERATED);
    t_jmenu *plain = BoundReceiver::menu();
    t_jmenuitem *in_listed = jmenu_add(listed, command), *in_plain = jmenu_add(plain, command);
    jmenu_command_settext(command->c_name, "Changed");
    jmenu_update(listed, nullptr);
    EXPECT_EQ(in_listed->i_enabled, 1);
    EXPECT_STREQ(in_listed->i_text->name, "Changed");

    jmenu_inhibitupdates(1);
    jmenu_update(plain, nullptr);
    EXPECT_EQ(in_plain->i_enabled, 1);
    EXPECT_STREQ(in_plain->i_text->name, "Changed");
    // A toggle chosen from the bar sets its state while updates are
    // suspended: the state and the check mark follow all the same.
    EXPECT_EQ(jmenu_command_setstate(command->c_name, 1), 0);
    qlong state = -1;
    EXPECT_EQ(jmenu_command_getstate(command->c_name, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(in_plain->i_checked, 1);

    jmenu_inhibitupdates(0);
    jmenu_update(plain, nullptr);
    EXPECT_EQ(in_plain->i_enabled, 0);
    EXPECT_STREQ(in_plain->i_text->name, "Label");
    EXPECT_EQ(jmenu_command_setstate(command->c_name, 0), 0);
    EXPECT_EQ(in_plain->i_checked, 0);
}

// The clue table's entry under "commands" for the clue name (else the
// command's name) gives the headline; its empty text gives way to the
// fallback, then to the label; no entry, or no command, clears the window.
TEST_F(JMenuUpdate, AHighlightedCommandShowsItsClue) {
    t_jcommand *plain = r.command("Plain Label");
    t_jcommand *named = r.command("Named Label");
    named->c_cluename = fresh_symbol("clue");
    t_jcommand *bare = r.command("Bare Label");
    t_jmenu *menu = BoundReceiver::menu();
    jmenu_add(menu, plain);
    jmenu_add(menu, named);
    jmenu_add(menu, bare);
    jclue_setmessage("commands", plain->c_name->name, "What it does", "Plain");
    jclue_setmessage("commands", named->c_cluename->name, "", "Named");
    jclue_setmessage("commands", named->c_name->name, "Not this one", "Wrong");

    const struct {
        t_jcommand *command;
        const char *fallback;
        const char *headline;
        const char *text;
    } cases[] = {
        {plain, "Ignored", "Plain", "What it does"},
        {named, "Fallback", "Named", "Fallback"},
        {named, nullptr, "Named", "Named Label"},
        {named, "", "Named", "Named Label"},
        {bare, "Fallback", "", ""},
        {nullptr, "Fallback", "", ""},
    };
    for (const auto &c : cases) {
        jclue_writetext(1, "Before", "before");
        jcommand_showclue(c.command, c.fallback);
        EXPECT_STREQ(jclue_current().headline, c.headline) << c.headline;
        EXPECT_STREQ(jclue_current().text, c.text) << c.headline;
        if (c.headline[0])
            EXPECT_FALSE(jclue_current().usertext) << "command clues are the system's";
    }

    // By item id, as the bar and context menus highlight.
    jmenu_showcmdclue(plain->c_id);
    EXPECT_STREQ(jclue_current().headline, "Plain");
    jmenu_showcmdclue(-5);
    EXPECT_STREQ(jclue_current().headline, "");
    // An empty headline takes the entry out.
    jclue_setmessage("commands", plain->c_name->name, "", "");
    jmenu_showcmdclue(plain->c_id);
    EXPECT_STREQ(jclue_current().headline, "");
}

} // namespace
} // namespace qor::test
