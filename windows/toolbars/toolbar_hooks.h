/*
** windows/toolbars/toolbar_hooks.h
** What the toolbar's controls reach above this folder: the calendar
** window of a view. Null entries mean there is no calendar window: the
** calendar button toggles nothing and no day is special.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct ToolbarHooks {
    // Toggles the calendar window of the view.
    void (*calendarwindow_show)(object *view);
    bool (*calendarwindow_isshowing)(object *view);
    // 0 an ordinary day, 1 a lesson day, 2 a day of success.
    int (*calendar_todayisspecial)();
};

ToolbarHooks &toolbar_hooks();

} // namespace qor
