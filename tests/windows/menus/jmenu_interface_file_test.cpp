// The interface definition file: commands and menus read from JSON with
// their platform key variants, what is skipped, files of the wrong type
// or shape, and the file the installation ships, every one of whose
// application commands the application object must understand.
#include "windows/menubar/jm.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "windows/menubar/qor_menu_model.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/wind/jwind.h"
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"

#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// Small JSON files are written to a temporary folder and read by jmenu_interface_fromfile, after
// which the commands and menus they define are looked up by name. The second half loads the
// interface file the installation ships and checks it against the application object, the menu bar
// and the toolbar groups. Commands and menus live in registries shared by the whole process, so
// the tests made from JSON use names of their own, and a name expected to be absent must not be
// defined by any other test. Every lookup needs the file to have been read first.
class InterfaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        // A fatal failure here keeps the test body from running, so no test reads with a folder id
        // of 0 that was never set.
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    }

    // Returns the reader's own result: 0 also when single entries were skipped, nonzero when the
    // file as a whole was unusable.
    qerr read(const std::string &name, const std::string &json) {
        temp.put(name, json);
        return jmenu_interface_fromfile(name.c_str(), folder);
    }

    // Null when no command of that name is registered, which is how the tests tell that an entry
    // was skipped.
    t_jcommand *command(const char *name) {
        return reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym(name)));
    }

    TempFolder temp;
    int16_t folder = 0;
};

TEST_F(InterfaceFile, CommandsTakeTheirKeysWithPlatformVariants) {
    // The last three entries cannot make a command: one has no message, one is a string and one a
    // number. They are passed over without failing the read, which still returns 0.
    ASSERT_EQ(read("a.json", R"({"interface": {"commands": [
        {"message": "iff_plain", "label": "Plain", "shortcut": "ctrl P", "shortcut_mac": "F2"},
        {"message": "iff_maconly", "label_mac": "Mac Only", "shortcut_mac": "F7",
         "flags_mac": 17, "target": "window"},
        {"message": "iff_listing", "enummsg": "listwindows", "enumtarget": "qor",
         "invmsg": "iff_off", "invlabel": "Off", "navkey": "xyz"},
        {"label": "no message: skipped"},
        "not a dictionary",
        7
    ]}})"),
              0);
    t_jcommand *plain = command("iff_plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->c_label->name, "Plain");
    EXPECT_EQ(plain->c_target, gensym("qor")) << "the default receiver";
    // Kind 1 is a character key and kind 2 a function key. "ctrl P" gives kind 1 with key 'P'; had
    // "shortcut_mac" won, it would be kind 2 with fkey 2.
    EXPECT_EQ(plain->c_shortcut.kind, 1) << "the plain key wins over its mac variant";
    EXPECT_EQ(plain->c_shortcut.key, 'P');
    EXPECT_EQ(plain->c_enummenus, nullptr);

    t_jcommand *mac = command("iff_maconly");
    ASSERT_NE(mac, nullptr);
    EXPECT_STREQ(mac->c_label->name, "Mac Only");
    EXPECT_EQ(mac->c_shortcut.kind, 2);
    EXPECT_EQ(mac->c_shortcut.fkey, 7);
    // 17 is 0x11, so bit 0x10 is set and the command starts out checked. The value comes from
    // "flags_mac", as the entry has no plain "flags".
    EXPECT_EQ(mac->c_flags, 17);
    EXPECT_EQ(mac->c_state, 1) << "flag 0x10 is the initial check";
    EXPECT_EQ(mac->c_target, gensym("window"));

    t_jcommand *listing = command("iff_listing");
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->c_enummsg, gensym("listwindows"));
    // Only a command with an "enummsg" gets this list; iff_plain above has none and keeps a null
    // pointer.
    EXPECT_NE(listing->c_enummenus, nullptr);
    EXPECT_EQ(listing->c_invmsg, gensym("iff_off"));
    // Only the first character of "xyz" counts.
    EXPECT_EQ(listing->c_navkey, 'x');
    EXPECT_NE(jmenu_interface_getdictionary(), nullptr) << "kept for later menu bars";
}

TEST_F(InterfaceFile, MenusTakeTheRuntimeListAndReportUndefinedNames) {
    // Must exist before the file is read, as the message about the undefined name is posted during
    // the read.
    PostCapture posts;
    ASSERT_EQ(read("m.json", R"({"interface": {
        "commands": [{"message": "iff_m1", "label": "One"}, {"message": "iff_m2"}],
        "menus": [
            {"id": "iff_sub", "label": "Sub", "commands": ["iff_m2"]},
            {"id": "iff_top", "label": "Top", "icon": "top.svg", "caption": "Tops",
             "navkey": "tx",
             "commands": ["iff_m2"],
             "commands_runtime": ["iff_m1", "-", "iff_sub", "iff_nowhere"]}
        ]}})"),
              0);
    auto *top = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("iff_top")));
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->m_label->name, "Top");
    // "commands_runtime" takes the place of "commands", so iff_m2 is not among the items. Of its
    // four names iff_nowhere is neither a command nor a menu: it adds no item and is posted
    // instead, which leaves three.
    ASSERT_EQ(linklist_getsize(top->m_items), 3);
    auto *first = static_cast<t_jmenuitem *>(linklist_getindex(top->m_items, 0));
    auto *second = static_cast<t_jmenuitem *>(linklist_getindex(top->m_items, 1));
    auto *third = static_cast<t_jmenuitem *>(linklist_getindex(top->m_items, 2));
    EXPECT_EQ(first->i_command, command("iff_m1"));
    EXPECT_EQ(second->i_kind, JMENUITEM_SEPARATOR);
    EXPECT_EQ(third->i_kind, JMENUITEM_SUBMENU);
    // The default command is the one that comes first in the list used, iff_m1, and not iff_m2
    // from the list passed over.
    EXPECT_EQ(top->m_defaultcommand, gensym("iff_m1"));
    EXPECT_EQ(top->m_icon, gensym("top.svg"));
    EXPECT_EQ(top->m_caption, gensym("Tops"));
    EXPECT_EQ(top->m_navkey, 't');
    EXPECT_TRUE(posts.contains("jmenu: iff_nowhere: reference to undefined command or submenu"));
}

// A menu the file names twice is replaced; the first goes when the model is
// cleared, also when the file marks it as a listing's menu, which the file
// cannot make (the leak check at exit sees a menu left behind).
TEST_F(InterfaceFile, AMenuNamedTwiceIsReplacedAndTheFileCannotMarkAListingsMenu) {
    ASSERT_EQ(read("twice.json", R"({"interface": {
        "menus": [
            {"id": "iff_twice", "label": "First", "flags": 7},
            {"id": "iff_twice", "label": "Second", "flags": 5}
        ]}})"),
              0);
    auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("iff_twice")));
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->m_label->name, "Second");
    // The second entry asks for 5, that is 4 + 1; bit 1 marks a listing's menu and is taken out,
    // leaving 4.
    EXPECT_EQ(menu->m_flags, 4) << "the toolbar flag stays, the listing flags go";
}

TEST_F(InterfaceFile, BadFilesReadNothingAndDoNotCrash) {
    PostCapture posts;
    EXPECT_EQ(jmenu_interface_fromfile("missing.json", folder), -1);
    EXPECT_EQ(posts.lines().size(), 0u) << "no file found is no file to blame";
    // Each unusable file is told once, by name, with what was wrong.
    const struct {
        const char *name, *json, *why;
    } bad[] = {
        {"broken.json", R"({"interface": {"commands": [{"message": )", "not valid JSON"},
        {"nointerface.json", R"({"commands": [{"message": "iff_outer"}]})", "no \"interface\""},
        {"list.json", R"([1, 2])", "not a JSON object"},
    };
    for (const auto &b : bad) {
        // Drops what earlier files posted, so that the count of one below belongs to this file
        // alone.
        posts.clear();
        EXPECT_NE(read(b.name, b.json), 0) << b.name;
        const auto lines = posts.lines();
        // Has to stop the test on a wrong count, because the next checks read lines[0].
        ASSERT_EQ(lines.size(), 1u) << b.name;
        EXPECT_NE(lines[0].text.find(b.name), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find(b.why), std::string::npos) << lines[0].text;
    }
    // The command in nointerface.json stands at the top level, outside any "interface", and must
    // not have been defined.
    EXPECT_EQ(command("iff_outer"), nullptr);
    // Sections of the wrong shape are skipped.
    EXPECT_EQ(read("shapes.json", R"({"interface": {"commands": {"message": "iff_shape"},
                                                      "menus": 3}})"),
              0);
    EXPECT_EQ(command("iff_shape"), nullptr);
    // A file of another type is not read at all.
    EXPECT_EQ(read("image.png", R"({"interface": {"commands": [{"message": "iff_png"}]}})"), 0);
    EXPECT_EQ(command("iff_png"), nullptr);
}

// Walks the shipped file's own command list, not the registry, so a command that was written but
// never registered is noticed too. Entries with a target other than "qor" are passed over before
// any check, as other objects receive them.
TEST(ShippedInterface, EveryApplicationCommandIsUnderstood) {
    qor::test::boot();
    ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
    dictionary *d = jmenu_interface_getdictionary();
    ASSERT_NE(d, nullptr);
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    object *list = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("commands"), &list), 0);
    qlong count = 0;
    atom *entries = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(list), &count, &entries);
    // Keeps the loop from passing on an empty or badly cut list.
    ASSERT_GT(count, 20);
    for (qlong i = 0; i < count; ++i) {
        auto *entry = static_cast<dictionary *>(atom_getobj(entries + i));
        // The target starts as "qor" because that is the receiver the reader assumes; an entry
        // without a "target" leaves it so and is checked.
        symbol *message = nullptr, *target = gensym("qor"), *enummsg = nullptr;
        ASSERT_EQ(dictionary_getsym(entry, gensym("message"), &message), 0) << i;
        dictionary_getsym(entry, gensym("target"), &target);
        if (target != gensym("qor"))
            continue;
        // Attributes answer as messages too (the preference toggles).
        EXPECT_NE(object_getmethod(app, message), reinterpret_cast<method>(method_false))
            << message->name;
        // An entry that lists items sends a second message to the application, so that one has to
        // be understood as well. Entries without "enummsg" make the lookup fail and skip this.
        if (dictionary_getsym(entry, gensym("enummsg"), &enummsg) == 0) {
            EXPECT_NE(object_getmethod(app, enummsg), reinterpret_cast<method>(method_false))
                << message->name << " lists with " << enummsg->name;
        }
        EXPECT_NE(jcommand_lookup(message), nullptr) << message->name;
    }
}

} // namespace

namespace {

std::vector<std::string> native_texts(t_jm *menu) {
    std::vector<std::string> out;
    // Items of the native menu count from 1 up to and including the item count, unlike the
    // linklists here, which count from 0.
    for (qlong i = 1; i <= sysmenu_itemcount(menu); ++i) {
        char text[JM_TEXT_MAX];
        sysmenu_gettext(menu, i, text);
        out.push_back(text);
    }
    return out;
}

} // namespace

TEST(ShippedInterface, TheBarHoldsItsMenusInOrderAndNoKeyPressIsShared) {
    qor::test::boot();
    ASSERT_EQ(qor::test::load_shipped_interface(), 0);
    t_jmenubar *bar = qor::jmenubar_current();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> titles;
    for (qlong i = 0; i < linklist_getsize(bar->b_menus); ++i)
        titles.push_back(static_cast<t_jmenu *>(linklist_getindex(bar->b_menus, i))->m_label->name);
    // As desktop editors here group them: Quit ends File, Preferences ends
    // Edit, About ends Help; no menu of the application's own.
    const std::vector<std::string> expected{"File",    "Edit",  "View",   "Object", "Arrange",
                                            "Extras",  "Debug", "Window", "Help"};
    EXPECT_EQ(titles, expected);
    // The same titles are read again from the model the menu bar is drawn from, so a menu that is
    // in the bar's list but never reached the model fails here.
    QorMenuModel *model = jm_getbar();
    ASSERT_NE(model, nullptr);
    std::vector<std::string> shown;
    for (const juce::String &name : model->getMenuBarNames())
        shown.push_back(name.toStdString());
    EXPECT_EQ(shown, expected);
    const struct {
        const char *menu, *first, *last;
    } ends[] = {{"filemenu", "New Patcher", "Quit"},
                {"editmenu", "Undo", "Preferences…"},
                {"helpmenu", "Reference", "About Qor"}};
    for (const auto &e : ends) {
        auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(e.menu)));
        ASSERT_NE(menu, nullptr) << e.menu;
        std::vector<std::string> texts = native_texts(menu->m_native);
        // An enumerated submenu holds the end of the Edit menu.
        while (!texts.empty() && texts.back() == "Preference Editors")
            texts.pop_back();
        // Calling front() or back() on an empty vector is undefined, so the test must stop first;
        // the loop above may have removed every entry.
        ASSERT_FALSE(texts.empty()) << e.menu;
        EXPECT_EQ(texts.front(), e.first) << e.menu;
        EXPECT_EQ(texts.back(), e.last) << e.menu;
    }

    // Ctrl is the command key here: "ctrl X" and "X" are one key press, so
    // the control bit is no part of what tells two shortcuts apart.
    std::map<std::pair<int, int>, std::string> keys;
    object *list = nullptr;
    ASSERT_EQ(dictionary_getatomarray(jmenu_interface_getdictionary(), gensym("commands"), &list), 0);
    qlong count = 0;
    atom *entries = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(list), &count, &entries);
    for (qlong i = 0; i < count; ++i) {
        symbol *message = nullptr;
        dictionary_getsym(static_cast<dictionary *>(atom_getobj(entries + i)), gensym("message"),
                          &message);
        auto *c = reinterpret_cast<t_jcommand *>(jcommand_lookup(message));
        ASSERT_NE(c, nullptr) << message->name;
        // A patch's custom bar takes the place of this one, with its own
        // File menu's keys.
        if (!c->c_shortcut.kind || c->c_target == gensym("menubar"))
            continue;
        // Function keys are moved above the character codes: F7 becomes 0x10007 and cannot meet a
        // letter. Letters are folded to lower case, so 'P' and 'p' both count as 112.
        const int key = c->c_shortcut.kind == 2 ? 0x10000 + c->c_shortcut.fkey
                                                : std::tolower(static_cast<int>(c->c_shortcut.key));
        // Bit 4 is the control bit and is masked out. emplace leaves an existing entry alone, so
        // on a clash "at" still points to the earlier command and fresh is false.
        auto [at, fresh] =
            keys.emplace(std::pair{key, int(c->c_shortcut.modifiers & ~4)}, message->name);
        EXPECT_TRUE(fresh) << message->name << " and " << at->second << " share a key press";
    }
    // Guards against a pass in which hardly any command had a shortcut to compare.
    EXPECT_GE(keys.size(), 30u);
    // Every section is there for the windows and menus that read it.
    for (const char *group : {"patchereditor", "standaloneqorwindow", "sidebarqorwindow",
                              "inspectorwindow_standalone inspector", "inspector inspector",
                              "preferenceswindow_group inspector"})
        EXPECT_NE(jtoolbargroup_lookup(gensym(group)), nullptr) << group;
    for (const char *menu : {"tab_actionmenu", "modifymenu", "boxinletmenu", "alignmenu",
                             "distributemenu", "boxmappingcontextmenu", "patchercontextmenu_box",
                             "lockedpatchercontextmenu"})
        EXPECT_NE(jmenu_lookup(gensym(menu)), nullptr) << menu;
    EXPECT_EQ(jcommandgroup_contains(gensym("permanent"), gensym("newpatcher")), 1);
}

// The window itself shows on the message loop of a display harness; here
// the choice is followed to the patcher it made and showed.
TEST(ShippedInterface, FileNewMakesAnUntitledPatcherAndShowsIt) {
    qor::test::boot();
    ASSERT_EQ(qor::test::load_shipped_interface(), 0);
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    auto *command = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym("newpatcher")));
    ASSERT_NE(command, nullptr);
    // Static, because the lambda below captures nothing and could not reach an ordinary local. It
    // is set to null again on the next line, since the initializer runs only once and a repeated
    // test would otherwise begin with the pointer freed last time.
    static object *made = nullptr;
    made = nullptr;
    auto saved = qor::interface_hooks().newpatcher;
    ASSERT_NE(saved, nullptr);
    // Stands in for the installed hook just to keep the patcher that jmenu_newpatcher returns; the
    // choice itself still runs through interface_process.
    qor::interface_hooks().newpatcher = [] { made = jmenu_newpatcher(); };
    // EXPECT, so that a failure goes on to the next line. The hook is shared by the whole process
    // and has to be put back before any assertion can leave the test.
    EXPECT_EQ(interface_process(command->c_id, nullptr), 0);
    qor::interface_hooks().newpatcher = saved;
    ASSERT_NE(made, nullptr);
    symbol *name = object_attr_getsym(made, gensym("name"));
    ASSERT_NE(name, nullptr);
    // rfind with position 0 matches only at the start, so "Untitled 2" would pass and "My
    // Untitled" would not.
    EXPECT_EQ(std::string(name->name).rfind("Untitled", 0), 0u) << name->name;
    object *view = jpatcher_get_firstview(made);
    EXPECT_NE(view, nullptr) << "shown";
    EXPECT_EQ(jpatcher_get_locked(made), 0) << "open for editing";
    // The check for a view does not stop the test, so a null view has to be kept out of the
    // attribute call.
    if (view)
        EXPECT_EQ(object_attr_getchar(view, gensym("locked")), 0) << "its view too";
    // Nothing else in the test lets go of the patcher, so it is freed here, after the last check
    // that uses it or its view.
    object_free(made);
}
