/*
** windows/toolbars/toolbar_searchbar.h
** The toolbar's search field and autosave-snapshot check box classes.
*/
#pragma once

#include "windows/toolbars/toolbar_control_component.h"

namespace qor {

void toolbar_searchbar_initclass();
void toolbar_autosavesnapshot_initclass();

} // namespace qor
