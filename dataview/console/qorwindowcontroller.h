/*
** dataview/console/qorwindowcontroller.h
** The console window's controller and the console's window preferences
** ("qorwindow_rect", "qorwindow_fontname", "qorwindow_fontsize").
*/
#pragma once

#include "qor/types.h"

namespace qor {
class QorConsoleWindow;
} // namespace qor

extern "C" {

void qorwindowcontroller_initclass(void);
/* Shows the stand-alone console window (made on first use) and sets
   "qoratstartup"; closing it by hand clears it. Main thread. */
void qorwindowcontroller_showstandalone(void);
/* Shows the console window with its newest rows. */
void qorwindow_showoutput(void);
/* The window while it exists, else null. */
qor::QorConsoleWindow *qorwindowcontroller_getwindow(void);
/* Closes the window and frees the controller (shut-down). */
void qorwindowcontroller_free(void);
/* A non-null name and positive size become the console font, applied
   to the window. The controller argument may be null. */
void qorwindowcontroller_setfont(object *controller, symbol *name, double size);
/* Shows only the rows of that object (null: all rows). */
void qorwindowcontroller_filterbyobject(object *controller, object *ob);
/* The patcher view the console follows: none for the stand-alone window. */
object *qorwindowcontroller_getactivepatcherview(object *controller);
/* The command target of the application's active window, or null. */
object *qorwindowcontroller_activepatcherview(void);
symbol *qorwindow_fontname(void);
double qorwindow_fontsize(void);

} // extern "C"
