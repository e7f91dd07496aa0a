/*
** dataview/inspector/jinspector.h
** The inspector box ("inspector") and its attribute rows ("attreditor").
** The box is the client of its data view: one row per attribute that its
** inspectees share, each row an attribute editor that answers its cells
** from the first object of its list and applies every edit to all of
** them, as one undoable transaction of their patcher under "boxtarget".
*/
#pragma once

#include "dataview/inspector/objectlist.h"

#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/types.h"

struct _hashtab;

struct jinspector;

/* One attribute row; also the row reference the data view hands back. */
struct attreditor {
    object ob;
    object *attr;           /* the first object's attribute object; attached to */
    jinspector *inspector;  /* the owner */
    objectlist *list;       /* the inspectee list or the inner-object list */
    symbol *name;
    symbol *dragrole;       /* "attribute" */
    qlong revertcount;
    atom *revert;           /* the first object's value as the row began; one object only */
    symbol *fileeditortype; /* remembered for file cells */
    char hasprototype;
    char shown;
    char frominner;
    char boxattr;
    char basic;
};

struct jinspector {
    jbox b;
    t_jdataview *dv;
    char autosize;
    char boxtarget;
    char attrvisible;
    double brgba[4];
    double frgba[4];
    double name_minwidth, name_maxwidth, name_width;
    double attrname_minwidth, attrname_maxwidth, attrname_width;
    double value_minwidth, value_maxwidth, value_width;
    double rowheight;
    symbol *clueclass;
    char cluelookupattr;
    char showsaveable;
    char objtype;
    int32_t top_inset;
    int32_t bottom_inset;
    char savelasttab;
    object *controller;
    char modal;
    objectlist *inspectees; /* owned, attached to */
    objectlist *inner;      /* the boxes' held objects when they are others; owned */
    struct _hashtab *editors; /* name -> attreditor, owning */
    qlong untitled;
    char changing;
    object *owner; /* told "inspectorchange" after each value set */
    symbol *filter;
    symbol *viewname; /* the current view's name */
    /* The open sections by view: view name -> {section name: 1 open,
       0 closed}; owned, null until the first is recorded. */
    struct _dictionary *disclosure;
    struct jinspector_categories *categories; /* category name -> record; owned */
    uint32_t lastmenu; /* when the last category menu closed, in ms; 0: none */
};

/* Makes "objectlist", "inspector" and "attreditor" (once). */
extern "C" void jinspector_initclass(void);

/* Builds the rows for the inspectees and shows them all. */
void jinspector_initialize(jinspector *x);
attreditor *jinspector_editor(jinspector *x, symbol *name);
/* A new editor on the list for the name, replacing one of that name. */
attreditor *attreditor_make(jinspector *x, objectlist *list, symbol *name, bool frominner);

/* The answers and edits of rows (jinspector_cells.cpp, jinspector_edit.cpp). */
void jinspector_cells_methods(struct qorclass *c);
void jinspector_edit_methods(struct qorclass *c);
void jinspector_value_rowcomponent(jinspector *x, symbol *col, attreditor *row, qlong *kind,
                                   qlong *flags, symbol **data);
void jinspector_value_beginchange(jinspector *x, symbol *col, attreditor *row);
void jinspector_value_setvalue(jinspector *x, symbol *col, attreditor *row, qlong argc,
                               atom *argv);
void jinspector_value_endchange(jinspector *x, symbol *col, attreditor *row);
void jinspector_name_setvalue(jinspector *x, symbol *col, attreditor *row, qlong argc,
                              atom *argv);
/* Row order by "order" (1, 2, … then none, then -1, -2, …), then labels. */
qlong jinspector_name_sort(attreditor *a, attreditor *b);

/* Tools on a row. */
void jinspector_tool_addinstance(jinspector *x, attreditor *row);
void jinspector_tool_removeinstance(jinspector *x, attreditor *row);
qlong attreditor_changed(attreditor *row);
void jinspector_tool_revert(jinspector *x, attreditor *row);
/* The default value, or back to the style when every object has one. */
void jinspector_tool_default(jinspector *x, attreditor *row);
void jinspector_tool_settonamedvalue(jinspector *x, attreditor *row);
void jinspector_tool_settofrozenvalue(jinspector *x, attreditor *row);
void jinspector_tool_freeze(jinspector *x, attreditor *row, qlong on);
/* The selected row's attribute to the clipboard as
   {"attributes": {name: value}}; selected cell text instead when there is. */
void jinspector_copy(jinspector *x);

/* The attribute editor's drop: a message box setting the attribute. */
void attreditor_dropaction(attreditor *row, object *target, object *view);
