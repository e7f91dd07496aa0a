/*
** windows/menus/jmenu_access.cpp
** Reading the records of the command model from outside the menu layer:
** a menu's items in order, an item's kind, command and id, and the
** fields of a command that a menu built elsewhere needs.
*/
#include "windows/menus/jmenu.h"

#include "qor/linklist.h"
#include "qor/symbol.h"

extern "C" {

t_jmenuitem *jmenu_getitem(t_jmenu *menu, qlong index) {
    if (!menu || !menu->m_items || index < 0 || index >= linklist_getsize(menu->m_items))
        return nullptr;
    return static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, index));
}

qlong jmenuitem_getkind(t_jmenuitem *item) { return item ? item->i_kind : 0; }

t_jcommand *jmenuitem_getcommand(t_jmenuitem *item) { return item ? item->i_command : nullptr; }

qlong jmenuitem_getid(t_jmenuitem *item) { return item ? item->i_id : 0; }

symbol *jcommand_getname(t_jcommand *command) {
    return command && command->c_name ? command->c_name : gensym("");
}

symbol *jcommand_getlabel(t_jcommand *command) {
    return command && command->c_label ? command->c_label : gensym("");
}

symbol *jcommand_gettarget(t_jcommand *command) {
    return command && command->c_target ? command->c_target : gensym("");
}

symbol *jcommand_getenummsg(t_jcommand *command) {
    return command && command->c_enummsg ? command->c_enummsg : gensym("");
}

qlong jcommand_getflags(t_jcommand *command) { return command ? command->c_flags : 0; }

} // extern "C"
