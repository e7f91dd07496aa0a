/*
** windows/menus/jmenu_invalidate.cpp
** Enumerating commands filling menus through their targets, into a
** submenu of their own when the command asks for one, and listing them
** again when their source changed, with the object a window belongs to
** standing for the target "owner" meanwhile.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Walks the items in menu order and stops at the first that carries the command. Separators are
// passed over even when they carry it, because own_submenu hangs a submenu on the item found here.
// Null means the command has no usable item in this menu yet.
t_jmenuitem *first_item_of(t_jmenu *menu, t_jcommand *command) {
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item->i_command == command && item->i_kind != JMENUITEM_SEPARATOR)
            return item;
    }
    return nullptr;
}

// The submenu the command's items go into, made afresh at each listing;
// the item that opened the last one opens the new one.
t_jmenu *own_submenu(t_jmenu *menu, t_jcommand *command) {
    char name[256];
    // The name is built from both parts, so one command can have a submenu in several menus: menu
    // "file" and command "recent" give "file_recent_submenu".
    std::snprintf(name, sizeof name, "%s_%s_submenu", menu->m_name->name, command->c_name->name);
    t_jmenuitem *found = first_item_of(menu, command);
    if (object *earlier = jmenu_lookup(gensym(name))) {
        auto *old = reinterpret_cast<t_jmenu *>(earlier);
        // The item may open a different menu from the one registered under the name; in that case
        // both are freed.
        if (found && found->i_submenu != old && found->i_submenu)
            jmenu_free(found->i_submenu);
        // The item lets go of the old submenu before that menu is freed, so it isn't left pointing
        // at it.
        if (found)
            qor::jmenuitem_setsubmenu(found, nullptr);
        jmenu_free(old);
    }
    // JMENU_ENUMERATED makes jmenu_enumerate return at once if it is ever handed this submenu as
    // the menu to fill.
    t_jmenu *submenu =
        jmenu_new(gensym(name), command->c_label, gensym(""), nullptr, JMENU_ENUMERATED, 0, nullptr);
    if (!submenu)
        return nullptr;
    submenu->m_navkey = command->c_navkey;
    // Reusing the item keeps its position in the parent menu; a new holder is appended at the end.
    if (found) {
        qor::jmenuitem_setsubmenu(found, submenu);
        return submenu;
    }
    t_jmenuitem *holder = qor::jmenuitem_newsubmenu(submenu, command);
    if (!holder)
        return submenu;
    jmenu_appenditem(menu, holder, command->c_label->name);
    holder->i_kind = JMENUITEM_COMMAND;
    holder->i_flags |= JMENUITEM_HOLDER;
    return submenu;
}

} // namespace

extern "C" {

void jmenu_enumerate(t_jmenu *menu, t_jcommand *command) {
    if (!menu || !command || (menu->m_flags & JMENU_ENUMERATED) || !command->c_enummsg->name[0])
        return;
    object *target = command->c_enumtarget->thing;
    if (command->c_flags & JCOMMAND_ENUMSUBMENU) {
        menu = own_submenu(menu, command);
        if (!menu)
            return;
    }
    // The target's owner is asked first. If it has a method for the listing message, it fills the
    // menu and the target itself is not called.
    if (target && object_attr_get(target, gensym("owner"))) {
        auto *owner = static_cast<object *>(object_attr_getobj(target, gensym("owner")));
        if (method direct = owner ? zgetfn(owner, command->c_enummsg) : nullptr) {
            direct(owner, menu, command);
            return;
        }
    }
    if (target) {
        object_method(target, command->c_enummsg, menu, command);
        return;
    }
    t_jmenuitem *standin = nullptr;
    jmenu_addenum2(menu, command, "standin", &standin);
    if (standin)
        standin->i_flags |= JMENUITEM_HOLDER;
}

void jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *owner) {
    auto *command = reinterpret_cast<t_jcommand *>(jcommand_lookup(name));
    if (qor::menu_tables().noupdate || !command || !command->c_enummenus)
        return;
    // The menus are copied out first, so that clearing and listing below don't work on the list
    // being walked.
    std::vector<t_jmenu *> menus;
    if (menu)
        menus.push_back(menu);
    else
        for (qlong i = 0, n = linklist_getsize(command->c_enummenus); i < n; ++i)
            menus.push_back(static_cast<t_jmenu *>(linklist_getindex(command->c_enummenus, i)));
    // The owner answers for "owner" only while this listing runs.
    symbol *bound = gensym("owner");
    object *previous = bound->thing;
    // Only a command whose target is the symbol "owner" is redirected. If "owner" stood for A and
    // B is passed in, B answers during the loop and A is put back afterwards, even when A is null.
    const bool bind = owner && command->c_enumtarget == bound;
    if (bind)
        bound->thing = owner;
    for (t_jmenu *m : menus) {
        jmenu_clearenums(m, command);
        jmenu_enumerate(m, command);
    }
    if (bind)
        bound->thing = previous;
}

void jmenu_invalidate(t_jmenu *menu, object *owner) {
    if (!menu || !menu->m_items || qor::menu_tables().noupdate)
        return;
    // Names are gathered before anything is listed again, since that removes and adds items in the
    // very list walked here. A command with ten listed items is gathered once and so listed again
    // once.
    std::vector<symbol *> names;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        t_jcommand *command = item->i_command;
        if (command && command->c_enummsg->name[0] &&
            std::find(names.begin(), names.end(), command->c_name) == names.end())
            names.push_back(command->c_name);
    }
    for (symbol *name : names)
        jmenu_command_invalidate(name, menu, owner);
}

} // extern "C"
