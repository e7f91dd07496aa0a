/*
** patcherview/text/autocompletion_actant.h
** The target of the links in completion descriptions: one object of the
** class "autocompletion_actant" (in "nobox", made on first use) whose
** "action" takes a link's text; "object <name>" opens that class's
** reference page.
*/
#pragma once

#include "qor/types.h"

namespace qor {

object *autocompletion_actant();

} // namespace qor
