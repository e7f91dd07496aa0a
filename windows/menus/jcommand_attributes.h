/*
** windows/menus/jcommand_attributes.h
** The attributes an interface file gives a command, which move the check
** mark among the command's items as a receiver sets them.
*/
#pragma once

#include "windows/menus/jmenu_record.h"
#include "qor/dictionary.h"

namespace qor {

/* Adds the attributes listed under the entry's "attributes": each a
   dictionary {"name", "type": "name", "number" or "index"}; others are
   skipped. */
void jcommand_addattributes(t_jcommand *command, dictionary *entry);
/* Forgets the kinds of the command's attributes as the command goes. */
void jcommand_forgetattributes(t_jcommand *command);

} // namespace qor
