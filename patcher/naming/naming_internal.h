/*
** patcher/naming/naming_internal.h
** What the files of the naming topic share: the box's held object as the
** walks see it, its text, and the making of the global name table.
*/
#pragma once

#include "qor/types.h"

#include <string>

namespace qor {

/* Makes and registers the global patcher-name table; once. */
void patcher_globalnames_init();
/* The object the box holds (the box itself for a box that is its own
   object), or null for a box without one. */
object *naming_boxobject(object *box);
/* The box's text as message text: its text field's, else its own "text"
   attribute; empty when it has none. */
std::string naming_boxtext(object *box);

} // namespace qor
