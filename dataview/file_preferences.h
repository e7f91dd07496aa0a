/*
** dataview/file_preferences.h
** The file preferences window: a "filepreferences" object that owns a
** small generated patcher holding one "fpviewer" box, whose data view
** lists the numbered search-path slots of an owner (or, without one, the
** application's own) and edits them.
*/
#pragma once

#include "boxes/box_record.h"
#include "dataview/jdataview.h"
#include "qor/types.h"

struct FilePreferences {
    object ob;
    object *patcher;    // the window's patcher, null until shown
    object *viewer;     // the "fpviewer" box in it
    object *owner;      // answers the path-slot messages; null: the application's slots
    symbol *title;
    char showincludeincollective;
};

struct FpViewer {
    jbox b;
    t_jdataview *dv;
    double brgba[4];     // background
    double frgba[4];     // stripes
    double frgba2[4];    // selected row
    double textcolor[4];
    double rowheight;
    object *owner;       // the FilePreferences window
};

extern "C" {

FilePreferences *filepreferences_new(object *owner);
/* Makes the window's patcher on first use and shows it with its rows. */
void filepreferences_doshow(FilePreferences *x);
/* Rows in line with the slot count: missing ones added, extra ones
   deleted, all redrawn when the counts agree. */
void filepreferences_updatepaths(FilePreferences *x);
/* Refreshes the application's own window; there is none to refresh. */
void filepreferences_update();

/* The most recently made viewer, null once it is freed. */
FpViewer *fpviewer_current();
/* Adds the slot's row (null viewer: the current one). */
void fpviewer_addrow(FpViewer *x, qlong slot);
void fpviewer_makedataview(FpViewer *x);

} // extern "C"

namespace qor {

/* Registers the viewer's box class; the window's initclass calls it. */
void fpviewer_initclass();

/* A slot's row id in the table, and back. */
inline t_rowref filepreferences_row(qlong slot) {
    return reinterpret_cast<t_rowref>(static_cast<intptr_t>(slot));
}
inline qlong filepreferences_slot(t_rowref rr) {
    return static_cast<qlong>(reinterpret_cast<intptr_t>(rr));
}

} // namespace qor
