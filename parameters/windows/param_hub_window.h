/*
** parameters/windows/param_hub_window.h
** The Parameters window of a parameter hub ("param_hub_window") and its
** table box ("param_hub_windata"): the records both keep, and what the
** window, the hub and the tests ask of the table. One row per parameter
** record of the hub's current list; the row reference is the record.
** Main thread only.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "qor/jdataview.h"
#include "qor/types.h"

struct _dictionary;

struct t_param_hub_windata {
    jbox b;
    t_jdataview *dv;
    double rowheight;
    struct _jtextlayout *toolglyph; // made at the first paint, reused after
    char disabled;
    char busy; // while the columns are built or a saved state is applied
    double frgba[4], brgba[4];
};

struct t_param_hub_window {
    object ob;
    object *patcher; // the generated patcher; attached
    object *view;    // its first view; attached
    t_param_hub_windata *table;
    object *hub;
    object *owner; // the hub's top-level patcher; attached
    object *line;  // the one-pixel line over the table, when its class exists
};

extern "C" {

/* Registers the table box class ("box") and the window class ("nobox");
   again does nothing. */
void param_hub_window_initclass(void);
/* The Parameters window of the hub, or null when it cannot be made. */
object *param_hub_window_new(object *hub);
/* The records as rows, the table disabled while the owner cannot be
   saved. */
void param_hub_window_addsomerows(t_param_hub_window *x, qlong count, object **records);

} // extern "C"

namespace qor::paramwin {

// The table box's rows and cells.
void windata_addsomerows(t_param_hub_windata *x, qlong count, object **records);
void windata_enable_cells(t_param_hub_windata *x, object *record);
void windata_enable_all(t_param_hub_windata *x);
void windata_setdisabled(t_param_hub_windata *x, bool disabled);
// The rows of the records of the hub's current list whose long or short
// name holds the text (all for an empty text).
void windata_search(t_param_hub_windata *x, object *hub, const char *text);
void windata_initclass();

// The table state: the visible columns in view order with their widths,
// the sort column and direction; a new dictionary, or null.
struct _dictionary *windata_getstate(t_param_hub_windata *x);
// Applies a saved state, checking every entry; unknown or malformed
// entries are skipped.
void windata_setstate(t_param_hub_windata *x, struct _dictionary *state);

// The process-wide window rectangle the next window opens at.
void window_savedrect(double rect[4]);
void window_setsavedrect(const double rect[4]);
// What the first window of a run takes from the state file's contents:
// the rectangle, then the table state.
void window_applyfile(struct _dictionary *file, t_param_hub_windata *table);
// Forgets that the state file was read, so that the next window reads it
// again (tests).
void window_forgetstatefile();

} // namespace qor::paramwin
