/*
** windows/menus/jmenu.cpp
** Menus of the command model: making a menu from names, adding command,
** submenu and separator items, appending an item made elsewhere,
** enumerated items with fresh ids, clearing a command's items and listing
** an enumerating command's items again.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <vector>

namespace {

symbol *or_empty(symbol *s) { return s ? s : gensym(""); }

t_jmenuitem *item_new(qlong kind, t_jcommand *command, qlong id, qlong enabled) {
    auto *x = static_cast<t_jmenuitem *>(object_alloc(qor::menu_itemclass()));
    if (!x)
        return nullptr;
    x->i_kind = kind;
    x->i_command = command;
    x->i_id = id;
    x->i_enabled = enabled;
    x->i_text = gensym("");
    return x;
}

void renumber(t_jmenu *menu) {
    const qlong n = linklist_getsize(menu->m_items);
    for (qlong i = 0; i < n; ++i)
        static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i))->i_index =
            static_cast<int16_t>(i + 1);
}

void append(t_jmenu *menu, t_jmenuitem *item, const char *text) {
    item->i_parent = menu;
    item->i_text = gensym(text ? text : "");
    linklist_append(menu->m_items, item);
    item->i_index = static_cast<int16_t>(linklist_getsize(menu->m_items));
    if (item->i_kind != JMENUITEM_COMMAND || !item->i_command)
        return;
    auto &tables = qor::menu_tables();
    tables.id_commands[item->i_id] = item->i_command;
    tables.id_items[item->i_id] = item;
    item->i_command->c_id = item->i_id;
    item->i_checked = item->i_command->c_state != 0;
}

// An item appended elsewhere leaves the menu it was in.
void leave_parent(t_jmenuitem *item) {
    t_jmenu *old = item->i_parent;
    if (!old || !old->m_items)
        return;
    linklist_chuckobject(old->m_items, item);
    item->i_parent = nullptr;
    renumber(old);
}

void enumerate(t_jmenu *menu, t_jcommand *command, object *owner) {
    symbol *target = command->c_enumtarget;
    object *receiver = target == gensym("owner") ? owner : target->thing;
    if (receiver)
        object_method(receiver, command->c_enummsg, menu, command);
}

} // namespace

extern "C" {

object *jmenu_lookup(symbol *name) {
    auto &menus = qor::menu_tables().menus;
    auto found = name ? menus.find(name) : menus.end();
    return found == menus.end() ? nullptr : &found->second->m_ob;
}

t_jmenu *jmenu_new(symbol *name, symbol *label, symbol *enabler, symbol *defaultcommand,
                   qlong flags, qlong count, atom *atoms) {
    jmenu_init();
    auto *x = static_cast<t_jmenu *>(object_alloc(qor::menu_class()));
    if (!x)
        return nullptr;
    x->m_name = or_empty(name);
    x->m_label = or_empty(label);
    x->m_enabler = or_empty(enabler);
    x->m_defaultcommand = or_empty(defaultcommand);
    x->m_flags = flags;
    x->m_items = linklist_new();
    auto &tables = qor::menu_tables();
    if (auto earlier = tables.menus.find(x->m_name); earlier != tables.menus.end())
        tables.replaced.push_back(&earlier->second->m_ob);
    tables.menus[x->m_name] = x;
    for (qlong i = 0; i < count; ++i) {
        if (atom_gettype(&atoms[i]) != ATOM_SYM)
            continue;
        symbol *s = atom_getsym(&atoms[i]);
        if (s == gensym("-"))
            jmenu_addseparator(x);
        else if (object *command = jcommand_lookup(s))
            jmenu_add(x, reinterpret_cast<t_jcommand *>(command));
        else if (object *sub = jmenu_lookup(s); sub && sub != &x->m_ob) {
            auto *submenu = reinterpret_cast<t_jmenu *>(sub);
            jmenu_addsubmenu(x, submenu,
                             reinterpret_cast<t_jcommand *>(jcommand_lookup(submenu->m_enabler)));
        } else
            error("jmenu: %s: reference to undefined command or submenu", s->name);
    }
    return x;
}

t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command) {
    if (!menu || !command)
        return nullptr;
    if (command->c_enummenus) {
        linklist_append_unique(command->c_enummenus, menu);
        enumerate(menu, command, nullptr);
        return nullptr;
    }
    linklist_append_unique(command->c_references, menu);
    t_jmenuitem *item =
        item_new(JMENUITEM_COMMAND, command, qor::menu_newid(command), command->c_enabled);
    if (!item)
        return nullptr;
    if (!menu->m_defaultcommand->name[0])
        menu->m_defaultcommand = command->c_name;
    append(menu, item, command->c_label->name);
    return item;
}

void jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command) {
    if (!menu || !submenu)
        return;
    t_jmenuitem *item = item_new(JMENUITEM_SUBMENU, command, 0, 1);
    if (!item)
        return;
    item->i_submenu = submenu;
    append(menu, item, submenu->m_label->name);
    if (command)
        linklist_append_unique(command->c_references, submenu);
}

void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text) {
    if (!menu || !item || object_classname(&item->i_ob) != gensym("jmenuitem"))
        return;
    leave_parent(item);
    if (item->i_kind == JMENUITEM_SEPARATOR) {
        append(menu, item, "-");
        return;
    }
    // Menu texts are kept to 511 bytes, as the native menus take them.
    char copy[512];
    strncpy_zero(copy, text ? text : "", sizeof copy);
    append(menu, item, copy);
}

void jmenu_addseparator(t_jmenu *menu) {
    if (!menu)
        return;
    if (t_jmenuitem *item = item_new(JMENUITEM_SEPARATOR, nullptr, 0, 0))
        append(menu, item, "-");
}

qlong jmenu_addenum3(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item,
                     qlong enabled) {
    if (item)
        *item = nullptr;
    if (!menu || !command)
        return 0;
    // Ids are never reused, so that a stale id from a menu listed before
    // finds nothing rather than another window or file.
    t_jmenuitem *x = item_new(JMENUITEM_COMMAND, command, ++qor::menu_tables().next_id, enabled);
    if (!x)
        return 0;
    append(menu, x, text);
    if (item)
        *item = x;
    return x->i_id;
}

qlong jmenu_addenum2(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item) {
    return jmenu_addenum3(menu, command, text, item, 1);
}

qlong jmenu_addenum(t_jmenu *menu, t_jcommand *command, const char *text) {
    return jmenu_addenum2(menu, command, text, nullptr);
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
    auto &tables = qor::menu_tables();
    for (t_jmenu *m : menus) {
        for (qlong i = linklist_getsize(m->m_items) - 1; i >= 0; --i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, i));
            if (item->i_kind != JMENUITEM_COMMAND || item->i_command != command)
                continue;
            auto found = tables.id_commands.find(item->i_id);
            if (found != tables.id_commands.end() && found->second == command)
                tables.id_commands.erase(found);
            linklist_deleteindex(m->m_items, i);
        }
        renumber(m);
    }
}

void jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *owner) {
    auto *command = reinterpret_cast<t_jcommand *>(jcommand_lookup(name));
    if (!command || !command->c_enummenus)
        return;
    std::vector<t_jmenu *> menus;
    if (menu)
        menus.push_back(menu);
    else
        for (qlong i = 0, n = linklist_getsize(command->c_enummenus); i < n; ++i)
            menus.push_back(static_cast<t_jmenu *>(linklist_getindex(command->c_enummenus, i)));
    for (t_jmenu *m : menus) {
        jmenu_clearenums(m, command);
        enumerate(m, command, owner);
    }
}

} // extern "C"
