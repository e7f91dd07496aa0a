/*
** tests/objects/menubar/menubar_test.cpp
** "menubar" without a window: its script read into items (texts,
** shortcuts, disabled marks) and every error it posts, the numbering and
** clamping of its menus, the custom bar built into the menu model and
** restored, choices reaching the right outlet through the receiver,
** appended items, two bars shown in turn, "#X" bound and let go, and the
** legacy text it saves read back unchanged.
*/
#include "tests/objects/storage/storage_fixture.h"

#include "objects/menubar/menubar_record.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/shipped_interface.h"
#include "windows/menus/jmenu.h"

#include "qor/binbuf.h"
#include "qor/scheduler.h"
#include "qor/sysmenu.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::storage;
using qor::menubar::MbItem;
using qor::menubar::MenuBar;

// Adds to the storage fixture what a bar needs without a window: the shipped interface, the
// menubar class, and helpers that read the menu model and stand in for the user's choices.
class MenuBarObject : public StorageFixture {
protected:
    // The interface is loaded before the class is set up and before the current bar is noted, so
    // "kept" is the program's own bar. A failed load ends SetUp here and the test body does not
    // run.
    void SetUp() override {
        StorageFixture::SetUp();
        ASSERT_EQ(load_shipped_interface(), QERR_NONE);
        menubar_initclass();
        kept = sysmenu_getbar();
    }
    // The check follows the base TearDown so that it also covers bars that live until then.
    void TearDown() override {
        StorageFixture::TearDown();
        EXPECT_EQ(gensym("#X")->thing, nullptr) << "a freed menubar left #X bound";
    }
    // The cast relies on the object header being the first member of MenuBar. A null from make
    // passes through, so a test that may get one must check before using the bar.
    MenuBar *make_bar(const char *text) { return reinterpret_cast<MenuBar *>(make(text)); }
    // Showing and restoring a bar are put off to a later scheduler pass, so a test calls this
    // after "1", "0" or "backtoqor" before it looks at the result. Several passes leave room for
    // work that queues further work.
    static void passes() {
        for (int i = 0; i < 3; i++)
            sched_dequeue();
    }
    static void script(MenuBar *x, std::initializer_list<const char *> lines) {
        for (const char *line : lines)
            send(&x->ob, line);
    }
    // Gives null when no menu is registered under the name; texts and item_reading both accept
    // that.
    static t_jmenu *menu(const char *name) {
        return reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(name)));
    }
    // The texts a model menu shows, in order; separators as "-".
    static std::vector<std::string> texts(t_jmenu *m) {
        std::vector<std::string> out;
        // A null menu counts as having no items, so an empty result means either no menu or a menu
        // with nothing in it.
        for (qlong i = 0, n = m ? linklist_getsize(m->m_items) : 0; i < n; ++i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, i));
            out.push_back(item->i_kind == JMENUITEM_SEPARATOR ? "-" : item->i_text->name);
        }
        return out;
    }
    // Returns the first item with exactly this text, or null. Separators are ruled out before the
    // text is read.
    static t_jmenuitem *item_reading(t_jmenu *m, const std::string &text) {
        for (qlong i = 0, n = m ? linklist_getsize(m->m_items) : 0; i < n; ++i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, i));
            if (item->i_kind != JMENUITEM_SEPARATOR && text == item->i_text->name)
                return item;
        }
        return nullptr;
    }
    // Chooses the item as the bar does: its command runs for no window.
    static void choose(t_jmenu *m, const std::string &text) {
        t_jmenuitem *item = item_reading(m, text);
        ASSERT_NE(item, nullptr) << text;
        // The item is run by its id, not by its position. A fatal failure in this helper leaves
        // only the helper, so the calling test goes on.
        ASSERT_EQ(jmenu_process(item->i_id, nullptr), 0) << text;
    }
    // Sends a message to the object bound to the symbol "menubar", the way the custom bar's
    // commands reach whichever bar is shown.
    static void receiver(const char *message, qlong argc = 0, atom *argv = nullptr) {
        object *r = gensym("menubar")->thing;
        ASSERT_NE(r, nullptr);
        object_method_typed(r, gensym(message), argc, argv, nullptr);
    }
    // With creation true the text starts with the "#N menubar" line that makes the object; with
    // false it holds only the "#X" lines. The text is copied into a string before the buffer is
    // freed.
    static std::string saved(MenuBar *x, bool creation = true) {
        binbuf *b = binbuf_new();
        qor::menubar::save_script(x, b, creation);
        std::string text = binbuf_as_text(b);
        object_free(b);
        return text;
    }
    void *kept = nullptr;
};

// A leading "(" disables the item and is dropped from the label. A slash marks a shortcut only
// with a label before it and one printable character after it, so "/G" and "ab/" stay whole, while
// "(Quit/F" gives the label "Quit", the shortcut F and a disabled item.
TEST_F(MenuBarObject, ItemTextsGiveLabelShortcutAndEnabling) {
    const struct {
        const char *text, *label;
        char shortcut, enabled;
    } cases[] = {
        {"Plain", "Plain", 0, 1},          {"(Grey", "Grey", 0, 0},
        {"Go/G", "Go", 'G', 1},            {"(Quit/F", "Quit", 'F', 0},
        {"/G", "/G", 0, 1},                {"ab/", "ab/", 0, 1},
        {"Two words/w", "Two words", 'w', 1}, {"(", "", 0, 0},
        {"x/\x7f", "x/\x7f", 0, 1}, // no printable shortcut
    };
    for (const auto &c : cases) {
        symbol *label = nullptr;
        // The starting values 1 and 2 are ones no row expects, so a result that item_parse fails
        // to write shows up as a mismatch.
        char shortcut = 1, enabled = 2;
        qor::menubar::item_parse(c.text, &label, &shortcut, &enabled);
        EXPECT_STREQ(label->name, c.label) << c.text;
        EXPECT_EQ(shortcut, c.shortcut) << c.text;
        EXPECT_EQ(enabled, c.enabled) << c.text;
    }
    MenuBar *x = make_bar("menubar 6");
    ASSERT_NE(x, nullptr);
    script(x, {"about Mine", "menutitle 5 Tools", "item 5 3 (Gone/F", "item 5 4 Keep/K", "end"});
    // Menus are numbered from 1 in the script and from 0 in the array, so menu 5 is menus[4]. An
    // item keeps the number the script gave it: the first one here has number 3.
    ASSERT_EQ(x->menus[4].items->size(), 2u);
    const MbItem *gone = (*x->menus[4].items)[0];
    EXPECT_EQ(gone->number, 3);
    EXPECT_STREQ(gone->text->name, "Gone");
    EXPECT_EQ(gone->shortcut, 'F');
    EXPECT_EQ(gone->enabled, 0);
    // Turning the item back into script text must restore both marks, since saving depends on it.
    EXPECT_EQ(qor::menubar::item_scripttext(gone), "(Gone/F");
}

// The messages go in two rounds: first to a bar whose script has not begun, where the building
// messages are refused, and then after "about Mine" has opened the script, where only their
// arguments can be wrong.
TEST_F(MenuBarObject, EveryScriptErrorIsPostedForItsObject) {
    MenuBar *x = make_bar("menubar 7");
    ASSERT_NE(x, nullptr);
    const struct {
        const char *message, *error;
    } before[] = {
        {"file 1 New", "file: not reading a script"},
        {"edit 1 Cut", "edit: not reading a script"},
        {"menutitle 5 T", "menutitle: not reading a script"},
        {"item 5 1 A", "item: not reading a script"},
        {"about", "about: bad or missing arguments"},
    };
    // The bar has 7 menus, so titles are accepted for 5 to 7 only. The number that "illegal as
    // item number" reports is the menu number, the first argument: "item 3 1 A" complains of 3.
    // Menu 6 is in range but is refused because no row here succeeds in giving it a title.
    const struct {
        const char *message, *error;
    } reading[] = {
        {"menutitle 4 Low", "menutitle: index must be >= 5 (was 4)"},
        {"menutitle 8 High", "menutitle: index must be <= 7 (was 8)"},
        {"menutitle", "menutitle: bad or missing arguments"},
        {"item 3 1 A", "item: 3 illegal as item number"},
        {"item 8 1 A", "item: 8 illegal as item number"},
        {"item 6 1 A", "item: menu 6 not initialized with menutitle message"},
        {"item 5", "item: bad or missing arguments"},
        {"file New", "file: bad or missing arguments"},
        {"append 6 1 A", "append: menu 6 not initialized"},
        {"append 99 1 A", "append: 99 illegal as item number"},
        {"append 5", "append: bad or missing arguments"},
        {"appendpermanent 2 1 A", "append: 2 illegal as item number"},
        {"markitem 5 1 1", "markitem no longer supported"},
    };
    PostCapture posted;
    for (const auto &c : before) {
        // Cleared for each message, so that an error left from the row before cannot satisfy this
        // one.
        posted.clear();
        send(&x->ob, c.message);
        EXPECT_TRUE(posted.contains(c.error)) << c.message;
        for (const auto &line : posted.lines())
            EXPECT_EQ(line.owner, &x->ob) << c.message;
    }
    // A valid "about" opens the script; without it the rows below would meet "not reading a
    // script" instead of the errors they expect.
    send(&x->ob, "about Mine");
    for (const auto &c : reading) {
        posted.clear();
        send(&x->ob, c.message);
        EXPECT_TRUE(posted.contains(c.error)) << c.message;
    }
    for (const qor::menubar::MenuRecord &m : x->menus)
        EXPECT_TRUE(m.items->empty()) << "nothing refused was kept";
    send(&x->ob, "end");
}

// The count is held between 4 and 64, and there is one outlet for each menu. The first four are
// the application, File, Edit and Window menus, so "menubar 2" still gets 4 outlets.
TEST_F(MenuBarObject, MenusAreClampedAndNumberedFromTheLeft) {
    const struct {
        const char *text;
        qlong outlets;
    } cases[] = {{"menubar", 4}, {"menubar 2", 4}, {"menubar 7", 7}, {"menubar 100", 64}};
    for (const auto &c : cases) {
        MenuBar *x = make_bar(c.text);
        ASSERT_NE(x, nullptr) << c.text;
        EXPECT_EQ(outlet_count(x), c.outlets) << c.text;
        EXPECT_EQ(x->count, c.outlets) << c.text;
        // Ends each bar's script, which lets go of "#X" before the next bar takes it.
        send(&x->ob, "end");
    }
    MenuBar *x = make_bar("menubar 6 3");
    EXPECT_EQ(x->options, 3);
    // The File and Edit menus have fixed names shared between bars, while the menus from 5 on need
    // names of their own so that they do not collide.
    EXPECT_EQ(x->menus[1].name, gensym("customfilemenu"));
    EXPECT_EQ(x->menus[2].name, gensym("customeditmenu"));
    EXPECT_NE(x->menus[4].name, x->menus[5].name);
    script(x, {"about A", "menutitle 5 Tools", "end"});
    // The second argument picks the side, 1 for inlets and 2 for outlets, and the third counts
    // from 0. Outlet 4 therefore belongs to menu 5, "Tools"; menu 6 was given no title, so its
    // text falls back on the number.
    EXPECT_EQ(assist(&x->ob, 1, 0), "1 Enables Menus, 0 Disables Menus");
    EXPECT_EQ(assist(&x->ob, 2, 0), "Application Menu Item Index Chosen");
    EXPECT_EQ(assist(&x->ob, 2, 3), "Window Menu Item Index Chosen");
    EXPECT_EQ(assist(&x->ob, 2, 4), "Tools Menu Item Index Chosen");
    EXPECT_EQ(assist(&x->ob, 2, 5), "Menu 6 Item Index Chosen");
}

// Making the box binds "#X" to the new object so that the script lines that follow can find it;
// "end" or freeing the object releases it.
TEST_F(MenuBarObject, PoundXIsBoundUntilEndOrFreeing) {
    MenuBar *x = make_bar("menubar 5");
    EXPECT_EQ(gensym("#X")->thing, &x->ob);
    send(&x->ob, "about A");
    send(&x->ob, "end");
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    EXPECT_TRUE(x->read);

    // Freed before its script ended: a later "#X" line must reach nothing.
    object *box = make_object_box(p, "menubar 5");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(gensym("#X")->thing, jbox_get_object(box));
    // Freeing the box frees the menubar inside it while its script is still open, so the release
    // has to come from freeing and not from "end".
    object_free(box);
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    binbuf *b = binbuf_new();
    binbuf_vinsert(b, "sss", gensym("#X"), gensym("about"), gensym("late"));
    // Holds whatever the evaluation posts. No post is asserted; the point is that the line runs
    // with no object bound to "#X".
    PostCapture posted;
    binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
}

TEST_F(MenuBarObject, ShowingBuildsTheBarAndRestoringPutsTheProgramsBack) {
    // The second argument sets the options; 1 leaves "Overdrive" out of the Edit menu, as checked
    // below.
    MenuBar *x = make_bar("menubar 6 1");
    listen(&x->ob);
    script(x, {"about About This Patch", "file 1 Export/E", "edit 1 (Nudge",
               "menutitle 5 Tools", "item 5 1 One", "item 5 3 Three/T", "end"});
    send(&x->ob, "1");
    EXPECT_FALSE(x->active) << "showing waits for a later pass";
    passes();
    ASSERT_TRUE(x->active);
    EXPECT_NE(sysmenu_getbar(), kept) << "a bar of its own is installed";
    EXPECT_EQ(qor::menubar::receiver_client(), x);

    std::vector<std::string> file = texts(menu("customfilemenu"));
    ASSERT_FALSE(file.empty());
    // Script items follow the standard ones, so a single added item is the last in the File menu.
    EXPECT_EQ(file.back(), "Export");
    std::vector<std::string> edit = texts(menu("customeditmenu"));
    EXPECT_EQ(std::count(edit.begin(), edit.end(), "Overdrive"), 0) << "option 1 hides it";
    EXPECT_EQ(std::count(edit.begin(), edit.end(), "Resume Scheduler"), 1);
    EXPECT_EQ(edit.back(), "Nudge");
    EXPECT_FALSE(item_reading(menu("customeditmenu"), "Nudge")->i_enabled);
    EXPECT_EQ(texts(x->menus[4].menu), (std::vector<std::string>{"One", "Three"}));
    EXPECT_EQ(item_reading(x->menus[4].menu, "Three")->i_shortcut.key, 'T');
    // The about text becomes the label of the "customabout" command, which the help menu's item
    // then shows.
    t_jcommand *about = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym("customabout")));
    ASSERT_NE(about, nullptr);
    EXPECT_STREQ(about->c_label->name, "About This Patch");

    // A choice leaves the outlet one below its menu number and carries the item's script number,
    // not its position: "Three" is second in menu 5 but sends 3 from outlet 4. "About This Patch"
    // sends 1 from outlet 0. The window index has no item here, so it is sent to the receiver
    // directly and leaves outlet 3.
    choose(x->menus[4].menu, "Three");
    choose(menu("customfilemenu"), "Export");
    choose(menu("customeditmenu"), "Nudge");
    choose(menu("customhelpmenu"), "About This Patch");
    atom index;
    atom_setlong(&index, 2);
    receiver("windowmenuindex", 1, &index);
    EXPECT_EQ(take(), (std::vector<std::string>{"4: int 3", "1: int 1", "2: int 1", "0: int 1",
                                                "3: int 2"}));

    // "backtoqor" comes from the bar being taken down: it waits.
    receiver("backtoqor");
    EXPECT_TRUE(x->active);
    passes();
    EXPECT_FALSE(x->active);
    EXPECT_EQ(sysmenu_getbar(), kept);
    EXPECT_EQ(qor::menubar::receiver_client(), nullptr);
    // The bar's own menus are emptied on restoring, but its script items are kept in the record,
    // which is what lets the second showing below fill the menu again.
    EXPECT_TRUE(texts(x->menus[4].menu).empty());
    file = texts(menu("customfilemenu"));
    EXPECT_EQ(std::count(file.begin(), file.end(), "Export"), 0);
    edit = texts(menu("customeditmenu"));
    EXPECT_EQ(std::count(edit.begin(), edit.end(), "Overdrive"), 1) << "back for the next bar";
    receiver("customabout");
    EXPECT_TRUE(take().empty()) << "a bar not shown hears nothing";

    // Shown again, the same items come back; freeing a shown bar restores.
    send(&x->ob, "1");
    passes();
    ASSERT_TRUE(x->active);
    EXPECT_EQ(texts(x->menus[4].menu), (std::vector<std::string>{"One", "Three"}));
}

// Here nothing sends "0" first, so freeing alone has to put the program's bar back and clear the
// receiver's client.
TEST_F(MenuBarObject, FreeingAShownBarRestoresTheProgramsBar) {
    object *box = make_object_box(p, "menubar 5");
    auto *x = reinterpret_cast<MenuBar *>(jbox_get_object(box));
    script(x, {"about A", "menutitle 5 T", "item 5 1 X", "end"});
    send(&x->ob, "1");
    passes();
    ASSERT_TRUE(x->active);
    // From here on x points to a freed object, so the checks look only at the installed bar and
    // the receiver.
    object_free(box);
    EXPECT_EQ(sysmenu_getbar(), kept);
    EXPECT_EQ(qor::menubar::receiver_client(), nullptr);
    receiver("customabout"); // reaches no freed object
}

// These messages give the numbers that the standard File actions send from outlet 1. They work
// after "end", so they are not tied to an open script.
TEST_F(MenuBarObject, FileMenuNumbersReplaceTheStandardActions) {
    MenuBar *x = make_bar("menubar 4");
    listen(&x->ob);
    script(x, {"about A", "end"});
    send(&x->ob, "saveas 7");
    send(&x->ob, "newitem 2");
    send(&x->ob, "open 3");
    send(&x->ob, "1");
    passes();
    // The messages go straight to the receiver, without choosing an item. Save sends 6 although no
    // message here gives it a number.
    for (const char *message : {"customsave", "customsaveas", "customnew", "customopen"})
        receiver(message);
    EXPECT_EQ(take(),
              (std::vector<std::string>{"1: int 6", "1: int 7", "1: int 2", "1: int 3"}));
}

// An item from "append" lasts through one showing and is never saved; one from "appendpermanent"
// joins the script's own items, so it is saved and comes back.
TEST_F(MenuBarObject, AppendedItemsShowLiveOrOnceAndPermanentOnesStay) {
    MenuBar *x = make_bar("menubar 5");
    listen(&x->ob);
    script(x, {"about A", "menutitle 5 Live", "item 5 1 First", "end"});
    send(&x->ob, "append 5 2 Hidden");
    send(&x->ob, "1");
    passes();
    EXPECT_EQ(texts(x->menus[4].menu), (std::vector<std::string>{"First", "Hidden"}))
        << "appended while hidden: shown at the next build";
    send(&x->ob, "append 5 3 Now/N");
    send(&x->ob, "appendpermanent 5 4 Stays");
    EXPECT_EQ(texts(x->menus[4].menu),
              (std::vector<std::string>{"First", "Hidden", "Now", "Stays"}))
        << "appended while shown: in the live menu at once";
    choose(x->menus[4].menu, "Now");
    EXPECT_EQ(take(), (std::vector<std::string>{"4: int 3"}));
    // Saved while the temporary items are still in the live menu, so their absence shows that
    // saving leaves them out and not that they are already gone. The permanent item is written as
    // an ordinary "item" line.
    const std::string text = saved(x);
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    EXPECT_EQ(text.find("Now"), std::string::npos) << text;
    EXPECT_NE(text.find("#X item 5 4 Stays;"), std::string::npos) << text;

    send(&x->ob, "0");
    passes();
    send(&x->ob, "1");
    passes();
    EXPECT_EQ(texts(x->menus[4].menu), (std::vector<std::string>{"First", "Stays"}))
        << "temporary items are left out when the bar is built again";
}

// The second bar goes up while the first is still shown, and nobody sends the first a "0". Showing
// b must therefore take a down, empty its menu and move the receiver's client to b.
TEST_F(MenuBarObject, ShowingASecondBarRestoresTheFirst) {
    MenuBar *a = make_bar("menubar 5");
    script(a, {"about A", "menutitle 5 Alpha", "item 5 1 a1", "end"});
    MenuBar *b = make_bar("menubar 5");
    script(b, {"about B", "menutitle 5 Beta", "item 5 1 b1", "end"});
    listen(&a->ob);
    listen(&b->ob);
    send(&a->ob, "1");
    passes();
    send(&b->ob, "1");
    passes();
    EXPECT_FALSE(a->active);
    EXPECT_TRUE(b->active);
    EXPECT_EQ(qor::menubar::receiver_client(), b);
    EXPECT_TRUE(texts(a->menus[4].menu).empty());
    choose(b->menus[4].menu, "b1");
    EXPECT_EQ(take(), (std::vector<std::string>{"4: int 1"})) << "only the shown bar hears";
    send(&a->ob, "0"); // not shown: leaves b's bar alone
    passes();
    EXPECT_TRUE(b->active);
    send(&b->ob, "0");
    passes();
    // The bar to return to is the one from before a was shown. Had b noted the bar it found
    // installed, taking b down could bring back a's.
    EXPECT_EQ(sysmenu_getbar(), kept) << "the bar from before the first custom bar";
}

// The arguments are the menu number, the item number and the new state, 1 or 0.
TEST_F(MenuBarObject, CheckAndEnableReachTheModelMenus) {
    MenuBar *x = make_bar("menubar 5");
    script(x, {"about A", "menutitle 5 T", "item 5 1 a", "item 5 2 b", "end"});
    send(&x->ob, "1");
    passes();
    send(&x->ob, "checkitem 5 2 1");
    send(&x->ob, "enableitem 5 1 0");
    send(&x->ob, "checkitem 9 1 1"); // no such menu: nothing
    EXPECT_TRUE(item_reading(x->menus[4].menu, "b")->i_checked);
    EXPECT_FALSE(item_reading(x->menus[4].menu, "a")->i_enabled);
    // 1 and 2: the bar's own File and Edit menus.
    send(&x->ob, "checkitem 1 1 1");
    send(&x->ob, "enableitem 2 1 0");
    // In the built-in menus the item number refers to a standard entry: 1 is "New" under File and
    // "Undo" under Edit.
    EXPECT_TRUE(item_reading(menu("customfilemenu"), "New")->i_checked);
    EXPECT_FALSE(item_reading(menu("customeditmenu"), "Undo")->i_enabled);
    // The File and Edit menus are found by fixed names and outlive a single showing, so the marks
    // are put back for whatever bar uses them next.
    send(&x->ob, "checkitem 1 1 0");
    send(&x->ob, "enableitem 2 1 1");
}

// The text is in the exact form and order that saving writes, so the comparison can be made on
// whole strings. Menu 6 has no title and no items and so has no line, though the bar has 7 menus.
TEST_F(MenuBarObject, TheSavedLegacyTextReadsBackUnchanged) {
    const std::string text =
        "#N menubar 7 0;\r"
        "#X about About My Patch;\r"
        "#X open 3;\r"
        "#X saveas 5;\r"
        "#X closeitem;\r"
        "#X file 1 Export/E;\r"
        "#X edit 1 (Nudge;\r"
        "#X menutitle 5 Tools;\r"
        "#X item 5 1 One;\r"
        "#X item 5 2 (Two/T;\r"
        "#X menutitle 7 Last Menu;\r"
        "#X item 7 1 Only;\r"
        "#X end;\r";
    MenuBar *x = make_bar("menubar 7 0");
    binbuf *b = binbuf_new();
    handle h = sysmem_newhandle(0);
    // binbuf_text reads from a handle, so the text is copied into one first; the handle can go
    // once the buffer holds the parsed atoms.
    ASSERT_EQ(sysmem_ptrandhand(text.data(), h, static_cast<qlong>(text.size())), QERR_NONE);
    ASSERT_EQ(binbuf_text(b, h, static_cast<qlong>(text.size())), QERR_NONE);
    sysmem_freehandle(h);
    // The first line made the object; the rest reach it through "#X".
    qlong type = 0, value = 0;
    atom a;
    // Reads past the "#N" line up to its semicolon and drops it, since the bar was already made
    // with the same arguments.
    while (binbuf_getatom(b, &type, &value, &a) == 0 && a.a_type != ATOM_SEMI) {
    }
    binbuf *rest = binbuf_new();
    // Copies the remaining messages one by one into a second buffer. The semicolon only marks
    // where a message stops and is not kept among its atoms. At the end of the buffer nothing is
    // read, the line stays empty and the loop stops.
    for (;;) {
        std::vector<atom> line;
        while (binbuf_getatom(b, &type, &value, &a) == 0 && a.a_type != ATOM_SEMI)
            line.push_back(a);
        if (line.empty())
            break;
        binbuf_insert(rest, nullptr, static_cast<qlong>(line.size()), line.data());
    }
    // Each line starts with "#X", so it goes to the bar bound there. The last one is "end", which
    // releases the symbol, as the next check confirms.
    binbuf_eval(rest, 0, nullptr, nullptr);
    object_free(rest);
    object_free(b);
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    EXPECT_EQ(saved(x), text);
    // Without the creation line the result must equal everything after the first carriage return.
    EXPECT_EQ(saved(x, false), text.substr(text.find('\r') + 1)) << "the dialog's text";
}

} // namespace
