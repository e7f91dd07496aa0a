/*
** windows/menus/command_lookup.h
** Interface commands and menus by name, as the editing controller asks for
** their labels and titles; the command model answers.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The command of that name, or null. */
object *jcommand_lookup(symbol *name);
/* The menu of that name, or null. */
object *jmenu_lookup(symbol *name);

} // extern "C"

namespace qor {

/* The label of the named command, or null when there is none. */
const char *command_label(symbol *name);
/* The title of the named menu, or null when there is none. */
const char *menu_title(symbol *name);

} // namespace qor
