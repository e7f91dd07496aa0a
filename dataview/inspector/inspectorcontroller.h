/*
** dataview/inspector/inspectorcontroller.h
** The controller of an inspector window ("inspectorcontroller", nobox):
** it follows the application's active window and the selection of that
** window's patcher view, rebuilds the inspector box when the selection
** changes, owns the window patcher with its tab bar and line, and answers
** the inspector's menu and toolbar commands. One stand-alone controller
** (the singleton, made when the inspector classes are registered) and one
** sidebar controller per window holding a patcher view, shown in that
** window's drawer. Main thread only. Internal to the program.
**
** Types: counts, flags and view indexes are qlong, as the inspector box
** takes them; inspectees arrive as object atoms.
*/
#pragma once

#include "dataview/inspector/jinspector.h"

#include "qor/types.h"

struct _dictionary;

struct inspectorcontroller {
    object ob;
    objectlist *inspectees;   /* owned; attached to, so a freed object leaves it */
    object *windowpatcher;    /* owned; attached to */
    object *windowview;       /* attached to */
    jinspector *box;          /* in the window patcher */
    object *app;              /* the object bound to "qor"; attached to */
    object *activeview;       /* the view whose selection is inspected; attached to */
    object *holder;           /* the window holding the active view; a sidebar's key */
    object *tab;              /* the tab bar box; attached to */
    char dragging;
    char intransaction;
    char checkpending;
    char attrdetails;
    char showpatcherinspector;
    object *inspectedpatcher; /* set while the patcher itself is inspected */
    qlong viewindex;
    qlong tabheight;
    struct _dictionary *savedwidths; /* column widths kept while the view is hidden; owned */
    char sidebar;
    object *line;
};

/* Registers the class (once) and makes the singleton. */
void inspectorcontroller_initclass(void);
/* The stand-alone controller, or null before the classes are registered. */
inspectorcontroller *inspectorcontroller_singleton(void);
/* The sidebar controller of a holder window, or null. */
inspectorcontroller *inspectorcontroller_forholder(object *holder);
/* The shared show-patcher-inspector flag, which new controllers start from. */
qlong inspectorcontroller_showpatcherinspector(void);
/* Toggles the controller's show-patcher-inspector flag and the shared
   one, then checks the selection. */
void inspectorcontroller_toggleshowpatcher(inspectorcontroller *x);

/* The drawer's entry: sets a controller up for the view's selected boxes,
   shows it and answers its window view. */
object *inspectorcontroller_open(object *view, long editname, long sidebar);
/* The controller (the singleton, or the sidebar controller of the view's
   holder) rebuilt for the objects; the same objects again change nothing. */
inspectorcontroller *inspectorcontroller_setup(object *view, qlong count, atom *objects,
                                               qlong sidebar);
/* Shows the window; answers its view. */
object *inspectorcontroller_vis(inspectorcontroller *x, qlong editname);
void inspectorcontroller_checkselection(inspectorcontroller *x, qlong forced);
void inspectorcontroller_activewindow(inspectorcontroller *x, object *window);
void inspectorcontroller_change_view(inspectorcontroller *x, qlong index);
void inspectorcontroller_searchtext(inspectorcontroller *x, symbol *text);
void inspectorcontroller_settitle(inspectorcontroller *x);
void inspectorcontroller_restorestate(inspectorcontroller *x);

/* The commands and their enablers (inspectorcontroller_commands.cpp). */
void inspectorcontroller_commands(struct qorclass *c);
/* The inspector box's selected row, or null (also without a box). */
attreditor *inspectorcontroller_selectedrow(inspectorcontroller *x);
