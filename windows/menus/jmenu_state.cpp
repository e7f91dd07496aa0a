/*
** windows/menus/jmenu_state.cpp
** The enable and check state and the texts of commands, carried to every
** item that shows them.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/symbol.h"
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

void enable(t_jcommand *command, qlong enabled) {
    command->c_enabled = enabled != 0;
    each_item(command, [&](t_jmenuitem *item) { item->i_enabled = command->c_enabled; });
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

qlong jmenu_command_enableall_fortarget(symbol *target, qlong enabled) {
    for (auto &[name, command] : qor::menu_tables().commands)
        if (command->c_target == target)
            enable(command, enabled);
    return 0;
}

qlong jmenu_command_setstate(symbol *name, qlong state) {
    t_jcommand *command = command_named(name);
    if (!command || qor::menu_tables().noupdate)
        return -1;
    command->c_state = state;
    each_item(command, [&](t_jmenuitem *item) { item->i_checked = state != 0; });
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
    each_item(command, [&](t_jmenuitem *item) {
        item->i_text = s;
        item->i_textchanged = 1;
    });
    return 0;
}

qlong jmenu_command_invert(symbol *name, qlong inverted) {
    t_jcommand *command = command_named(name);
    if (!command)
        return -1;
    symbol *s = inverted ? command->c_invlabel : command->c_label;
    each_item(command, [&](t_jmenuitem *item) {
        item->i_text = s;
        item->i_textchanged = 1;
    });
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

} // extern "C"
