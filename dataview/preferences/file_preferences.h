/*
** dataview/preferences/file_preferences.h
** The file preferences window: a "filepreferences" object that owns a
** small generated patcher holding one "fpviewer" box, whose data view
** lists the numbered search-path slots of an owner (or, without one, the
** application's own) and edits them.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "dataview/table/jdataview_internal.h"
#include "qor/types.h"

struct FilePreferences {
    object ob;
    object *patcher;    // the window's patcher, null until shown
    object *viewer;     // the "fpviewer" box in it
    object *owner;      // answers the path-slot messages; null: the application's slots
    symbol *title;
    char showincludeincollective;
    object *pathlist;   // the text window of the last path list, kept until the next or the end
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

/* The viewer box, the client of its data view: made from a dictionary
   (null without one) and then the current viewer. */
void *fpviewer_new(symbol *s, qlong argc, atom *argv);
void fpviewer_free(FpViewer *x);
/* Box notifications, and the data view shown in and hidden from a view. */
void *fpviewer_notify(FpViewer *x, symbol *s, symbol *msg, void *sender, void *data);
void fpviewer_newpatcherview(FpViewer *x, object *view);
void fpviewer_freepatcherview(FpViewer *x, object *view);
/* Cells: "name" and "path" the slot's texts, "slot" its number; the
   values of "slot", "recursive" (flag 0x1) and "includeincollective"
   (flag 0x100); the path cell's chooser picks folders. */
void fpviewer_getcelltext(FpViewer *x, symbol *colname, t_rowref rr, char *text, qlong size);
void fpviewer_getcellvalue(FpViewer *x, symbol *colname, t_rowref rr, qlong *argc, atom *argv);
void fpviewer_getcellfiletypes(FpViewer *x, symbol *colname, t_rowref rr, qlong *count,
                               uint32_t **types, char *mustfree);
/* Clues name a clue message of the reference "filepreferenceswindow":
   the title is the reference, the text its key. */
void fpviewer_columnclue(FpViewer *x, t_jcolumn *column, void *unused, char **title, char **text,
                         char *ismessage);
void fpviewer_cellclue(FpViewer *x, symbol *colname, t_rowref rr, char **title, char **text,
                       char *ismessage, char *usertext);
void fpviewer_textcolor(FpViewer *x, symbol *colname, t_rowref rr, jrgba *color);
/* Components, one message per column: plain text (0) for read-only
   slots, else text editing (2) with option 1 for names and 25 for paths;
   check boxes (1). */
void fpviewer_name_rowcomponent(FpViewer *x, symbol *colname, t_rowref rr, qlong *component,
                                qlong *options, symbol **label);
void fpviewer_path_rowcomponent(FpViewer *x, symbol *colname, t_rowref rr, qlong *component,
                                qlong *options, symbol **label);
void fpviewer_recursive_rowcomponent(FpViewer *x, symbol *colname, t_rowref rr, qlong *component,
                                     qlong *options, symbol **label);
void fpviewer_includeincollective_rowcomponent(FpViewer *x, symbol *colname, t_rowref rr,
                                               qlong *component, qlong *options, symbol **label);
/* Edits, one message per column, ignored for read-only slots; the row is
   redrawn. "Embedded" also enables the row's "recursive" cell only while
   it is off. */
void fpviewer_name_setvalue(FpViewer *x, symbol *colname, t_rowref rr, qlong argc, atom *argv);
void fpviewer_path_setvalue(FpViewer *x, symbol *colname, t_rowref rr, qlong argc, atom *argv);
void fpviewer_recursive_setvalue(FpViewer *x, symbol *colname, t_rowref rr, qlong argc, atom *argv);
void fpviewer_includeincollective_setvalue(FpViewer *x, symbol *colname, t_rowref rr, qlong argc,
                                           atom *argv);
/* A row selected or unselected: the window's commands are refreshed. */
void fpviewer_selected(FpViewer *x, symbol *colname, t_rowref rr);
void fpviewer_unselected(FpViewer *x);
void fpviewer_doubleclick(FpViewer *x, symbol *colname, t_rowref rr);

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
