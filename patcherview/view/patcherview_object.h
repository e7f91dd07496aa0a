/*
** patcherview/view/patcherview_object.h
** The patcher view: the object that shows one patcher in a window of its
** own, a tab, a drawer, a box of another patcher or a window some other
** object builds. It owns the patcher's canvas, makes or is given its
** window, and answers the document questions of its window, asking its
** owner first. What later layers of the view add (notices to the canvas,
** selection, tinges, progress, window requests) is kept in its least
** form at the end of the record.
*/
#pragma once

#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/types.h"

#include <vector>

class PatcherComponent;
class PatcherviewMouseListener;
namespace juce {
class Component;
class Graphics;
} // namespace juce

struct patcherview {
    object v_ob;
    void *v_obex;
    object *v_patcher;
    object *v_owner;
    object *v_window;     /* the window holding the view, or null */
    qlong v_windowowned;  /* 1: the view made the window and frees it */
    PatcherComponent *v_component;
    juce::Component *v_frame; /* the window frame around the canvas, or null */
    struct _jgraphics *v_jgraphics; /* the drawing context of the paint in progress */
    symbol *v_title;      /* a title set on the view itself */
    char v_visible;
    char v_locked;
    char v_autolockunselected;
    char v_operateselected;
    char v_unlockedinteraction;
    char v_presentation;
    char v_ismappingenabled; /* bit 0 MIDI mapping, bit 1 key mapping */
    char v_enablehscroll;
    char v_enablevscroll;
    char v_cleared;
    char v_skipactivateiteration; /* set by a window "exec" */
    char v_listwindow;
    char v_inwindowexec;
    char v_grid;
    char v_gridsnap;
    char v_snaptoobjects;
    char v_toolbarvisible;
    char v_active;
    char v_freeing;
    char v_showcpuusage;
    symbol *v_toolbarid;
    object *v_findmaster;
    object *v_findqelem;
    char v_findvisible[2]; /* unlocked, locked */
    qlong v_findcount;
    atom *v_findresults;
    qlong v_findsubcount;
    atom *v_findsubresults;
    qlong v_findindex; /* -1: none */
    qlong v_drawerwidth;
    double v_minimumviewspan[4];
    std::vector<PatcherviewMouseListener *> *v_mouselisteners; /* made on first use */
    object *v_drawercontroller;
    object *v_keydelegate;
    std::vector<object *> *v_tempwindows; /* not owned */
    object *v_explorertarget;
    object *v_captionowner;
    char v_fitinwindow;
    char v_overridelockedcommandenable;
    char v_drawer_cantresize; /* the drawer's divider does not drag */
    object *v_commandqelem; /* "set" schedules one command refresh */
    qlong v_selinfostamp;
    qlong v_selinfo[23];
    qlong v_selinfofills; /* how often the summary was refilled */
    char v_consolehasrows;
    char v_consoleerror;
    object *v_mapping_ctx_box;

    char v_counted; /* made whole, so counted among the views alive */

    /* Least answers of the layers still to come. */
    qlong v_notices;      /* notifications taken so far */
    qlong v_commandrefreshes; /* command refreshes run */
    double v_shown[4];       /* the last rectangle "scrollviewtoshow" asked for */
    qlong v_showcount;       /* how often it was asked */
    object *v_editbox;       /* the box "begineditbox" opened for typing */
    qlong v_windowcalls;     /* "window" requests taken */
    qlong v_selects;         /* "select" requests taken */
    qlong v_highlight[2];    /* the edited box's selected text: start, end */
    std::vector<object *> *v_tinged;   /* boxes tinted from another view */
    std::vector<object *> *v_progress; /* boxes showing progress */
};

extern "C" {

void patcherview_initclass(void);
/* The constructor, made by name in "nobox": (patcher) for the patcher's
   own window, (patcher, owner), (patcher, the empty symbol) for a view
   with no window, (patcher, window class, arguments...) such as
   (patcher, "jwind", window) for a view in an existing window. Null
   without a patcher first or when memory runs out. */
void *patcherview_new(symbol *s, qlong argc, atom *argv);
void patcherview_free(patcherview *x);

/* Visibility and activation. */
void patcherview_dovisible(patcherview *x, qlong front);
void patcherview_invis(patcherview *x);
void patcherview_activate(patcherview *x, int16_t active);
/* A patcher walk's step when a view turns active (arg 1) or inactive (arg
   0): tells an object of the class "active" through its "int" method. */
qlong patcherview_activate_iterfun(void *arg, object *o);
void patcherview_setpresentation(patcherview *x, qlong on);
void patcherview_updatetitle(patcherview *x);
void patcherview_vudoredirozevezaruzuvuvi(patcherview *x);
/* The view's scroll-bar flags, as 0 or 1; the viewport shows its bars
   when needed after them. */
void patcherview_setenablescrollbars(patcherview *x, qlong h, qlong v);
/* The zoom steps the menus offer, in percent: 9 of them. */
void patcherview_get_zoomtable(object *view, int *count, int **values);
/* A pinch asks to zoom around a canvas point; views do not zoom so. */
void patcherview_zoom_aroundpoint(object *view, double zoom, double x, double y);
/* Schedules one refresh of the view's commands. */
void patcherview_commandupdate_schedule(patcherview *x);

/* The window title the view shows (the "title" attribute). */
symbol *patcherview_gettitle(patcherview *x);

/* The frame's toolbar for a bit: 1 left, 2 top, 4 right, 8 bottom; null
   for another value or without a frame. */
juce::Component *patcherview_getpatchertoolbarcomponent(patcherview *x, qlong bit);
void patcherview_unlockunpinnedtoolbar(patcherview *x, qlong bit);
/* Stores the bits of the frame's unpinned toolbars in the patcher's
   "toolbars_unpinned_last_save". */
void patcherview_update_jpatcher_toolbars_unpinned_last_save_attr(patcherview *x);

/* Opens the find state: shows the root view's find bar with this view,
   or a locked view's "findmaster" that answers "showfind", as the bar's
   master. Nothing without a frame or master. */
void patcherview_find(patcherview *x);
/* Frees the boxes and subpatchers found; both counts become 0. */
void patcherview_clearsearchresults(patcherview *x);

/* Shows the root view in front; 0 once this view's tab of the root
   view's frame is the current tab, -1 when it is in no tab or has no
   window. */
qlong patcherview_showtab(object *view);
/* Puts the text into the "sidebarsearchbar" toolbar item when it is a
   "toolbarsearchbar": 1, else 0. */
qlong patcherview_setsearchbartext(object *view, const char *text);
/* The file browser's slide-out shown for the view: shrunk when bit 0 of
   how is set, else freed. */
void patcherview_hideslideouts(object *view, qlong how);
/* The object under "##mixerpatcherowner##" of the top patcher, or null. */
object *patcherview_getmixerpatcherowner(object *view);

/* The views alive now. */
qlong patcherview_instancecount(void);

/* Closes the frame's drawer, puts its view away and activates the view of
   the current tab. Nothing without a view or frame. */
void patcherview_closepatcherdrawer(object *view);
/* Opens a sidebar tab through function(controller, argument), or closes
   the drawer when that tab is open already (unless force). */
void patcherview_togglesidebar(object *view, void (*function)(object *, void *), void *argument,
                               symbol *tabname, qlong force);

} // extern "C"

/* Painters over toolbar icons, w by h pixels. A badge: a circle of
   diameter 0.33 w at (0.6 w, 0.1 h) in the named interface colour,
   outlined in "toolbar_background_active". A progress bar of percent
   (0 to 100) along 0.8 w from (0.1 w, 0.725 h), 4 high, in the named
   colour over the colour brightened, or cyan over sky blue when the
   colour is null. */
void patcherview_drawbadge(object *view, symbol *command, juce::Graphics &g, int w, int h,
                           symbol *colour);
void patcherview_drawprogress(object *view, symbol *command, juce::Graphics &g, int w, int h,
                              long percent, symbol *colour);

namespace qor {

/* The view that the patcher layer makes for a patcher: with no window
   when `boxview` (a box shows it), for its owner when one is given,
   else in a window of its own. */
object *patcherview_make(object *patcher, object *owner, qlong boxview);
/* The least form's parts of the class: what later layers answer. */
void patcherview_least_initclass(qorclass *c);
/* The document's notices and the view's "notify". */
void patcherview_notify_initclass(qorclass *c);
/* Points between canvas and screen, scrolling. */
void patcherview_geometry_initclass(qorclass *c);
/* The view's, window's, saved and visible rectangles, the canvas span,
   zoom to fit; each getter leaves the rectangle as it was when a part it
   needs is missing. */
void patcherview_rects_initclass(qorclass *c);
void patcherview_getrect(patcherview *x, qrect *r);
void patcherview_setrect(patcherview *x, const qrect *r);
void patcherview_getwindowrect(patcherview *x, qrect *r);
void patcherview_setwindowrect(patcherview *x, const qrect *r);
void patcherview_getsaverect(patcherview *x, qrect *r);
void patcherview_getviewspan(patcherview *x, qrect *r);
void patcherview_getvisiblecanvasrect(patcherview *x, qrect *r);
void patcherview_setvisiblecanvasrect(patcherview *x, const qrect *r);
bool patcherview_least_alloc(patcherview *x);
void patcherview_least_free(patcherview *x);
/* The class's messages and attributes of visibility, the document, the
   window; registered once with the class. */
void patcherview_visibility_initclass(qorclass *c);
void patcherview_document_initclass(qorclass *c);
void patcherview_attributes_initclass(qorclass *c);
/* Mouse listeners, file drags for the owner, the event-context parameter. */
void patcherview_listeners_initclass(qorclass *c);
void patcherview_listeners_free(patcherview *x);
/* The side drawer's messages and its "patcherdraweropen" attribute. */
void patcherview_drawer_initclass(qorclass *c);
/* The canvas ("patchercomponent") and its box components' layers. */
void patcherview_boxlayers_initclass(qorclass *c);
/* The window's tabs: the view in front, the documentation tab's menu. */
void patcherview_tabs_initclass(qorclass *c);
/* The view's frame, else its root view's; null when neither has one. */
juce::Component *patcherview_getframe(patcherview *x);
/* Forwarding to the window, the components around and in the canvas,
   temporary windows, click screens. */
void patcherview_window_initclass(qorclass *c);
/* The toolbars' messages; the "toolbarid" and "toolbarvisible" setters. */
void patcherview_toolbars_initclass(qorclass *c);
qerr patcherview_settoolbarid(patcherview *x, object *attr, qlong argc, atom *argv);
qerr patcherview_settoolbarvisible(patcherview *x, object *attr, qlong argc, atom *argv);
/* The find bar's messages; the find queue element's search; whether the
   root view's frame shows the find bar. */
void patcherview_find_initclass(qorclass *c);
void patcherview_search(void *view, void *unused);
bool patcherview_find_visible(patcherview *x);
/* "paintovericon". */
void patcherview_icons_initclass(qorclass *c);

} // namespace qor
