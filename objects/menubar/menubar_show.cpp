/*
** objects/menubar/menubar_show.cpp
** Showing a custom menu bar and restoring the program's own. Showing
** keeps the system bar (the first time), builds a new one from the
** interface file's "menubar" record ("menus_menubar": the custom File and
** Edit menus), adds the object's items and menus, the window menu and
** the custom help menu, installs it and attaches the object to the
** receiver. Only one custom bar shows at a time.
*/
#include "objects/menubar/menubar_record.h"

#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_platform.h"

#include "runtime/application/application_record.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmenu.h"

#include <string>
#include <vector>

namespace qor::menubar {

namespace {

// The system bar from before the first custom bar, while one shows.
void *s_kept = nullptr;


t_jmenu *menu_named(const char *name) { return reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(name))); }

t_jcommand *command_named(const char *name) {
    return reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym(name)));
}

dictionary *interface_record(const char *key) {
    dictionary *interface = jmenu_interface_getdictionary();
    atom a{};
    if (!interface || dictionary_getatom(interface, gensym(key), &a) != QERR_NONE)
        return nullptr;
    return jmenu_dictionary_of(a);
}

// The interface definition's record of a menu, from its list of menus.
dictionary *menu_record(const char *id) {
    dictionary *interface = jmenu_interface_getdictionary();
    atomarray *menus = interface ? jmenu_platform_getatomarray(interface, "menus") : nullptr;
    qlong count = 0;
    atom *entries = nullptr;
    if (menus)
        atomarray_getatoms(menus, &count, &entries);
    for (qlong i = 0; i < count; ++i)
        if (dictionary *d = jmenu_dictionary_of(entries[i]))
            if (jmenu_platform_getsym(d, "id") == gensym(id))
                return d;
    return nullptr;
}

std::vector<atom> atoms_of(const std::vector<symbol *> &names) {
    std::vector<atom> atoms(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        atom_setsym(&atoms[i], names[i]);
    return atoms;
}

std::string shortcut_text(char c) { return c ? std::string(1, c) : std::string(); }

// The command an item shows; made at its first showing.
t_jcommand *command_of(MbItem *item) {
    if (!item->command)
        item->command = jcommand_new(symbol_unique(), item->text, gensym("menubar"), nullptr, nullptr,
                                     nullptr, nullptr, gensym(shortcut_text(item->shortcut).c_str()),
                                     0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
    return item->command;
}

void add_item(MenuBar *x, t_jmenu *menu, MbItem *item) {
    t_jcommand *command = command_of(item);
    if (!menu || !command)
        return;
    if (t_jmenuitem *shown = jmenu_add(menu, command)) {
        jmenuitem_enable(shown, item->enabled);
        (*x->table)[shown->i_id] = item;
    }
}

void fill(MenuBar *x, t_jmenu *menu, qlong number) {
    std::vector<MbItem *> &items = *x->menus[number - 1].items;
    // Temporary items show in one build only.
    for (auto it = items.begin(); it != items.end();) {
        if ((*it)->temporary && !(*it)->pending) {
            item_free(*it);
            it = items.erase(it);
        } else {
            (*it)->pending = 0;
            ++it;
        }
    }
    for (MbItem *item : items)
        add_item(x, menu, item);
}

void unfill(MenuBar *x, t_jmenu *menu, qlong number) {
    if (!menu)
        return;
    for (MbItem *item : *x->menus[number - 1].items)
        if (item->command)
            jmenu_clearcommands(menu, item->command);
}

// Overdrive and Resume close the Edit menu; those the options hide leave
// it while the bar shows.
void edit_tail(t_jmenu *edit, bool overdrive, bool resume) {
    t_jcommand *o = command_named("overdrive"), *r = command_named("resume");
    if (!edit)
        return;
    jmenu_clearcommands(edit, o);
    jmenu_clearcommands(edit, r);
    if (overdrive)
        jmenu_add(edit, o);
    if (resume)
        jmenu_add(edit, r);
}

void enable_close(t_jmenu *file, qlong enabled) {
    if (!file || !file->m_items)
        return;
    for (qlong i = 0, n = linklist_getsize(file->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(file->m_items, i));
        if (item->i_command && item->i_command->c_name == gensym("close"))
            jmenuitem_enable(item, enabled);
    }
}

// The window menu without the console's command, for a program that
// hides its status item: a menu of its own, made from the same record.
t_jmenu *window_copy() {
    dictionary *d = menu_record("windowmenu");
    if (!d)
        return nullptr;
    std::vector<symbol *> names;
    for (symbol *s : jmenu_platform_getnames(d, "commands"))
        if (s != gensym("qorwindow"))
            names.push_back(s);
    std::vector<atom> atoms = atoms_of(names);
    return jmenu_new(symbol_unique(), jmenu_platform_getsym(d, "label"), nullptr, nullptr, 0,
                     static_cast<qlong>(atoms.size()), atoms.data());
}

// The copy shares the window menu's commands: they let go of it first.
void free_window_copy(t_jmenu *copy) {
    std::vector<t_jcommand *> commands;
    for (qlong i = 0, n = copy->m_items ? linklist_getsize(copy->m_items) : 0; i < n; ++i)
        if (auto *item = static_cast<t_jmenuitem *>(linklist_getindex(copy->m_items, i));
            item->i_command)
            commands.push_back(item->i_command);
    for (t_jcommand *command : commands) {
        jmenu_clearcommands(copy, command);
        if (command->c_enummenus)
            linklist_chuckobject(command->c_enummenus, copy);
    }
    jmenu_clearitems(copy);
    object_free(&copy->m_ob);
}

// Keys are defined in the bar that is current when an item is made: the
// items made before this bar, the interface file's among them, give it
// theirs again.
void define_keys(t_jmenubar *bar) {
    for (qlong m = 0, n = bar && bar->b_menus ? linklist_getsize(bar->b_menus) : 0; m < n; ++m) {
        auto *menu = static_cast<t_jmenu *>(linklist_getindex(bar->b_menus, m));
        for (qlong i = 0, count = menu->m_items ? linklist_getsize(menu->m_items) : 0; i < count; ++i)
            if (auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
                item->i_kind == JMENUITEM_COMMAND && item->i_shortcut.kind)
                jmenuitem_setshortcut(item);
    }
}

void about_label(MenuBar *x) {
    t_jcommand *about = command_named("customabout");
    if (!about)
        return;
    if (x->about && x->about->name[0])
        about->c_label = x->about;
    else if (t_jcommand *standard = command_named("about"))
        about->c_label = standard->c_label;
    // Items made from the interface file show the label they were made with.
    t_jmenu *help = menu_named("customhelpmenu");
    for (qlong i = 0, n = help && help->m_items ? linklist_getsize(help->m_items) : 0; i < n; ++i)
        if (auto *item = static_cast<t_jmenuitem *>(linklist_getindex(help->m_items, i));
            item->i_command == about)
            jmenuitem_settext(item, about->c_label, false);
}

} // namespace

t_jmenu *model_menu(MenuBar *x, qlong number) {
    // The bar's own File and Edit menus: no menus "customfile" and
    // "customedit" exist to be reached by the older names.
    if (number == 1)
        return menu_named("customfilemenu");
    if (number == 2)
        return menu_named("customeditmenu");
    if (number >= kFirstOwnMenu && number <= x->count)
        return x->menus[number - 1].menu;
    return nullptr;
}

void show(MenuBar *x) {
    if (x->active)
        return;
    // A second bar shown over the first would leave both attached.
    if (MenuBar *other = receiver_client(); other && other != x)
        restore(other);
    if (!s_kept)
        s_kept = sysmenu_getbar();
    sysmenu_clearbar();
    about_label(x);
    std::vector<symbol *> names;
    if (dictionary *bar = interface_record("menubar"))
        names = jmenu_platform_getnames(bar, "menus_menubar");
    std::vector<atom> atoms = atoms_of(names);
    x->bar = jmenubar_new(gensym("custommenubar"), 0, static_cast<qlong>(atoms.size()), atoms.data());
    x->table = new std::unordered_map<qlong, MbItem *>;

    t_jmenu *file = menu_named("customfilemenu"), *edit = menu_named("customeditmenu");
    enable_close(file, x->close);
    fill(x, file, kFileMenu);
    edit_tail(edit, !(x->options & kHideOverdrive), !(x->options & kHideResume));
    fill(x, edit, kEditMenu);
    for (qlong m = kFirstOwnMenu; m <= x->count; ++m)
        if (MenuRecord &record = x->menus[m - 1]; record.inuse && record.menu) {
            fill(x, record.menu, m);
            jmenubar_addmenu(x->bar, record.menu, 0);
        }
    t_jmenu *window = menu_named("windowmenu");
    if (g_qor_nostatusitem && (x->windowmenu = window_copy()))
        window = x->windowmenu;
    jmenubar_addmenu(x->bar, window, 0);
    jmenubar_addmenu(x->bar, menu_named("customhelpmenu"), 0);

    define_keys(x->bar);
    x->model = sysmenu_getbar();
    sysmenu_setbar(x->model);
    x->active = 1;
    receiver_attach(x);
}

void restore(MenuBar *x) {
    if (!x->active)
        return;
    receiver_detach(x);
    x->active = 0;
    jmenu_command_enable(gensym("overdrive"), 1);
    jmenu_command_enable(gensym("resume"), 1);
    t_jmenu *file = menu_named("customfilemenu"), *edit = menu_named("customeditmenu");
    unfill(x, file, kFileMenu);
    unfill(x, edit, kEditMenu);
    enable_close(file, 1);
    edit_tail(edit, true, true);
    for (qlong m = kFirstOwnMenu; m <= x->count; ++m)
        if (x->menus[m - 1].menu)
            jmenu_clearitems(x->menus[m - 1].menu);
    if (x->windowmenu)
        free_window_copy(x->windowmenu);
    x->windowmenu = nullptr;
    delete x->table;
    x->table = nullptr;
    if (x->bar)
        object_free(&x->bar->b_ob);
    x->bar = nullptr;
    // The kept bar is current again before the custom one goes.
    void *custom = x->model;
    x->model = nullptr;
    sysmenu_setbar(s_kept);
    if (custom && custom != s_kept)
        sysmenu_destroybar(custom);
    s_kept = nullptr;
}

void show_appended(MenuBar *x, MbItem *item) {
    if (!x->active)
        return;
    item->pending = 0;
    add_item(x, x->menus[item->menu].menu, item);
    jm_update();
}

void refresh(MenuBar *x) {
    if (x->active)
        jm_update();
}

} // namespace qor::menubar
