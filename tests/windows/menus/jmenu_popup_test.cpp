// Menus popped up over a window, chosen by a responder: a model menu
// carries out the item chosen for the window (never a disabled or
// unknown one), its items updated for the window's owner; the menu of
// texts answers the index chosen, finds the window of a view through the
// window showing it, and leaves no command, menu or id behind. Under a
// display, the UI library's own pop-up menu is chosen from by keys.
#include "windows/menus/jmenu_popup.h"

#include "tests/windows/menus/menu_receiver.h"

#include "windows/menubar/popup_menus.h"

#include "support/boot.h"
#include "support/menu_driver.h"
#include "support/window_manager_atoms.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/jwind.h"

#include "qor/linklist.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {
namespace {

// Chooses the item showing `choose` in the context menu as shown (or the
// raw result number when set) and keeps what it was shown.
struct Chooser {
    std::string choose;
    int raw = 0;
    object *closes = nullptr; // a window closed while the menu is up
    std::vector<std::vector<std::string>> shown;
    PopupMenuResponderSlot previous;

    Chooser() { previous = popupmenu_setresponder(&Chooser::respond, this); }
    ~Chooser() { popupmenu_setresponder(previous.responder, previous.context); }

    static int find(const juce::PopupMenu &menu, const std::string &text) {
        for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
            if (it.getItem().text.toStdString() == text && it.getItem().itemID)
                return it.getItem().itemID;
        return 0;
    }
    static std::vector<std::string> described(const juce::PopupMenu &menu) {
        std::vector<std::string> out;
        for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();) {
            const auto &item = it.getItem();
            out.push_back(item.isSeparator ? "-"
                                           : item.text.toStdString() +
                                                 (item.isEnabled ? "" : " off") +
                                                 (item.isTicked ? " checked" : ""));
        }
        return out;
    }
    static int respond(void *self, const juce::PopupMenu &menu) {
        auto *me = static_cast<Chooser *>(self);
        me->shown.push_back(described(menu));
        if (me->closes)
            object_free(std::exchange(me->closes, nullptr));
        return me->raw ? me->raw : find(menu, me->choose);
    }
};

class JMenuPopup : public ::testing::Test {
protected:
    // The application object, when an earlier test made one, sets the
    // states for its own front window before a menu pops up; these menus
    // pop up over windows it does not know.
    void SetUp() override {
        boot();
        jmenu_init();
        jwind_initclass();
        application = std::exchange(gensym("qor")->thing, nullptr);
    }
    void TearDown() override {
        for (t_jwind *w : windows)
            object_free(w);
        gensym("qor")->thing = application;
    }
    object *application = nullptr;
    t_jwind *window(object *assoc) {
        windows.push_back(jwind_new(assoc));
        return windows.back();
    }
    BoundReceiver r, owner;
    std::vector<t_jwind *> windows;
};

TEST_F(JMenuPopup, TheChosenItemIsCarriedOutForTheWindow) {
    t_jmenu *menu = BoundReceiver::menu();
    t_jcommand *open = r.command("Open"), *off = r.command("Off");
    t_jcommand *mine = owner.command("Mine", gensym("owner"));
    jmenu_add(menu, open);
    jmenu_addseparator(menu);
    jmenu_add(menu, off);
    t_jmenuitem *owned = jmenu_add(menu, mine);
    jmenu_command_enable(off->c_name, 0);
    owner.enable[mine->c_name->name] = 0;
    t_jwind *w = window(owner.ob());
    Chooser chooser;

    const struct {
        const char *choose;
        int raw;
        std::vector<std::string> heard;
    } cases[] = {
        {"Open", 0, {std::string(open->c_name->name) + " " + std::to_string(open->c_id)}},
        {"Off", 0, {}},      // disabled
        {"Mine", 0, {}},     // disabled by the window's owner while up
        {"", 0, {}},         // nothing chosen
        {"", 9999, {}},      // a place the menu does not have
    };
    for (const auto &c : cases) {
        r.heard.clear();
        owner.heard.clear();
        chooser.choose = c.choose;
        chooser.raw = c.raw;
        jmenu_popup(menu, &w->w_ob, 10, 20, open->c_name);
        EXPECT_EQ(r.heard, c.heard) << c.choose;
        EXPECT_TRUE(owner.heard.empty());
    }
    // The context menu shows at the pointer, and the native items carry
    // the check marks the commands have.
    EXPECT_EQ(chooser.shown.back(),
              (std::vector<std::string>{"Open", "-", "Off off", "Mine off"}));
    EXPECT_EQ(jmenu_gettargetwind(), nullptr);

    // Enabled by the owner, the owner's command goes to the window's owner.
    owner.enable[mine->c_name->name] = 1;
    chooser.choose = "Mine";
    chooser.raw = 0;
    jmenu_popup(menu, &w->w_ob, 0, 0, nullptr);
    EXPECT_EQ(owner.heard, (std::vector<std::string>{std::string(mine->c_name->name) + " " +
                                                     std::to_string(owned->i_id)}));

    // A window closed while its menu is up gets no command.
    t_jwind *closing = jwind_new(owner.ob());
    owner.heard.clear();
    chooser.closes = &closing->w_ob;
    jmenu_popup(menu, &closing->w_ob, 0, 0, nullptr);
    EXPECT_TRUE(owner.heard.empty());
    EXPECT_EQ(chooser.closes, nullptr);
}

TEST_F(JMenuPopup, TheMenuOfTextsAnswersTheIndexChosen) {
    symbol *texts[] = {gensym("One"), gensym("-"),   gensym("(Off"),
                       gensym("Two"), gensym("One"), nullptr};
    t_jwind *w = window(r.ob());
    // What the names "invoke" and "proxypop" found before, they find after.
    t_jcommand *invoke = jcommand_new(gensym("invoke"), gensym("Own"), r.name, gensym(""),
                                      gensym(""), gensym(""), gensym(""), gensym(""), 0, gensym(""),
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    t_jmenu *proxypop =
        jmenu_new(gensym("proxypop"), gensym("Own"), nullptr, nullptr, 0, 0, nullptr);
    Chooser chooser;
    const struct {
        const char *choose;
        qlong index;
    } cases[] = {{"Two", 3}, {"One", 0}, {"Off", -1}, {"", -1}};
    for (const auto &c : cases) {
        chooser.choose = c.choose;
        EXPECT_EQ(jmenu_proxy_popup(6, texts, &w->w_ob, 5, 6), c.index) << c.choose;
    }
    ASSERT_EQ(chooser.shown.size(), 4u);
    EXPECT_EQ(chooser.shown[0],
              (std::vector<std::string>{"One", "-", "Off off", "Two", "One", ""}));
    EXPECT_EQ(jcommand_lookup(gensym("invoke")), &invoke->c_ob);
    EXPECT_EQ(jmenu_lookup(gensym("proxypop")), &proxypop->m_ob);
    EXPECT_EQ(gensym("__jmenu_proxy__")->thing, nullptr);
    EXPECT_TRUE(r.heard.empty());
}

TEST_F(JMenuPopup, TheMenuOfTextsNeedsAWindow) {
    symbol *texts[] = {gensym("A")};
    Chooser chooser;
    chooser.choose = "A";
    // The object answers "getwind" (a window record), or a window shows it.
    t_jwind *shows = window(owner.ob());
    const struct {
        object *x;
        qlong count;
        symbol **texts;
        qlong index;
        size_t shown;
    } cases[] = {
        {&shows->w_ob, 1, texts, 0, 1},
        {owner.ob(), 1, texts, 0, 1},
        {r.ob(), 1, texts, -1, 0}, // nothing shows it
        {nullptr, 1, texts, -1, 0},
        {owner.ob(), 1, nullptr, -1, 0},
        {owner.ob(), -1, texts, -1, 0},
        {owner.ob(), 0, nullptr, -1, 1}, // an empty menu
    };
    for (const auto &c : cases) {
        chooser.shown.clear();
        EXPECT_EQ(jmenu_proxy_popup(c.count, c.texts, c.x, 0, 0), c.index);
        EXPECT_EQ(chooser.shown.size(), c.shown);
    }
}

// The UI library's menu, shown under the test display and chosen from
// with the keys a person would press: down to the first enabled item,
// then return.
TEST_F(JMenuPopup, TheLibrarysMenuShowsUnderADisplayAndIsChosenFromByKeys) {
    WindowManagerAtoms atoms;
    if (!atoms.made())
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI ui;
    symbol *texts[] = {gensym("(Heading"), gensym("First"), gensym("Second")};
    t_jwind *w = window(owner.ob());
    const int chosen = with_menu(
        [&] { return int(jmenu_proxy_popup(3, texts, &w->w_ob, 40, 40)); },
        [](juce::Component &menu) {
            menu.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            menu.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        });
    EXPECT_EQ(chosen, 1);
}

} // namespace
} // namespace qor::test
