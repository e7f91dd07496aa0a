/*
** windows/menus/jmenu_clear.cpp
** Taking items out of menus: one item for one command, every item of a
** command, every item of a menu, and freeing a menu. Submenu holders of
** commands whose items go into a submenu of their own survive clearing,
** so that the next listing refills the same place.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/sysmenu.h"

#include <vector>

namespace {

// Set while a holder's submenu is cleared, so its holders go with it.
bool s_holders_go = false;

void forget_name(t_jmenu *menu) {
    auto &menus = qor::menu_tables().menus;
    auto found = menus.find(menu->m_name);
    if (found != menus.end() && found->second == menu)
        menus.erase(found);
}

void forget_id(t_jmenuitem *item) {
    auto &tables = qor::menu_tables();
    auto command = tables.id_commands.find(item->i_id);
    if (command != tables.id_commands.end() && command->second == item->i_command)
        tables.id_commands.erase(command);
    auto found = tables.id_items.find(item->i_id);
    if (found != tables.id_items.end() && found->second == item)
        tables.id_items.erase(found);
}

void free_item(t_jmenu *menu, t_jmenuitem *item) {
    qor::jmenu_removeitem(menu, item);
    if (item != qor::menu_separator())
        object_free(&item->i_ob);
}

// A menu made by a listing belongs to the item that opens it: nothing
// else frees it once its name has left the table.
bool made_by_listing(const t_jmenu *menu) {
    return menu->m_flags & (JMENU_ENUMERATED | JMENU_FOLDER);
}

void remove_submenu(t_jmenuitem *item) {
    t_jmenu *submenu = item->i_submenu;
    if (!submenu)
        return;
    const bool holders = s_holders_go;
    s_holders_go = true;
    forget_name(submenu);
    qor::jmenuitem_setsubmenu(item, nullptr);
    jmenu_free(submenu);
    s_holders_go = holders;
}

std::vector<t_jmenuitem *> items_of(t_jmenu *menu) {
    std::vector<t_jmenuitem *> items;
    for (qlong i = 0, n = menu && menu->m_items ? linklist_getsize(menu->m_items) : 0; i < n; ++i)
        items.push_back(static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i)));
    return items;
}

void clear_command(t_jmenu *menu, t_jcommand *command) {
    const std::vector<t_jmenuitem *> items = items_of(menu);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        jmenuitem_clear(*it, command, menu, 0);
    qor::jmenu_renumber(menu);
}

} // namespace

extern "C" {

void jmenuitem_clear(t_jmenuitem *item, t_jcommand *command, t_jmenu *menu, qlong renumber) {
    if (!item || !menu || item->i_command != command || item->i_kind == JMENUITEM_SEPARATOR)
        return;
    if (item->i_kind == JMENUITEM_SUBMENU) {
        t_jmenu *submenu = item->i_submenu;
        qor::jmenu_removeitem(menu, item);
        if (submenu) {
            forget_name(submenu);
            if (command)
                clear_command(submenu, command);
            qor::jmenuitem_setsubmenu(item, nullptr);
            if (made_by_listing(submenu))
                jmenu_free(submenu);
        }
        object_free(&item->i_ob);
    } else if (item->i_submenu) {
        remove_submenu(item);
        return;
    } else if (!s_holders_go && command && (command->c_flags & JCOMMAND_ENUMSUBMENU) &&
               (item->i_flags & JMENUITEM_HOLDER)) {
        return;
    } else {
        forget_id(item);
        free_item(menu, item);
    }
    if (renumber)
        qor::jmenu_renumber(menu);
}

void jmenu_clearcommands(t_jmenu *menu, t_jcommand *command) {
    if (!menu || !command)
        return;
    clear_command(menu, command);
    if (command->c_references)
        linklist_chuckobject(command->c_references, menu);
}

void jmenu_clearitems(t_jmenu *menu) {
    if (!menu || !menu->m_items)
        return;
    const std::vector<t_jmenuitem *> items = items_of(menu);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        jmenuitem_clear(*it, (*it)->i_command, menu, 0);
    // What the rules keep (separators, holders) still goes with the list.
    for (t_jmenuitem *item : items_of(menu)) {
        if (item->i_kind == JMENUITEM_COMMAND)
            forget_id(item);
        free_item(menu, item);
    }
    sysmenu_deleteallitems(menu->m_native);
}

void jmenu_free(t_jmenu *menu) {
    if (menu)
        object_free(&menu->m_ob);
}

void jmenu_clearenums(t_jmenu *menu, t_jcommand *command) {
    if (!command)
        return;
    std::vector<t_jmenu *> menus;
    if (menu) {
        menus.push_back(menu);
    } else {
        for (linklist *list : {command->c_references, command->c_enummenus})
            for (qlong i = 0, n = list ? linklist_getsize(list) : 0; i < n; ++i)
                menus.push_back(static_cast<t_jmenu *>(linklist_getindex(list, i)));
    }
    for (t_jmenu *m : menus)
        clear_command(m, command);
}

qlong jmenu_processitem(t_jmenu *menu, qlong index, object *window) {
    for (t_jmenuitem *item : items_of(menu))
        if (item != qor::menu_separator() && item->i_index == index && item->i_command)
            return jmenu_command_process(item->i_command, item->i_id, window);
    return -1;
}

} // extern "C"

namespace qor {

void jmenu_menufree(t_jmenu *x) {
    jmenubar_forget(x);
    sysmenu_setreference(x->m_native, qor::kMenuReferenceCode, nullptr);
    forget_name(x);
    jmenu_clearitems(x);
    if (x->m_items)
        object_free(x->m_items);
    x->m_items = nullptr;
    sysmenu_dispose(x->m_native);
    x->m_native = nullptr;
}

} // namespace qor
