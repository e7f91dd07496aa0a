/*
** dataview/console/qorwindowcontroller.h
** The console window's controller, "qorwindowcontroller": it makes the
** generated, locked console patcher holding the viewer box, shows it as
** the stand-alone console window or as a window's console sidebar,
** answers the console commands and keeps the console's window preferences
** ("qorwindow_rect", "qorwindow_fontname", "qorwindow_fontsize"). Main
** thread only.
*/
#pragma once

#include "qor/types.h"

namespace juce {
class Component;
} // namespace juce

namespace qor {
class QorWindowControllerComponentListener;
} // namespace qor

struct _qorviewerbox;
struct _searchrow;
struct _qorwindowcontroller {
    object ob;
    object *patcher;         // the console patcher
    object *view;            // its view, once shown
    object *rootpatcher;     // a sidebar's window patcher; null stand-alone
    object *rootpatcherview; // that window's top view
    _qorviewerbox *viewerbox;
    void *saveclock;
    char showonlyerrors;
    char thispatcheronly;
    char menushowing;
    char now;
    char showtimestamps;
    char sidebar;
    _searchrow *searchrows; // the search rows, top to bottom (searchrow.h)
    qor::QorWindowControllerComponentListener *listener;
    juce::Component *listened; // the window the listener is on
};
typedef struct _qorwindowcontroller qorwindowcontroller;

extern "C" {

void qorwindowcontroller_initclass(void);
/* A controller and its console patcher; sidebar 1 for a window's drawer. */
qorwindowcontroller *qorwindowcontroller_new(long sidebar);
/* Makes the view on first use, else shows the patcher; the view. */
object *qorwindowcontroller_vis(qorwindowcontroller *x, long sidebar);
/* Shows the stand-alone console window (made on first use) and sets
   "qoratstartup"; closing it by hand clears it. */
void qorwindowcontroller_showstandalone(void);
/* A new sidebar controller's view, for a window's drawer. */
object *qorwindowcontroller_drawer(void);
/* The stand-alone console's patcher and controller, or null. */
object *qorwindowcontroller_getstandalonepatcher(void);
qorwindowcontroller *qorwindowcontroller_getstandalone(void);
/* The window of the console's view, or null. */
object *qorwindowcontroller_getwind(qorwindowcontroller *x);
/* Shows the object's rows in its own window's console sidebar. */
void qorwindow_showoutput(object *ob);
/* Frees the stand-alone controller (shut-down); quitting leaves
   "qoratstartup" as it was. */
void qorwindowcontroller_shutdown(void);
/* A non-null name and positive size become the console font (for a null
   or the stand-alone controller), applied to the controller's viewer. */
void qorwindowcontroller_setfont(object *controller, symbol *name, double size);
/* Replaces every search row by one Object row with the object. */
void qorwindowcontroller_filterbyobject(object *controller, object *ob);
/* A new search row after `after` (first when null), laid out and shown;
   the filters are rebuilt. */
_searchrow *qorwindowcontroller_insertsearchrow(qorwindowcontroller *x, _searchrow *after);
/* Frees the row and its boxes, closes the gap: 0, or -1 for a row not in
   the list. */
long qorwindowcontroller_deletesearchrow(qorwindowcontroller *x, _searchrow *row);
/* The viewer's patcher, class and object filters from the search rows:
   rows of one criterion are alternatives; criteria all hold. */
void qorwindowcontroller_searchchanged(qorwindowcontroller *x);
/* Rows showing "(this patcher)" take the patcher; with this patcher only
   on, it becomes the viewer's patcher filter. */
void qorwindowcontroller_updateactivepatcher(qorwindowcontroller *x, object *patcher);
/* The patcher view the console follows: none for the stand-alone window. */
object *qorwindowcontroller_getactivepatcherview(object *controller);
/* The command target of the application's active window, or null. */
object *qorwindowcontroller_activepatcherview(void);
/* The window moved or changed size: its canvas's rectangle (the view's
   "rect") is kept and saved 500 ms later. */
void qorwindowcontroller_updaterect(object *controller, juce::Component *window, long resized);
/* Writes the rows the viewer shows as text; nothing for none. */
qerr qorwindowcontroller_saveto(qorwindowcontroller *x, const char *name, short path);
/* "qorwindow_rect": the canvas rectangle of the open stand-alone window
   (its view's "rect", where the window is made around it), else the one
   saved; storing raises width and height below 100 to 100. */
void qorwindowcontroller_getrect(double *rect4);
void qorwindowcontroller_setrect(const double *rect4);
symbol *qorwindow_fontname(void);
double qorwindow_fontsize(void);

} // extern "C"
