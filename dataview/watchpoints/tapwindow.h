/*
** dataview/watchpoints/tapwindow.h
** The Watchpoints window: a "tapcontroller" owns a generated patcher
** holding one "tapviewer" box, whose data view lists the watchpoints,
** one "tapdisplay" row object each, in number order. The controller keeps
** the window's place ("tapwindow_rect") and the table's column widths
** ("tapwindow.qorpref"). Everything here runs on the main thread; rows
** read the watchpoints through their locked readers.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "dataview/table/jdataview_internal.h"
#include "qor/dictionary.h"
#include "qor/types.h"

#include <vector>

struct TapDisplay;

struct TapController {
    object ob;
    object *viewer;          // the "tapviewer" box
    object *window;          // the generated patcher
    dictionary *columnwidths; // the saved column widths, or null
};

struct TapViewer {
    jbox b;
    t_jdataview *dv;
    std::vector<TapDisplay *> *rows; // in the order they were added; owned
    double brgba[4];
    double frgba[4];
    double frgba2[4];
    double rowheight;
};

// A row: its watchpoint, the viewer, and the watchpoint's patcher title
// as it was when the row was made. The data view takes the row object as
// the row's reference.
struct TapDisplay {
    object ob;
    object *wiretap;
    TapViewer *viewer;
    symbol *patchername;
};

extern "C" {

/* Makes the controller's, the viewer's and the rows' classes, defines
   "tapwindow_rect" and enters "tapcontroller_show" in the table of named
   functions; once. */
void tapcontroller_initclass(void);
/* Shows the window, making the controller on first use. */
void tapcontroller_show(void);
/* Redraws every row while the window has a view. */
void tapcontroller_redraw(void);
/* The controller while the window exists, else null. */
TapController *tapcontroller_get(void);

/* The viewer box: made from its box dictionary (null without one). */
void *tapviewer_new(symbol *s, qlong argc, atom *argv);
void tapviewer_free(TapViewer *x);
/* The current viewer, null when there is none. */
TapViewer *tapviewer_current(void);
/* A row for the watchpoint in the viewer (null: the current one). */
void tapviewer_addwiretap(object *wiretap, TapViewer *viewer);

} // extern "C"

namespace qor {

void tapviewer_initclass();
/* The viewer's data view with its columns, colours and messages. */
void tapviewer_makedataview(TapViewer *x);
void tapdisplay_initclass();
/* A row object for the watchpoint, listening to it. */
TapDisplay *tapdisplay_new(object *wiretap, TapViewer *viewer);
inline t_rowref tapdisplay_row(TapDisplay *x) { return reinterpret_cast<t_rowref>(x); }
inline TapDisplay *tapdisplay_of(t_rowref rr) { return reinterpret_cast<TapDisplay *>(rr); }
/* The viewer's row for a watchpoint going away: out of the table and the list. */
void tapviewer_deleterow(TapViewer *x, TapDisplay *row);

/* The menu index shown for a watchpoint's flags, and the flags of an index. */
qlong tapwindow_actionindex(qlong flags);
qlong tapwindow_actionflags(qlong index);
/* The number circle's colour for the flags. */
void tapwindow_numbercolor(qlong flags, double rgba[4]);

} // namespace qor
