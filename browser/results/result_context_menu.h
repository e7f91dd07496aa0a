/*
** browser/results/result_context_menu.h
** The context menu of a result: the items the asked object names, shown
** in the dark style at the pointer. The list and the grid both show it.
*/
#pragma once

#include "qor/types.h"

namespace qor::results {

// Asks `selector` (index, qlong *count, symbol ***items: an array freed
// here with sysmem_freeptr) and shows the items as 1, 2, 3 ...; the id
// chosen, 0 when the menu is dismissed or has no items. The menu runs a
// nested loop: whoever called may be gone when it returns.
int context_menu_choice(object *asked, symbol *selector, qlong index);

} // namespace qor::results
