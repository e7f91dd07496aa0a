/*
** patcherview/view/patcherview_object.h
** The patcher view's least form: a "patcherview" (nobox) that enters its
** patcher's view list and takes the box, line and patcher notifications,
** and keeps what the editing controller drives: the selected boxes and
** lines, presentation, lock and grid-snap state, the visible canvas
** rectangle, the last area it was asked to show, the box opened for
** typing and the box groups. Drawing and editing by pointer come with the view layer.
** It also keeps what its patcher asks of its window: visibility, the
** window rectangle and zoom, the requests and progress it was sent, the
** tinge of boxes selected in another view, and canvas-to-screen points.
*/
#pragma once

#include "qor/types.h"

#include <vector>

class BoxGroups;

struct patcherview {
    object v_ob;
    object *v_patcher;
    qlong v_notices; /* notifications taken so far */
    std::vector<object *> *v_selectedboxes;
    std::vector<object *> *v_selectedlines;
    char v_presentation;
    char v_locked;
    char v_gridsnap;
    double v_visible[4]; /* the visible canvas rectangle: x, y, width, height */
    double v_shown[4];   /* the last rectangle "scrollviewtoshow" asked for */
    qlong v_showcount;   /* how often it was asked */
    object *v_editbox;   /* the box "begineditbox" opened for typing */
    BoxGroups *v_groups; /* the box groups of the patcher shown */
    object *v_owner;     /* the object the view was made for, or null */
    char v_visiblef;     /* "visible" */
    char v_ownswindow;   /* "viewownswindow": not inside a box or another view */
    double v_rect[4];    /* "rect": the window's rectangle on the screen */
    double v_zoom;       /* "zoomfactor" */
    qlong v_windowcalls; /* "window" requests taken */
    qlong v_selects;     /* "select" requests taken */
    qlong v_highlight[2]; /* the edited box's selected text: start, end */
    std::vector<object *> *v_tinged;   /* boxes tinted from another view */
    std::vector<object *> *v_progress; /* boxes showing progress */
};

extern "C" {

void patcherview_initclass(void);
/* A view of the patcher, appended to its view list. */
object *patcherview_new(object *patcher);
/* The same with the object it is made for: a box view when that is the
   empty symbol's stand-in (null with boxview set), else an owner. */
object *patcherview_new_owned(object *patcher, object *owner, qlong boxview);

} // extern "C"
