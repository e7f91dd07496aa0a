/*
** windows/frame/drawercontroller.h
** The drawer controller: one object of class "drawercontroller" (in
** "nobox") for each patcher view that lives in a window of its own. It
** decides what the window's drawer shows, one patcher view at a time
** chosen by tab (info window, reference page, console, mappings, search),
** makes the views of those tabs on first use and asks its owner view to
** show them ("opendrawerwithpatcherview"). It also defines the drawer's
** preferences. Main thread only.
**
** Owner-view messages it relies on: "currenttabpatcherview" (out object:
** the view of the window's current tab), "opendrawerwithpatcherview"
** (a view), "deactivatedrawerview" (the owner view itself), the
** attributes "patcher", "selectedboxes" and "drawerwidth", and the
** "dialog" command's enabler. A patcher's associated object (its answer
** to "getassoc") may list its own tabs in the attribute "drawertabs" and
** take over tab clicks with "drawertabclicked" (owner view, title symbol,
** qlong *handled).
**
** The views of the tabs come through the frame's hook table from the
** folders above; a tab whose service is not built yet shows no view.
** Attribute getters and setters use the long and symbol types the patcher
** view's own attributes use.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

struct t_drawercontroller {
    object d_ob;
    object *d_owner;      /* the patcher view the controller belongs to; attached */
    object *d_qorwindow;  /* the console's drawer view, made on first use */
    object *d_inspector;  /* the info window's view of the last opening; not closed here */
    object *d_reference;  /* the reference bar's view */
    object *d_mappings;   /* the parameter mappings view */
    object *d_search;     /* the sidebar search view */
    object *d_activeview; /* "activeview": what the drawer shows; attached */
    symbol *d_activeviewname; /* "activeviewname": the title of the tab shown */
    qlong d_drawerwidth;  /* "drawerwidth": read and written through its own methods */
};

/* The tab titles, in this order; "Qor" is the console. */
enum {
    DRAWER_TAB_INSPECTOR,
    DRAWER_TAB_REFERENCE,
    DRAWER_TAB_QORWINDOW,
    DRAWER_TAB_LESSONS,
    DRAWER_TAB_SNAPSHOTS,
    DRAWER_TAB_MAPPINGS,
    DRAWER_TAB_SEARCH,
    DRAWER_TAB_COUNT
};

extern "C" {

extern qorclass *s_drawercontroller_class;
/* The translated titles, filled by the class's registration. */
extern symbol *s_drawercontroller_titles[DRAWER_TAB_COUNT];
/* The preferences "newpatchershowsdrawer" and "helppatchershowsdrawer". */
extern char s_drawercontroller_newpatchershowsdrawer;
extern char s_drawercontroller_helppatchershowsdrawer;
/* The preference "drawerwidth": the width of drawers whose view has none
   of its own. */
extern qlong s_drawercontroller_width;

/* Registers the class and its attributes, fills the titles and defines
   the preferences; again does nothing. */
void drawercontroller_initclass(void);
/* A new controller attached to the view, registering the class on first
   use; null when it cannot be made. */
object *drawercontroller_new(object *view);
/* Detaches, and closes the console, reference, mappings and search views
   it holds. */
void drawercontroller_free(t_drawercontroller *x);
/* "free" from the active view forgets it; from the owner view forgets
   the owner; anything else is ignored. */
void *drawercontroller_notify(t_drawercontroller *x, symbol *sender_name, symbol *message,
                              void *sender, void *data);
/* The tab to open first: the info window's when the owner's "dialog"
   command is enabled, else the console's. */
symbol *drawercontroller_defaulttab(t_drawercontroller *x);
/* Opens a tab by title; an associated object that handles the click
   takes it over. */
void drawercontroller_clicked(t_drawercontroller *x, symbol *title);
/* Opens the info window's tab and answers its view (null when none). */
object *drawercontroller_inspector(t_drawercontroller *x, qlong editname);
void drawercontroller_reference(t_drawercontroller *x);
void drawercontroller_qorwindow(t_drawercontroller *x);
void drawercontroller_mappings(t_drawercontroller *x);
void drawercontroller_search(t_drawercontroller *x);
/* The snapshot window of the owner view, as a sidebar. */
void drawercontroller_snapshots(t_drawercontroller *x);
/* Asks the owner view to show the view in its drawer; nothing without an
   owner or a view. */
void drawercontroller_openview(t_drawercontroller *x, object *view);
/* Defines the three preferences on the application object's class once
   it exists. */
void drawercontroller_initpreferences(void);

} // extern "C"
