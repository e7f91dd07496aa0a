/*
** dataview/inspector/jinspector_views.h
** Which rows of an inspector box show, and how they group: the views
** (Basic, the common tab, Recent, All and a category), the search text,
** one section per attribute category, the all tab's category menu; and
** what every inspector shares: the recently edited attributes, the tab
** each class or object was last shown with, and the inspector
** preferences. Main thread only. Internal to the program.
**
** What the box asks of its controller (the object in its "controller"
** attribute), each optional:
**   "getcommontabfiltermethod" ()                -> jinspector_filter, as the answer
**   "getcommontabname"         (symbol **name)   fills the common tab's name
**   "viewnameforindex"         (qlong, symbol **) fills the name of that view
** Without a controller the box is an inspector window's: its common tab
** is "Layout" with jinspector_filter_layout.
*/
#pragma once

#include "dataview/inspector/jinspector.h"

#include "qor/types.h"

struct _dictionary;
struct fifo;

/* The view indexes of "selectview". */
enum {
    JINSPECTOR_VIEW_BASIC = 0,
    JINSPECTOR_VIEW_COMMON = 1,
    JINSPECTOR_VIEW_RECENT = 2,
    JINSPECTOR_VIEW_ALL = 3,
    JINSPECTOR_VIEW_CATEGORY = 4,
};

/* A row filter: 1 when the row passes. */
typedef qlong (*jinspector_filter)(jinspector *x, attreditor *row);

/* The view names, translated once: "Basic", "Recent", "All ▾" and the
   fallbacks "Layout", "Color", "Common", "Uncategorized". */
void jinspector_syminit(void);
/* Index 0, 2, 3 from the names above, 1 from the controller (or
   "Layout"), above 3 the empty symbol. */
symbol *jinspector_viewname(jinspector *x, qlong index);
/* Shows the view: filters every row, one open section per category
   passing it, in byte order of the names. */
void jinspector_selectview(jinspector *x, qlong index);
/* A view by its tab name; any other name is a category (view 4). */
void jinspector_selectcategory(jinspector *x, symbol *name);

/* The filters of the views. */
qlong jinspector_filter_basic(jinspector *x, attreditor *row);
/* An inspector window's common tab: box attributes but "ignoreclick",
   "varname", "hint" and "annotation". */
qlong jinspector_filter_layout(jinspector *x, attreditor *row);
/* A single inspector's common tab without a filter of its client's. */
qlong jinspector_filter_color(jinspector *x, attreditor *row);
qlong jinspector_filter_recent(jinspector *x, attreditor *row);
qlong jinspector_filter_all(jinspector *x, attreditor *row);
qlong jinspector_filter_category(jinspector *x, attreditor *row);
/* The search text found in the row's name or label, as it stands or in
   ASCII upper case; every row passes an empty one. */
qlong jinspector_filter_text(jinspector *x, attreditor *row);

/* The category a row is listed under: its attribute's "category", else
   the class name its objects share, else "Uncategorized". */
symbol *attreditor_category(attreditor *row);
/* A new category table for the box's rows (jinspector_initialize). */
void jinspector_collectcategories(jinspector *x);
void jinspector_freecategories(jinspector *x);
/* The section of the row's category in the current view, or null. */
t_jdataview_section *jinspector_rowsection(jinspector *x, attreditor *row);
/* Gives rows basic marks until a few show in the Basic view. */
void jinspector_analyzeattributes(jinspector *x);
/* Row order: the "order" of each attribute, then the labels; < 0, 0, > 0. */
int jinspector_row_compare(attreditor *a, attreditor *b);

/* The tab box's callback, given the box as data: a press on the all tab
   opens the category menu, none (a null name) forgets the last menu. */
void jinspector_tabdrag(void *box, object *tab, symbol *tabname, qlong offset);
/* The icon of a ".svg" category, found on the search path only; cached. */
struct _jsurface *jinspector_categoryicon(symbol *category);
/* Opens the category's section, closes the others, shows it. */
void jinspector_opencategory(jinspector *x, symbol *category);
/* Adds "selectview" and "selectcategory" to the inspector class. */
void jinspector_views_methods(struct qorclass *c);

/* Recents (jinspector_recents.cpp): box attributes hold 4 names, each
   class 10, newest first. */
enum { JINSPECTOR_RECENT_BOXATTRS = 4, JINSPECTOR_RECENT_PERCLASS = 10 };
void jinspector_addrecent(object *o, symbol *name, qlong boxattr);
qlong jinspector_isrecent(object *o, symbol *name, qlong boxattr);
/* The recent box attributes, and a class's list (null when none yet). */
struct fifo *jinspector_recentboxattrs(void);
struct fifo *jinspector_recentclass(symbol *classname);
/* Forgets every recent name and tab choice (tests, a failed read). */
void jinspector_clearrecent(void);
/* "inspector_recent.qorpref" in the folder; the store's client calls
   these with code 2 (save) and 1 (load). */
qerr jinspector_saverecent(int16_t path);
qerr jinspector_loadrecent(int16_t path);
/* Adds the lists of a read file's dictionary to the recents; entries of
   the wrong type are skipped. */
void jinspector_recentfromdictionary(struct _dictionary *d);
void jinspector_prefsclient(qlong code, int16_t path);

/* Tab choices: per class (all objects of one class) and, for a single
   object, a "symobj" in its extension under "inspector_tab". */
void objectlist_savetabpreference(objectlist *list, symbol *viewname);
symbol *jinspector_classtab(symbol *classname);

/* "symobj": one symbol, as an object an extension can own. */
struct symobj {
    object ob;
    symbol *sym;
};
symobj *symobj_new(symbol *s);

/* The shared state and the four "Inspector" preferences; the
   preferences wait until the application's class exists. */
void jinspector_recents_init(void);
void jinspector_defineprefs(void);
/* The shared values behind the preferences. */
struct jinspector_shared {
    qlong lasttab;        /* -1: none */
    qlong showattrs;      /* the "attrname" column */
    qlong showcolumnheader;
    double windowrect[4]; /* x, y, width, height; all 0: none saved */
};
jinspector_shared &jinspector_state(void);
