/*
** windows/menus/jmenu_state.cpp
** The enable and check state and the texts of commands, carried to every
** item that shows them, and the clue a highlighted command shows.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "windows/menubar/jm.h"
#include "windows/clue/clue_window.h"

#include "qor/linklist.h"
#include "qor/symbol.h"
#include "qor/sysmenu.h"
#include "qor/utils.h"

namespace {

t_jcommand *command_named(symbol *name) {
    return reinterpret_cast<t_jcommand *>(jcommand_lookup(name));
}

template <typename Fn> void each_item(t_jcommand *command, Fn fn) {
    for (auto &[id, item] : qor::menu_tables().id_items)
        if (item->i_command == command)
            fn(item);
}

// Every item of the command in the menus that show it.
void enable(t_jcommand *command, qlong enabled) {
    command->c_enabled = enabled != 0;
    for (qlong m = 0, n = linklist_getsize(command->c_references); m < n; ++m) {
        auto *menu = static_cast<t_jmenu *>(linklist_getindex(command->c_references, m));
        for (qlong i = 0, count = linklist_getsize(menu->m_items); i < count; ++i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            if (item->i_command == command && item->i_kind == JMENUITEM_COMMAND)
                qor::jmenuitem_setenabled(item, enabled);
        }
    }
}

bool shown_in_a_menu(t_jcommand *command) {
    return command->c_references && linklist_getsize(command->c_references) > 0;
}

t_jmenuitem *item_at(t_jmenu *menu, qlong index) {
    for (qlong i = 0, n = menu && menu->m_items ? linklist_getsize(menu->m_items) : 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item != qor::menu_separator() && item->i_index == index)
            return item;
    }
    return nullptr;
}

} // namespace

extern "C" {

qlong jmenu_command_enable(symbol *name, qlong enabled) {
    t_jcommand *command = command_named(name);
    if (!command)
        return -1;
    enable(command, enabled);
    return 0;
}

qlong jcommand_enable(t_jcommand *command, qlong enabled) {
    if (!command)
        return -1;
    enable(command, enabled);
    return 0;
}

// The commands keep the state for items made later; the id table also
// reaches their enumerated items.
qlong jmenu_command_enableall_fortarget(symbol *target, qlong enabled) {
    for (auto &[name, command] : qor::menu_tables().commands)
        if (command->c_target == target)
            command->c_enabled = enabled != 0;
    for (auto &[id, item] : qor::menu_tables().id_items)
        if (item->i_command && item->i_command->c_target == target)
            qor::jmenuitem_setenabled(item, enabled);
    return 0;
}

void jmenuitem_enable(t_jmenuitem *item, qlong enabled) {
    if (item)
        qor::jmenuitem_setenabled(item, enabled);
}

void jmenuitem_getcheck(t_jmenuitem *item, qlong *checked) {
    if (!item || !checked)
        return;
    *checked = item->i_parent ? sysmenu_getcheck(item->i_parent->m_native, item->i_index, nullptr)
                              : item->i_checked;
}

void jmenu_checkitem(t_jmenu *menu, qlong index, qlong checked) {
    if (t_jmenuitem *item = item_at(menu, index))
        qor::jmenuitem_setchecked(item, checked);
}

void jmenu_enableitem(t_jmenu *menu, qlong index, qlong enabled) {
    if (t_jmenuitem *item = item_at(menu, index))
        qor::jmenuitem_setenabled(item, enabled);
}

// Updates are suspended while a chosen bar item is carried out, and a
// toggle chosen there sets its own state then: the state and the check
// marks follow at once, and only the bar's refresh waits for the end of
// the command, which refreshes it anyway.
qlong jmenu_command_setstate(symbol *name, qlong state) {
    t_jcommand *command = command_named(name);
    if (!command)
        return -1;
    if (command->c_state != state) {
        command->c_state = state;
        if (shown_in_a_menu(command) && !qor::menu_tables().noupdate)
            jm_update();
    }
    each_item(command, [&](t_jmenuitem *item) { qor::jmenuitem_setchecked(item, state); });
    return 0;
}

// The item keeps the new text until the next update pass gives it back
// its command's label.
qlong jmenu_command_settext(symbol *name, const char *text) {
    t_jcommand *command = command_named(name);
    if (!command)
        return -1;
    char copy[512];
    strncpy_zero(copy, text ? text : "", sizeof copy);
    symbol *s = gensym(copy);
    each_item(command, [&](t_jmenuitem *item) { qor::jmenuitem_settext(item, s, true); });
    return 0;
}

qlong jmenu_command_invert(symbol *name, qlong inverted) {
    t_jcommand *command = command_named(name);
    if (!command)
        return -1;
    symbol *s = inverted ? command->c_invlabel : command->c_label;
    each_item(command, [&](t_jmenuitem *item) { qor::jmenuitem_settext(item, s, true); });
    return 0;
}

void jmenu_inhibitupdates(qlong suspended) { qor::menu_tables().noupdate = suspended != 0; }

qlong jmenu_command_getstate(symbol *name, qlong *state) {
    t_jcommand *command = command_named(name);
    if (!command || !state)
        return -1;
    *state = command->c_state;
    return 0;
}

void jcommand_showclue(t_jcommand *command, const char *fallback) {
    const char *text = nullptr, *headline = nullptr;
    if (command) {
        symbol *clue = command->c_cluename && command->c_cluename->name[0] ? command->c_cluename
                                                                           : command->c_name;
        jclue_getmessage("commands", clue->name, &headline, &text);
    }
    if (!headline) {
        jclue_clear();
        return;
    }
    if (!text || !*text)
        text = fallback && *fallback ? fallback : command->c_label ? command->c_label->name : "";
    jclue_writetext(0, headline, text);
}

// An enumerated item has no id of its own in the command table.
void jmenu_showcmdclue(qlong id) {
    t_jcommand *command = jcommand_fromid(id);
    if (!command)
        if (t_jmenuitem *item = jmenuitem_fromid(id))
            command = item->i_command;
    jcommand_showclue(command, nullptr);
}

} // extern "C"
