/*
** objects/widgets/tab.h
** The stand-in "tab" box: a row of named tabs, one of them chosen. The
** windows the program generates for itself place it by name; a full tab
** widget or an external of that name replaces it.
*/
#pragma once

#include "qor/types.h"

/* What "setdragcallback" (function, data) hands the box: called on the
   user's pointer actions on its tabs with the data, the tab box, the name
   of the tab pressed and the press's horizontal offset within that tab,
   then, when the button is released, with a null name and 0. */
typedef void (*tab_dragcallback)(void *data, object *tab, symbol *name, double offset);
