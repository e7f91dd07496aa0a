/*
** windows/menus/jcommand.cpp
** Commands of the command model: the record and its class, the tables by
** name and id, parsing a shortcut text, fixed ids and the id counter.
*/
#include "windows/menubar/jm.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jcommand_attributes.h"
#include "windows/menus/jmenu_tables.h"
#include "windows/toolbars/jtoolbar.h"
#include "styles/colors/jcolor.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Sets up the classes behind commands, items and menus, and makes, finds and frees commands.
// jmenu_init runs first and fills the class pointers that the other code reads through small
// getters; jcommand_new calls it itself. A new command enters the shared tables under its name,
// and gets ids later, from jmenu_command_setid or when an item showing it is appended to a menu.
// Replaced commands stay alive, since items may still point to them, until jmenu_clear tears the
// whole model down, menus before commands.
qorclass *command_class = nullptr;
qorclass *item_class = nullptr;
qorclass *menu_record_class = nullptr;

symbol *or_empty(symbol *s) { return s ? s : gensym(""); }

// The attribute kinds hold a pointer to the command, so they are dropped before the record goes.
// The menu lists are flagged as references when made, so freeing them leaves the menus themselves
// alive.
void command_free(t_jcommand *x) {
    qor::jcommand_forgetattributes(x);
    if (x->c_references)
        object_free(x->c_references);
    if (x->c_enummenus)
        object_free(x->c_enummenus);
    if (x->c_pathwatchers)
        object_free(x->c_pathwatchers);
}

t_jmenuitem *s_separator = nullptr;

// The item no longer shows in its id's tables once it goes.
void item_free(t_jmenuitem *x) {
    // Undoes the attachment made when the submenu was set. The submenu is not freed with the item.
    if (x->i_submenu)
        object_detach_byptr(x, x->i_submenu);
    x->i_submenu = nullptr;
    auto &tables = qor::menu_tables();
    tables.freed++;
    auto found = tables.id_items.find(x->i_id);
    // Items of a standard command share one id: "copy" shown in two menus has one entry, held by
    // the item appended last. Freeing the earlier item must leave that entry alone, hence the
    // pointer comparison.
    if (found != tables.id_items.end() && found->second == x)
        tables.id_items.erase(found);
}

// A submenu being freed: the item forgets it.
void item_notify(t_jmenuitem *x, symbol *, symbol *msg, void *sender, void *) {
    // Without this the item would keep a dangling pointer, and item_free would later detach from a
    // submenu that is gone. Messages from other senders are ignored.
    if (msg == gensym("free") && sender && sender == x->i_submenu)
        x->i_submenu = nullptr;
}

void menu_free(t_jmenu *x) { qor::jmenu_menufree(x); }

// Asked with (menu, owner) before the menu shows: its items take the
// owner's enabling.
void menu_update(t_jmenu *x, object *, object *owner) { jmenu_update(x, owner); }

qorclass *make_class(const char *name, method mfree, qlong size, method notify = nullptr) {
    qorclass *c = class_new(name, nullptr, mfree, size, nullptr, 0);
    if (c && notify)
        class_addmethod(c, notify, "notify", ATOM_CANT, 0);
    if (c)
        class_register(gensym("nobox"), c);
    return c;
}

} // namespace

namespace qor {

MenuTables &menu_tables() {
    static MenuTables *tables = new MenuTables; // used until exit, never freed
    return *tables;
}

// A command with a standard editing name gets the toolkit's id each time, so its items share it.
// Other commands, and a null one, take the next count: with next_id at 41 the answer is 42.
qlong menu_newid(t_jcommand *command) {
    if (command)
        if (qlong id = jmenu_jucecommandid(command->c_name))
            return id;
    return ++menu_tables().next_id;
}

qorclass *menu_itemclass() { return item_class; }
qorclass *menu_class() { return menu_record_class; }
qorclass *menu_commandclass() { return command_class; }
t_jmenuitem *menu_separator() { return s_separator; }

} // namespace qor

extern "C" {

void jmenu_init() {
    if (command_class)
        return;
    jcolor_initclass(); // the interface file's colours are read with the menus
    command_class = make_class("command", qor::as_method(command_free), sizeof(t_jcommand));
    item_class = make_class("jmenuitem", qor::as_method(item_free), sizeof(t_jmenuitem),
                            qor::as_method(item_notify));
    menu_record_class = make_class("menu", qor::as_method(menu_free), sizeof(t_jmenu));
    if (menu_record_class)
        class_addmethod(menu_record_class, qor::as_method(menu_update), "update", ATOM_CANT, 0);
    jm_initclass();
    qor::jtoolbar_initclasses();
    // One item stands for the separators of all menus. Its i_parent and i_index therefore tell
    // just the last place it was appended, and code that moves or numbers items must compare with
    // menu_separator() first.
    if (item_class && (s_separator = static_cast<t_jmenuitem *>(object_alloc(item_class)))) {
        s_separator->i_kind = JMENUITEM_SEPARATOR;
        s_separator->i_text = gensym("-");
    }
}

// Words are found anywhere in the text and their bits added up: "ctrl-shift-F5" gives modifiers 4
// + 1 = 5 and number 5, so the record is filled with 16, 2, 5, 5, 0 in field order. A null text
// leaves the record zeroed.
void jmenu_parseshortcut(const char *text, t_jshortcut *shortcut) {
    *shortcut = t_jshortcut{};
    if (!text)
        return;
    int16_t modifiers = 0;
    if (std::strstr(text, "shift"))
        modifiers |= 1;
    if (std::strstr(text, "alt") || std::strstr(text, "opt"))
        modifiers |= 2;
    if (std::strstr(text, "ctrl"))
        modifiers |= 4;
    // A capital F counts as a function key when something follows it; as the last character, as in
    // "shift-F", it is a plain key. When no number in range follows, the record stays zeroed, and
    // append takes kind 0 as no shortcut.
    if (const char *f = std::strchr(text, 'F'); f && f[1]) {
        const long number = std::strtol(f + 1, nullptr, 10);
        if (number > 0 && number <= INT16_MAX)
            *shortcut = {16, 2, static_cast<int16_t>(number), modifiers, 0};
        return;
    }
    shortcut->kind = 1;
    shortcut->modifiers = modifiers;
    // Tested before the last character is taken, or "del" would become the key "l".
    if (std::strstr(text, "del")) {
        shortcut->key = 9;
        shortcut->vkey = 23;
    } else if (const size_t n = std::strlen(text)) {
        // "ctrl-s" gives key 115, the code of "s", with modifiers 4. The cast keeps bytes above
        // 127 from turning negative.
        shortcut->key = static_cast<unsigned char>(text[n - 1]);
    }
}

// Changes the command's own copy. Items took theirs when they were added, so they need the new
// value and a call to jmenuitem_setshortcut before a menu shows it.
void jcommand_setshortcut(t_jcommand *command, const char *text) {
    if (!command)
        return;
    command->c_shortcut = t_jshortcut{};
    // An empty text is kept from the parser, which would answer kind 1 with no key instead of a
    // cleared shortcut.
    if (text && text[0])
        jmenu_parseshortcut(text, &command->c_shortcut);
}

// The native item is addressed by i_index, so the menu must have been renumbered after any
// removal.
void jmenuitem_setshortcut(t_jmenuitem *item) {
    if (!item || !item->i_parent)
        return;
    const t_jshortcut &k = item->i_shortcut;
    sysmenu_setshortcut(item->i_parent->m_native, item->i_id, item->i_index, k.kind, k.key,
                        k.modifiers, k.fkey, k.vkey);
}

t_jcommand *jcommand_new(symbol *name, symbol *label, symbol *target, symbol *enumtarget,
                         symbol *enummsg, symbol *invmsg, symbol *invlabel, symbol *shortcut,
                         qlong flags, symbol *navkey, symbol *icon, symbol *downicon,
                         symbol *caption, symbol *downcaption, symbol *cluename, symbol *color) {
    if (!name)
        return nullptr;
    jmenu_init();
    auto *x = static_cast<t_jcommand *>(object_alloc(command_class));
    if (!x)
        return nullptr;
    x->c_name = name;
    // Missing symbols become the empty symbol, so later code can read ->name without testing for
    // null.
    x->c_label = or_empty(label);
    x->c_target = target && target->name[0] ? target : gensym("qor");
    x->c_invmsg = or_empty(invmsg);
    x->c_invlabel = or_empty(invlabel);
    x->c_enummsg = or_empty(enummsg);
    x->c_enumtarget = or_empty(enumtarget);
    x->c_icon = or_empty(icon);
    x->c_downicon = or_empty(downicon);
    x->c_caption = or_empty(caption);
    x->c_downcaption = or_empty(downcaption);
    x->c_cluename = or_empty(cluename);
    x->c_color = or_empty(color);
    x->c_flags = flags;
    if (shortcut && shortcut->name[0])
        jmenu_parseshortcut(shortcut->name, &x->c_shortcut);
    x->c_state = (flags & JCOMMAND_CHECKED) ? 1 : 0;
    x->c_enabled = 1;
    x->c_navkey = navkey ? navkey->name[0] : 0;
    x->c_references = linklist_new();
    if (x->c_references)
        linklist_flags(x->c_references, LINKLIST_REFERENCE);
    // The list exists just for commands that enumerate; jmenu_add takes its presence as the sign
    // to list items instead of adding one.
    if (x->c_enummsg->name[0]) {
        x->c_enummenus = linklist_new();
        if (x->c_enummenus)
            linklist_flags(x->c_enummenus, LINKLIST_REFERENCE);
    }
    auto &tables = qor::menu_tables();
    // The earlier command is kept, not freed, because menu items may still point to it.
    // jmenu_clear frees it.
    if (auto earlier = tables.commands.find(name); earlier != tables.commands.end()) {
        cpost("jcommand_new: duplicate command for %s\n", name->name);
        tables.replaced.push_back(&earlier->second->c_ob);
    }
    tables.commands[name] = x;
    return x;
}

void jmenu_clear() {
    auto &tables = qor::menu_tables();
    // Gathered first: a menu leaves the table as it goes. Its items go with
    // it; commands and items own nothing of each other.
    // Menus go before commands: clearing their items reads the commands.
    // A menu made by a listing goes with the menu that holds it, so the
    // table is asked again after each.
    std::vector<object *> commands;
    // Replaced menus and commands share this list and are told apart by class name: menus go now,
    // commands wait.
    for (object *record : tables.replaced)
        if (object_classname(record) == gensym("command"))
            commands.push_back(record);
        else
            object_free(record);
    while (!tables.menus.empty())
        object_free(&tables.menus.begin()->second->m_ob);
    for (const auto &entry : tables.commands)
        commands.push_back(&entry.second->c_ob);
    for (object *record : commands)
        object_free(record);
    // The id tables may still point to the freed commands, so all tables are replaced before
    // anything looks up an id again.
    tables = qor::MenuTables{};
    // Toolbars outlive the model: their items let go of the records.
    qor::jtoolbar_resolveall();
}

void jcommand_free(t_jcommand *command) {
    if (!command)
        return;
    auto &tables = qor::menu_tables();
    // A replaced command has the same name as its successor, whose entry must stay.
    if (auto found = tables.commands.find(command->c_name);
        found != tables.commands.end() && found->second == command)
        tables.commands.erase(found);
    // One command can have many ids, one for each item it enumerated, so the whole table is
    // walked.
    for (auto i = tables.id_commands.begin(); i != tables.id_commands.end();)
        i = i->second == command ? tables.id_commands.erase(i) : std::next(i);
    object_free(&command->c_ob);
}

// Callers cast the answer back to t_jcommand, so c_ob must stay the record's first member.
object *jcommand_lookup(symbol *name) {
    auto &commands = qor::menu_tables().commands;
    auto found = name ? commands.find(name) : commands.end();
    return found == commands.end() ? nullptr : &found->second->c_ob;
}

t_jcommand *jcommand_fromid(qlong id) {
    auto &ids = qor::menu_tables().id_commands;
    auto found = ids.find(id);
    return found == ids.end() ? nullptr : found->second;
}

t_jmenuitem *jmenuitem_fromid(qlong id) {
    auto &ids = qor::menu_tables().id_items;
    auto found = ids.find(id);
    return found == ids.end() ? nullptr : found->second;
}

qlong jmenu_command_setid(symbol *name, qlong id) {
    auto *x = reinterpret_cast<t_jcommand *>(jcommand_lookup(name));
    auto &ids = qor::menu_tables().id_commands;
    // An id that is taken is refused, even when this same command has it. Once given, it still
    // finds the command after an appended item has changed c_id.
    if (!x || ids.count(id))
        return -1;
    ids[id] = x;
    x->c_id = id;
    return 0;
}

// The toolkit's own ids for the standard editing commands, so that its
// text editors and the menus meet on one id.
qlong jmenu_jucecommandid(symbol *command) {
    using namespace juce::StandardApplicationCommandIDs;
    static const struct {
        const char *name;
        qlong id;
    } standard[] = {{"cut", cut},       {"copy", copy}, {"paste", paste},
                    {"selectall", selectAll}, {"undo", undo}, {"redo", redo}};
    if (!command)
        return 0;
    // The comparison is case-sensitive, and the 0 for other names tells menu_newid to count up a
    // fresh id.
    for (const auto &s : standard)
        if (std::strcmp(command->name, s.name) == 0)
            return s.id;
    return 0;
}

} // extern "C"
