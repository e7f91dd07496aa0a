/*
** dataview/jdataview.h
** The data view, a table whose cells a client object answers: its
** columns, rows, enable flags and selection. Rows are the client's own
** ids. In its least form here it keeps the table's state and asks the
** client as a drawn table would; drawing and the pointer come later.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

extern "C" {

typedef void *t_rowref;
struct t_jdataview;
struct t_jcolumn;

/* Made with the theme's colours; freed with object_free. */
t_jdataview *jdataview_new();
void jdataview_setclient(t_jdataview *dv, object *client);
object *jdataview_getclient(t_jdataview *dv);

/* Columns: added before `before` (null: at the end); null when the name
   is taken or cannot be kept. */
t_jcolumn *jdataview_addcolumn(t_jdataview *dv, symbol *name, symbol *before, qlong unused);
t_jcolumn *jdataview_getnamedcolumn(t_jdataview *dv, symbol *name);
qlong jdataview_getnumcolumns(t_jdataview *dv);
symbol *jcolumn_getname(t_jcolumn *col);
void jcolumn_setlabel(t_jcolumn *col, symbol *label);
symbol *jcolumn_getlabel(t_jcolumn *col);
void jcolumn_setwidth(t_jcolumn *col, qlong width);
void jcolumn_setminwidth(t_jcolumn *col, qlong width);
void jcolumn_setmaxwidth(t_jcolumn *col, qlong width);
qlong jcolumn_getwidth(t_jcolumn *col);
qlong jcolumn_getminwidth(t_jcolumn *col);
qlong jcolumn_getmaxwidth(t_jcolumn *col);
void jcolumn_setnumeric(t_jcolumn *col, qlong flag);
void jcolumn_sethideable(t_jcolumn *col, qlong flag);
qlong jcolumn_getnumeric(t_jcolumn *col);
qlong jcolumn_gethideable(t_jcolumn *col);
/* The client messages a column sends: a cell's new value, the component
   a row's cell uses, a cell's clue. */
void jcolumn_setvaluemsg(t_jcolumn *col, symbol *msg, symbol *beginmsg, symbol *endmsg);
void jcolumn_setrowcomponentmsg(t_jcolumn *col, symbol *msg);
void jcolumn_setcellcluemsg(t_jcolumn *col, symbol *msg);
symbol *jcolumn_getvaluemsg(t_jcolumn *col);
symbol *jcolumn_getrowcomponentmsg(t_jcolumn *col);
symbol *jcolumn_getcellcluemsg(t_jcolumn *col);

/* Rows, in the order added; a row id is never null. */
void jdataview_addrow(t_jdataview *dv, t_rowref rr);
void jdataview_deleterow(t_jdataview *dv, t_rowref rr);
qlong jdataview_getnumrows(t_jdataview *dv);
t_rowref jdataview_getrowat(t_jdataview *dv, qlong index);
void jdataview_showrow(t_jdataview *dv, t_rowref rr);
/* Redraws the row (null: every row) on a later main-thread pass. */
void jdataview_redrawrow(t_jdataview *dv, t_rowref rr);
void jdataview_enablerow(t_jdataview *dv, t_rowref rr, qlong enabled);
void jdataview_enablecell(t_jdataview *dv, symbol *colname, t_rowref rr, qlong enabled);
qlong jdataview_getrowenabled(t_jdataview *dv, t_rowref rr);
qlong jdataview_getcellenabled(t_jdataview *dv, symbol *colname, t_rowref rr);

/* The selected rows in table order as a null-terminated block the caller
   frees (sysmem_freeptr); null when none is selected. */
t_rowref *jdataview_getselectedrows(t_jdataview *dv);
qlong jdataview_selectedrowcount(t_jdataview *dv);
/* Selects a row (adding to the selection when the view allows several and
   `extend` is set) or clears the selection (null), telling the client
   "selected" or "unselected" for each row whose state changed. */
void jdataview_selectrow(t_jdataview *dv, t_rowref rr, qlong extend);

/* Table settings. */
void jdataview_setautosizeright(t_jdataview *dv, qlong flag);
void jdataview_setautosizebottom(t_jdataview *dv, qlong flag);
void jdataview_setautosizerightcolumn(t_jdataview *dv, qlong flag);
void jdataview_setdragenabled(t_jdataview *dv, qlong flag);
void jdataview_setcanselectmultiple(t_jdataview *dv, qlong flag);
void jdataview_setheight(t_jdataview *dv, qlong height);
void jdataview_setfontname(t_jdataview *dv, symbol *name);
void jdataview_setfontsize(t_jdataview *dv, double size);
void jdataview_setselectcolor(t_jdataview *dv, const double *rgba);
void jdataview_setcolumnheadercluemsg(t_jdataview *dv, symbol *msg);

/* Showing the table in a patcher view, over the box's rectangle. */
void jdataview_patchervis(t_jdataview *dv, object *patcherview, object *box);
void jdataview_patcherinvis(t_jdataview *dv, object *patcherview);
object *jdataview_getpatcherview(t_jdataview *dv);

/* What a drawn table asks of its client, asked here on demand: a cell's
   text (empty when the client has no answer), and an edit of a cell sent
   to the column's value message. */
void jdataview_getcelltext(t_jdataview *dv, symbol *colname, t_rowref rr, char *text,
                           qlong size);
void jdataview_setcellvalue(t_jdataview *dv, symbol *colname, t_rowref rr, qlong argc,
                            atom *argv);

} // extern "C"

namespace qor {

/* The table's settings as they were given, and its pending redraws. */
struct DataViewSettings {
    bool autosizeright, autosizebottom, autosizerightcolumn, dragenabled, canselectmultiple;
    qlong rowheight;
    symbol *fontname;
    double fontsize;
    double selectcolor[4];
    symbol *columnheadercluemsg;
    qlong redraws; // redraw requests made, counted for the tests of clients
};
const DataViewSettings *jdataview_settings(t_jdataview *dv);

} // namespace qor
