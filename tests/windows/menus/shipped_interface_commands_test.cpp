// The shipped interface file against the objects that answer it: every
// command reaches a receiver that understands it (the application
// object, a document window, or the front window's owner: a patcher
// view, the console, an inspector), so that no menu item or toolbar
// button is dead; every toolbar names its window's owner among those that
// answer; every toolbar command has an icon in the program's style; every
// shortcut is read as a key.
#include "support/boot.h"
#include "support/shipped_interface.h"
#include "objects/objects_entries.h"
#include "projects/projects_entries.h"
#include "support/test_paths.h"

#include "core/classes/class_record.h"
#include "docs/editor/vov.h"
#include "browser/windows/browser_builder.h"
#include "docs/lessons/lesson_browser.h"
#include "docs/lessons/lesson_window.h"
#include "docs/reference/refbarwindow.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/snapshots/snapshot_window.h"
#include "parameters/banks/param_banks_window.h"
#include "projects/conflicts/conflicts_window.h"
#include "parameters/windows/param_hub_window.h"
#include "dataview/console/qorwindowcontroller.h"
#include "dataview/inspector/jinspector.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/startup/startup_internal.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

std::string interfaces_dir() { return std::string(QOR_RESOURCES_DIR) + "/interfaces"; }

std::vector<dictionary *> entries(const char *section) {
    std::vector<dictionary *> out;
    object *list = nullptr;
    if (dictionary_getatomarray(jmenu_interface_getdictionary(), sym(section), &list) != QERR_NONE)
        return out;
    qlong count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(list), &count, &atoms);
    for (qlong i = 0; i < count; ++i)
        out.push_back(static_cast<dictionary *>(atom_getobj(atoms + i)));
    return out;
}

std::string text(dictionary *d, const char *key, const char *otherwise = "") {
    symbol *s = nullptr;
    return dictionary_getsym(d, sym(key), &s) == QERR_NONE && s ? s->name : otherwise;
}

std::vector<std::string> names(dictionary *d, const char *key) {
    std::vector<std::string> out;
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, sym(key), &count, &atoms) != QERR_NONE)
        return out;
    for (qlong i = 0; i < count; ++i)
        out.push_back(atom_getsym(atoms + i)->name);
    return out;
}

// A class answers a menu command when the command is in its command
// table with an enabler: the command runs and the menu asks whether it
// may.
bool answers_command(qorclass *c, symbol *name) {
    auto *commands = static_cast<hashtab *>(class_extra_lookup(c, sym("commandtab")));
    auto *enablers = static_cast<hashtab *>(class_extra_lookup(c, sym("enablertab")));
    void *a = nullptr, *b = nullptr;
    return commands && enablers && hashtab_lookup(commands, name, &a) == QERR_NONE &&
           hashtab_lookup(enablers, name, &b) == QERR_NONE;
}

// A menu sends its command with atoms: the class's method must take them.
bool answers_typed(qorclass *c, symbol *name) {
    method_object *m = class_getmethod_object(c, name);
    if (!m)
        return false;
    return m->mo_entry.m_type[0] != ATOM_CANT || class_typedwrapper_get(c, name);
}

class ShippedInterfaceCommands : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        app = qor::application_object_init();
        ASSERT_NE(app, nullptr);
        patcherview_initclass();
        jwind_initclass();
        qorwindowcontroller_initclass();
        jinspector_initclass();
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        ASSERT_NE(jmenu_interface_getdictionary(), nullptr);
        vov_initclass();
        snapshotwindow_initclass();
        menubar_initclass();
        parameter_map_init();
        param_hub_window_initclass();
        param_banks_init();
        resolveconflicts_show(nullptr); // the conflict window's classes, made on first use
        project_init();
        lessonwindow_initclass();
        lessonbrowser_initclass();
        browserbuilder_initclass(); // the file browser's category commands on the view
        for (const char *name : {"patcherview", "qorwindowcontroller", "inspectorcontroller",
                                 "singleinspector", "jwind", "vov", "snapshotwindow",
                                 "parameter_map_window", "param_hub_window",
                                 "param_banks_window", "resolveconflicts", "project", "lessonwindow",
                                 "lessonbrowser"}) {
            owners[name] = class_findbyname(sym("nobox"), sym(name));
            ASSERT_NE(owners[name], nullptr) << name;
        }
        // The reference window's commands on a class of their own: the drawer's
        // tests in this program stand in for "refbarwindow" under its name.
        static qorclass *refbar = [] {
            qorclass *k = class_new("refbarwindow_commands", nullptr, nullptr, sizeof(object), nullptr, 0);
            qor::refbarwindow_commands_initclass(k);
            class_register(sym("nobox"), k);
            return k;
        }();
        owners["refbarwindow"] = refbar;
    }
    // The owner kinds that answer the command.
    std::set<std::string> answered_by(symbol *name) {
        std::set<std::string> kinds;
        for (const char *kind : {"patcherview", "qorwindowcontroller", "inspectorcontroller",
                                 "singleinspector", "vov", "snapshotwindow",
                                 "refbarwindow", "parameter_map_window", "param_hub_window",
                                 "param_banks_window", "resolveconflicts", "project", "lessonwindow",
                                 "lessonbrowser"})
            if (answers_command(owners[kind], name))
                kinds.insert(kind);
        return kinds;
    }
    object *app = nullptr;
    std::map<std::string, qorclass *> owners;
};

// The box-making commands reach the view through the key-command layer's
// insertion; the lock switch is the key-command layer's own command.
const std::set<std::string> kAnsweredByKeyCommands = {"newobject", "newmessage", "newcomment",
                                                      "newinlet",  "newoutlet",  "edit"};

TEST_F(ShippedInterfaceCommands, EveryCommandReachesAReceiverThatAnswersIt) {
    const std::vector<dictionary *> commands = entries("commands");
    ASSERT_GT(commands.size(), 100u);
    std::set<std::string> seen;
    for (dictionary *entry : commands) {
        const std::string message = text(entry, "message");
        ASSERT_FALSE(message.empty());
        EXPECT_TRUE(seen.insert(message).second) << message << " is defined twice";
        symbol *name = sym(message.c_str());
        const std::string target = text(entry, "target", "qor");
        const std::string enummsg = text(entry, "enummsg");
        SCOPED_TRACE(message + " for " + target);
        if (!enummsg.empty() && text(entry, "enumtarget") == "owner") {
            // The window's owner lists the items while its menu pops up.
            EXPECT_NE(class_method(owners["patcherview"], sym(enummsg.c_str())), nullptr);
        } else if (!enummsg.empty()) {
            // The listing fills the menu; its items go to the target.
            object *lister = sym(text(entry, "enumtarget").c_str())->thing;
            ASSERT_NE(lister, nullptr);
            EXPECT_NE(object_getmethod(lister, sym(enummsg.c_str())),
                      reinterpret_cast<method>(method_false));
        }
        if (target == "qor") {
            EXPECT_NE(object_getmethod(app, name), reinterpret_cast<method>(method_false));
        } else if (target == "window") {
            EXPECT_TRUE(answers_typed(owners["jwind"], name));
        } else if (target == "menubar") {
            // A custom menu bar's commands reach the receiver bound to it.
            object *receiver = sym("menubar")->thing;
            ASSERT_NE(receiver, nullptr);
            EXPECT_TRUE(answers_typed(object_class(receiver), name));
        } else {
            ASSERT_EQ(target, "owner");
            if (kAnsweredByKeyCommands.count(message))
                continue;
            EXPECT_FALSE(answered_by(name).empty()) << "no window's owner answers it";
        }
    }
}

// What each window shows in its toolbars, its owner answers.
TEST_F(ShippedInterfaceCommands, EveryToolbarCommandIsAnsweredInTheWindowThatShowsIt) {
    // The toolbar group and the owner of the windows that show it.
    const std::map<std::string, std::string> shown_by = {
        {"patchereditor", "patcherview"},
        {"standaloneqorwindow", "qorwindowcontroller"},
        {"sidebarqorwindow", "qorwindowcontroller"},
        {"inspectorwindow_standalone inspector", "inspectorcontroller"},
        {"inspector inspector", "inspectorcontroller"},
        {"preferenceswindow_group inspector", "singleinspector"},
        {"refbar", "refbarwindow"},
        {"snapshots", "snapshotwindow"},
        {"mappings", "parameter_map_window"},
        {"mappings_notitle", "parameter_map_window"},
        {"parameterwindow", "param_hub_window"},
        {"parameterbankswindow", "param_banks_window"},
        {"resolveconflictswindow", "resolveconflicts"},
        {"projectwindow", "project"},
        {"lessonwindow", "lessonwindow"},
        {"lessonbrowser", "lessonbrowser"},
    };
    std::map<std::string, std::vector<std::string>> toolbars;
    for (dictionary *t : entries("toolbars"))
        toolbars[text(t, "id")] = names(t, "commands");
    ASSERT_EQ(entries("toolbargroups").size(), shown_by.size());
    for (dictionary *group : entries("toolbargroups")) {
        const std::string id = text(group, "id");
        ASSERT_TRUE(shown_by.count(id)) << id;
        const std::string owner = shown_by.at(id);
        for (const char *side : {"toolbar", "toptoolbar", "lefttoolbar", "righttoolbar"}) {
            const std::string bar = text(group, side);
            if (bar.empty())
                continue;
            ASSERT_TRUE(toolbars.count(bar)) << id << " names " << bar;
            for (const std::string &item : toolbars[bar]) {
                if (item == "-" || item == " " || item == "--" || item == ":")
                    continue;
                SCOPED_TRACE(bar + ": " + item);
                t_jtoolbaritem *resolved = jtoolbaritem_new(sym(item.c_str()));
                ASSERT_NE(resolved, nullptr);
                const bool control = resolved->ti_control != nullptr;
                t_jcommand *command = resolved->ti_command;
                object_free(resolved);
                if (control)
                    continue;
                ASSERT_NE(command, nullptr) << "neither command, menu nor control";
                const std::string name = command->c_name->name;
                if (command->c_target == sym("owner") && !kAnsweredByKeyCommands.count(name))
                    EXPECT_TRUE(answers_command(owners[owner], command->c_name))
                        << owner << " does not answer " << name;
            }
        }
    }
}

// The house style: a 16-unit square of filled paths, black for what the
// toolbar draws in the item's state colour and white for its background,
// the only two colours the toolbar maps.
TEST_F(ShippedInterfaceCommands, EveryToolbarCommandHasAnIconInTheHouseStyle) {
    std::set<std::string> items;
    for (dictionary *t : entries("toolbars"))
        for (const std::string &item : names(t, "commands"))
            items.insert(item);
    std::set<std::string> icons;
    for (const std::string &item : items) {
        if (item == "-" || item == " " || item == "--" || item == ":" ||
            jcontrol_lookup(sym(item.c_str())))
            continue;
        SCOPED_TRACE(item);
        std::string icon, down;
        if (auto *c = reinterpret_cast<t_jcommand *>(jcommand_lookup(sym(item.c_str())))) {
            icon = c->c_icon->name;
            down = c->c_downicon->name;
        } else if (auto *m = reinterpret_cast<t_jmenu *>(jmenu_lookup(sym(item.c_str())))) {
            icon = m->m_icon->name;
            down = m->m_downicon->name;
        } else {
            ADD_FAILURE() << "names nothing";
            continue;
        }
        EXPECT_FALSE(icon.empty()) << "has no icon";
        for (const std::string &file : {icon, down})
            if (!file.empty())
                icons.insert(file);
    }
    EXPECT_GE(icons.size(), 30u);
    for (const std::string &file : icons) {
        SCOPED_TRACE(file);
        const juce::File svg(interfaces_dir() + "/icons/" + file);
        ASSERT_TRUE(svg.existsAsFile());
        std::unique_ptr<juce::XmlElement> xml = juce::parseXML(svg);
        ASSERT_NE(xml, nullptr);
        EXPECT_TRUE(xml->hasTagName("svg"));
        EXPECT_EQ(xml->getStringAttribute("viewBox"), "0 0 16 16");
        EXPECT_EQ(xml->getStringAttribute("width"), "16");
        EXPECT_EQ(xml->getStringAttribute("height"), "16");
        int paths = 0;
        for (juce::XmlElement *e : xml->getChildIterator()) {
            EXPECT_TRUE(e->hasTagName("path")) << e->getTagName();
            const juce::String fill = e->getStringAttribute("fill");
            EXPECT_TRUE(fill == "#000000" || fill == "#ffffff") << fill;
            EXPECT_FALSE(e->hasAttribute("stroke"));
            paths++;
        }
        EXPECT_GT(paths, 0);
        std::unique_ptr<juce::Drawable> drawn = juce::Drawable::createFromSVG(*xml);
        ASSERT_NE(drawn, nullptr);
        const juce::Rectangle<float> bounds = drawn->getDrawableBounds();
        EXPECT_FALSE(bounds.isEmpty());
        EXPECT_TRUE(juce::Rectangle<float>(0, 0, 16, 16).contains(bounds)) << bounds.toString();
    }
}

// Every shortcut the file gives is read as a key: a key of its own, or
// the Delete key for "del".
TEST_F(ShippedInterfaceCommands, EveryShortcutIsReadAsAKey) {
    int shortcuts = 0;
    for (dictionary *entry : entries("commands")) {
        const std::string shortcut = text(entry, "shortcut");
        if (shortcut.empty())
            continue;
        shortcuts++;
        const std::string message = text(entry, "message");
        auto *c = reinterpret_cast<t_jcommand *>(jcommand_lookup(sym(message.c_str())));
        ASSERT_NE(c, nullptr) << message;
        SCOPED_TRACE(message + " \"" + shortcut + "\"");
        ASSERT_EQ(c->c_shortcut.kind, 1) << "a command key, no function key";
        if (shortcut.find("del") != std::string::npos)
            EXPECT_EQ(c->c_shortcut.key, 9);
        else
            EXPECT_EQ(c->c_shortcut.key, shortcut.back());
        const qlong modifiers = (shortcut.find("shift") != std::string::npos ? 1 : 0) |
                                (shortcut.find("alt") != std::string::npos ? 2 : 0) |
                                (shortcut.find("ctrl") != std::string::npos ? 4 : 0);
        EXPECT_EQ(c->c_shortcut.modifiers, modifiers);
    }
    EXPECT_GE(shortcuts, 30);
}

} // namespace
