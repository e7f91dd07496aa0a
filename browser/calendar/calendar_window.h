/*
** browser/calendar/calendar_window.h
** The calendar window a patcher toolbar's calendar button toggles: a
** pop-over beside the owner's toolbar with the month grid and the stream
** as two tabs; and the small save-as-template pop-up's class.
*/
#pragma once

#include "qor/types.h"

extern "C" {

void calendarwindow_initclass(void);
/* Closes the owner's window and answers 0 when it has one; else opens
   one and answers 1. */
qlong calendarwindow_show(object *owner);
bool calendarwindow_isshowing(object *owner);
/* Whether a click outside closed the owner's window just now: the press
   on the calendar button that did so reaches the button too, which then
   leaves it closed. Asking forgets it. */
bool calendarwindow_justclosedbyclick(object *owner);
/* The window of an owner, or null. */
object *calendarwindow_of(object *owner);

void saveastemplatewindow_initclass(void);

} // extern "C"

namespace qor::calendar {

/* The tab every calendar window opens with: 0 the grid, 1 the stream. */
qlong window_tab(void);

} // namespace qor::calendar
