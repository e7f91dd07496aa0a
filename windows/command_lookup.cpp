/*
** windows/command_lookup.cpp
** Commands and menus by name: the least form, until the interface
** definition is read and the menus are built, knows none.
*/
#include "windows/command_lookup.h"

#include "qor/attr.h"
#include "qor/symbol.h"

extern "C" {

object *jcommand_lookup(symbol *) { return nullptr; }

object *jmenu_lookup(symbol *) { return nullptr; }

} // extern "C"

namespace qor {

const char *command_label(symbol *name) {
    object *command = jcommand_lookup(name);
    symbol *label = command ? object_attr_getsym(command, gensym("label")) : nullptr;
    return label ? label->name : nullptr;
}

const char *menu_title(symbol *name) {
    object *menu = jmenu_lookup(name);
    symbol *title = menu ? object_attr_getsym(menu, gensym("title")) : nullptr;
    return title ? title->name : nullptr;
}

} // namespace qor
