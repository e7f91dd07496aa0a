/*
** windows/toolbars/toolbar_snapshot_menu.h
** The snapshot menu box class.
*/
#pragma once

#include "qor/types.h"

class BasicMenu;

/* The value of the menu's "New..." entry. */
constexpr qlong toolbar_snapshot_new_value = -99;

/* The menu a snapshot menu box shows now, or null (tests). */
BasicMenu *toolbar_snapshot_menu_of(object *box);

namespace qor {

void toolbar_snapshot_menu_initclass();

} // namespace qor
