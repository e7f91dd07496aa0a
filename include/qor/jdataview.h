/*
** qor/jdataview.h
** The data view: a table model of named columns and sections of rows
** whose every cell a client object answers by message, shown by one table
** component per patcher view. The model draws nothing; every change
** reaches its components as a named notification.
**
** Rows are opaque row references chosen by the client (an object pointer
** or a small integer), unique within a section. Cells cross this
** interface as (column name, row reference). Arrays of rows handed out
** are null-terminated blocks the caller frees with sysmem_freeptr.
** Colours are jrgba records (red, green, blue, alpha in 0..1).
**
** Everything runs on the main thread except jdataview_redrawcell,
** jdataview_redrawrow and jdataview_redrawcolumn, which any thread may
** call: they only queue the redraw.
*/
#ifndef QOR_JDATAVIEW_H
#define QOR_JDATAVIEW_H

#include "qor/geometry.h"
#include "qor/dictionary.h"

QOR_BEGIN_DECLS

typedef struct _jdataview t_jdataview;
typedef struct _jdataview_section t_jdataview_section;
typedef struct jcolumn t_jcolumn;
typedef struct _jsurface t_jsurface;
typedef void *t_rowref;

/* The sort in progress, handed to the client with "sortdata": one record
   for the whole program, refilled by every sort. */
typedef struct _jdv_sortrec {
    t_jcolumn *column;
    char direction; /* 1 ascending, 0 descending */
    object *client;
    t_jdataview *dataview;
} t_jdv_sortrec;

/* Creation, the client, components. */
QOR_API t_jdataview *jdataview_new(void);
QOR_API void jdataview_setclient(t_jdataview *dv, object *client);
QOR_API void jdataview_patchervis(t_jdataview *dv, object *view, object *box);
QOR_API void jdataview_patcherinvis(t_jdataview *dv, object *view);
QOR_API void jdataview_obscuring(t_jdataview *dv, object *view);
QOR_API void jdataview_repaintforview(t_jdataview *dv, object *view);

/* Sections; the first, "default", lives as long as the data view. */
QOR_API t_jdataview_section *jdataview_newsection(t_jdataview *dv, const char *name, void *data,
                                                  t_jsurface *icon, char open, char headervisible);
QOR_API qlong jdataview_numsections(t_jdataview *dv);
QOR_API t_jdataview_section *jdataview_getnthsection(t_jdataview *dv, qlong n);
QOR_API symbol *jdataview_section_getname(t_jdataview *dv, t_jdataview_section *section);
QOR_API t_jsurface *jdataview_section_geticon(t_jdataview *dv, t_jdataview_section *section);
QOR_API char jdataview_section_isopen(t_jdataview *dv, t_jdataview_section *section);
QOR_API void jdataview_section_setopen(t_jdataview *dv, t_jdataview_section *section, qlong open);
QOR_API char jdataview_section_headervisible(t_jdataview *dv, t_jdataview_section *section);
QOR_API void jdataview_section_setheadervisible(t_jdataview *dv, t_jdataview_section *section,
                                                qlong visible);
/* count + 1 bytes, the last 0; the caller frees them. */
QOR_API void jdataview_getsectionopenness(t_jdataview *dv, char **flags);
QOR_API void jdataview_setsectionopenness(t_jdataview *dv, const char *flags);
QOR_API void jdataview_scrolltotop(t_jdataview *dv);
QOR_API void jdataview_scrolltosection(t_jdataview *dv, t_jdataview_section *section);

/* Rows. Each change is followed by one "numrowschanged". */
QOR_API void jdataview_addrowtosection(t_jdataview *dv, t_jdataview_section *section, t_rowref row);
QOR_API void jdataview_addrow(t_jdataview *dv, t_rowref row);
QOR_API void jdataview_addrowstosection(t_jdataview *dv, t_jdataview_section *section, qlong count,
                                        t_rowref *rows);
QOR_API void jdataview_addrows(t_jdataview *dv, qlong count, t_rowref *rows);
QOR_API void jdataview_deleterowfromsection(t_jdataview *dv, t_jdataview_section *section,
                                            t_rowref row);
QOR_API void jdataview_deleterow(t_jdataview *dv, t_rowref row);
QOR_API void jdataview_deleterowsfromsection(t_jdataview *dv, t_jdataview_section *section,
                                             qlong count, t_rowref *rows);
QOR_API void jdataview_deleterows(t_jdataview *dv, qlong count, t_rowref *rows);
QOR_API void jdataview_clear(t_jdataview *dv);
QOR_API qlong jdataview_getnumrows(t_jdataview *dv);
QOR_API qlong jdataview_section_getnumrows(t_jdataview *dv, t_jdataview_section *section);
/* The row's index in its section, or -1 (and the first section). */
QOR_API qlong jdataview_row2id(t_jdataview *dv, t_rowref row, t_jdataview_section **section);
QOR_API void jdataview_showrow(t_jdataview *dv, t_rowref row);
/* The row at the index of the section, or null out of range. */
QOR_API t_rowref jdataview_id2row(t_jdataview *dv, t_jdataview_section *section, qlong index);

/* The selection, as the first component (or the view's) holds it. */
QOR_API t_rowref *jdataview_getselectedrowsforview(t_jdataview *dv, object *view);
QOR_API qlong jdataview_selectedrowcountforview(t_jdataview *dv, object *view);
QOR_API qlong jdataview_selectedrowcount(t_jdataview *dv);
/* New null-terminated arrays the caller frees: the selected rows of the
   first component (null when nothing is selected), and the rows of every
   section in shown order (null without a component). */
QOR_API t_rowref *jdataview_getselectedrows(t_jdataview *dv);
QOR_API t_rowref *jdataview_getallrows(t_jdataview *dv);
/* Deselects every row of the first component. */
QOR_API void jdataview_selectnone(t_jdataview *dv);
QOR_API t_rowref *jdataview_section_getallrows(t_jdataview *dv, t_jdataview_section *section,
                                               qlong *count);
QOR_API void jdataview_selectcell(t_jdataview *dv, symbol *colname, t_rowref row);
QOR_API void jdataview_selectcellinview(t_jdataview *dv, object *view, symbol *colname,
                                        t_rowref row);
QOR_API void jdataview_deleteselectedrows(t_jdataview *dv);
QOR_API void jdataview_deleteselectedrowsforview(t_jdataview *dv, object *view);
QOR_API void jdataview_applytorows(t_jdataview *dv, symbol *msg, qlong percell, t_rowref *rows);
QOR_API void jdataview_applytoselectedrows(t_jdataview *dv, symbol *msg, qlong percell);

/* Display settings. */
QOR_API void jdataview_setheight(t_jdataview *dv, qlong height);
QOR_API void jdataview_setcolumnheaderheight(t_jdataview *dv, double height);
QOR_API void jdataview_setrowcolor1(t_jdataview *dv, const jrgba *color);
QOR_API void jdataview_setrowcolor2(t_jdataview *dv, const jrgba *color);
QOR_API void jdataview_setselectcolor(t_jdataview *dv, const jrgba *color);
QOR_API void jdataview_setcustomselectcolor(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setusegradient(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setcanselectmultiple(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setcancopy(t_jdataview *dv, qlong flag);
QOR_API char jdataview_getcancopy(t_jdataview *dv);
QOR_API void jdataview_setcanpaste(t_jdataview *dv, qlong flag);
QOR_API char jdataview_getcanpaste(t_jdataview *dv);
QOR_API void jdataview_setautosizeright(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setautosizebottom(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setautosizerightcolumn(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setdragenabled(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setborderthickness(t_jdataview *dv, qlong thickness);
QOR_API void jdataview_setbordercolor(t_jdataview *dv, const jrgba *color);
QOR_API void jdataview_setkeyfocusable(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setdrawgrid(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setfontname(t_jdataview *dv, symbol *name);
QOR_API symbol *jdataview_getfontname(t_jdataview *dv);
QOR_API void jdataview_setfontsize(t_jdataview *dv, double size);
QOR_API double jdataview_getfontsize(t_jdataview *dv);
QOR_API void jdataview_setusesystemfont(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setusecharheightfont(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setheadersolidcolor(t_jdataview *dv, qlong flag);
QOR_API void jdataview_setcolumnheadercluemsg(t_jdataview *dv, symbol *msg);

/* Scrolling: 0, or -1 with the outputs untouched without a component. */
QOR_API qlong jdataview_gethorizscrollvalues(t_jdataview *dv, double *rangestart, double *rangeend,
                                             double *visiblestart, double *visiblesize);
QOR_API qlong jdataview_getvertscrollvalues(t_jdataview *dv, double *rangestart, double *rangeend,
                                            double *visiblestart, double *visiblesize);
QOR_API void jdataview_sethorizscrollvalues(t_jdataview *dv, double start, double size);
QOR_API void jdataview_setvertscrollvalues(t_jdataview *dv, double start, double size);
QOR_API void jdataview_setscrollvisible(t_jdataview *dv, qlong vertical, qlong horizontal);
QOR_API void jdataview_forcecellvisible(t_jdataview *dv, symbol *colname, t_rowref row);

/* Redraws (any thread) and enabling. */
QOR_API void jdataview_redrawcell(t_jdataview *dv, symbol *colname, t_rowref row);
QOR_API void jdataview_redrawrow(t_jdataview *dv, t_rowref row);
QOR_API void jdataview_redrawcolumn(t_jdataview *dv, symbol *colname);
QOR_API void jdataview_enablerow(t_jdataview *dv, t_rowref row, qlong enabled);
QOR_API void jdataview_enablecell(t_jdataview *dv, symbol *colname, t_rowref row, qlong enabled);

/* Columns. Ids are unique in the whole program and never reused. */
QOR_API t_jcolumn *jdataview_addcolumn(t_jdataview *dv, symbol *name, symbol *before);
QOR_API t_jcolumn *jdataview_addcolumn_hidden(t_jdataview *dv, symbol *name, symbol *before);
QOR_API void jdataview_deletecolumn(t_jdataview *dv, t_jcolumn *column);
QOR_API void jdataview_colname_delete(t_jdataview *dv, symbol *name);
QOR_API t_jcolumn *jdataview_getnamedcolumn(t_jdataview *dv, symbol *name);
QOR_API symbol *jdataview_id2colname(t_jdataview *dv, qlong id);
QOR_API qlong jdataview_colname2id(t_jdataview *dv, symbol *name);
/* The column of that id, or null; the position of the named column in the
   stored order, or -1. */
QOR_API t_jcolumn *jdataview_id2column(t_jdataview *dv, qlong id);
QOR_API qlong jdataview_colname2index(t_jdataview *dv, symbol *name);
QOR_API t_jcolumn *jdataview_getnthcolumn(t_jdataview *dv, qlong n);
QOR_API qlong jdataview_getnumcolumns(t_jdataview *dv);
QOR_API void jdataview_colname_setvisible(t_jdataview *dv, symbol *name, qlong visible);
QOR_API qlong jdataview_colname_getvisible(t_jdataview *dv, symbol *name);
QOR_API void jdataview_savecolumnwidths(t_jdataview *dv, dictionary **out);
QOR_API void jdataview_restorecolumnwidths(t_jdataview *dv, dictionary *widths);
QOR_API symbol *jcolumn_getname(t_jcolumn *column);
QOR_API qlong jcolumn_getid(t_jcolumn *column);
QOR_API void jcolumn_update(t_jcolumn *column, symbol *name);
QOR_API void jcolumn_setlabel(t_jcolumn *column, symbol *label);
QOR_API void jcolumn_setwidth(t_jcolumn *column, qlong width);
QOR_API void jcolumn_setmaxwidth(t_jcolumn *column, qlong width);
QOR_API void jcolumn_setminwidth(t_jcolumn *column, qlong width);
QOR_API void jcolumn_setvisible(t_jcolumn *column, qlong visible);
QOR_API qlong jcolumn_getvisible(t_jcolumn *column);
QOR_API void jcolumn_setsortable(t_jcolumn *column, qlong flag);
QOR_API void jcolumn_setdraggable(t_jcolumn *column, qlong flag);
QOR_API void jcolumn_sethideable(t_jcolumn *column, qlong flag);
QOR_API void jcolumn_setnumeric(t_jcolumn *column, qlong flag);
QOR_API void jcolumn_setinitiallysorted(t_jcolumn *column, qlong sorted);
QOR_API void jcolumn_setcustomsort(t_jcolumn *column, symbol *msg);
QOR_API void jcolumn_setoverridesort(t_jcolumn *column, char flag);
QOR_API void jcolumn_setcustompaint(t_jcolumn *column, symbol *msg);
QOR_API void jcolumn_setvaluemsg(t_jcolumn *column, symbol *msg, symbol *beginmsg, symbol *endmsg);
QOR_API void jcolumn_setcheckbox(t_jcolumn *column, symbol *msg);
QOR_API void jcolumn_setrowcomponentmsg(t_jcolumn *column, symbol *msg);
QOR_API void jcolumn_setindentspacing(t_jcolumn *column, double spacing);
QOR_API void jcolumn_setcellcluemsg(t_jcolumn *column, symbol *msg);
QOR_API void jcolumn_setcelltextcolormsg(t_jcolumn *column, symbol *msg);
QOR_API void jcolumn_setcelltextstylemsg(t_jcolumn *column, symbol *msg);
QOR_API void jcolumn_setreference(t_jcolumn *column, void *reference);
QOR_API void *jcolumn_getreference(t_jcolumn *column);

/* The client protocol's operations. */
QOR_API qlong jdataview_getcelltext(t_jdataview *dv, symbol *colname, t_rowref row, char *text,
                                    qlong maxlen);
QOR_API void jdataview_sortcolumn(t_jdataview *dv, symbol *colname, qlong ascending);
QOR_API void jdataview_resort(t_jdataview *dv);
QOR_API qlong jdataview_getsortcolumn(t_jdataview *dv);
QOR_API void jdataview_sort(t_jdataview *dv, symbol *colname, qlong direction);
QOR_API void jdataview_editcell(t_jdataview *dv, symbol *colname, t_rowref row);
QOR_API qlong jdataview_iscelltextselected(t_jdataview *dv, qlong editoronly);
QOR_API void jdataview_cellcut(t_jdataview *dv);
QOR_API void jdataview_cellcopy(t_jdataview *dv);
QOR_API void jdataview_cellpaste(t_jdataview *dv);
/* The texts of the rows, cells joined by separator, a carriage return
   after each row that had any; *text untouched when all are empty, else
   a new block the caller frees. */
QOR_API void jdataview_gettextinrows(t_jdataview *dv, t_rowref *rows, const char *separator,
                                     char **text);
/* A box's "containersizechange" that follows its container's size. */
QOR_API qlong jdataview_containersizechange(object *box, double *newwidth, double *newheight,
                                            qlong autoright, qlong autobottom, double width,
                                            double height);

QOR_END_DECLS

#endif
