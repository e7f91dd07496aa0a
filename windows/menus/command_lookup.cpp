/*
** windows/menus/command_lookup.cpp
** The label of a command and the title of a menu by name, as the editing
** controller names interface commands and menus in its texts.
*/
#include "windows/menus/command_lookup.h"

#include "windows/menus/jmenu.h"

namespace qor {

const char *command_label(symbol *name) {
    auto *command = reinterpret_cast<t_jcommand *>(jcommand_lookup(name));
    return command && command->c_label->name[0] ? command->c_label->name : nullptr;
}

const char *menu_title(symbol *name) {
    auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(name));
    return menu && menu->m_label->name[0] ? menu->m_label->name : nullptr;
}

} // namespace qor
