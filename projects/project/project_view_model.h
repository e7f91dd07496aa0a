/*
** projects/project/project_view_model.h
** What the project view and its model hand each other besides names: the
** record of a dependency shown under an item, and the size of an entry
** list of the context menus. Categories travel as their name symbols.
*/
#pragma once

#include "qor/types.h"

namespace qor::project {

// A dependency listed under the item that needs it: its category and its
// name. The model makes one per row in a block of its own; the view frees
// each with sysmem_freeptr.
struct ImplicitItem {
    symbol *category;
    symbol *name;
};
static_assert(sizeof(ImplicitItem) == 16, "two references");

} // namespace qor::project
