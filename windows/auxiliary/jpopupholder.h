/*
** windows/auxiliary/jpopupholder.h
** The pop-over window class "jpopupholder" (namespace "nobox"): the window
** a patcher view is made with when it floats beside its owner view
** instead of in a document window. Made with the view and a dictionary of
** its attributes ("ownerview", "toolbarcmd", "autodismiss",
** "followownerview", "ignorekeypresses", "positioninsidetoolbar",
** "drawarrow", "candragbackground", "clickscreenshouldblockmouse",
** "borderthickness", "bordercornersize", "bordercolor", "toolbaroffset",
** "animationtime", "animationgrowpos", "followedges"); it shows the view's
** canvas in a JPopupHolderComponent. Numbers are float32 or char as the
** attribute says; "bordercolor" is four float32 (red, green, blue, alpha).
*/
#pragma once

#include "qor/types.h"

class JPopupHolderComponent;

extern "C" {

typedef struct _jpopupholder {
    object p_ob;
    object *p_view;                     /* the view whose window this is; not owned */
    JPopupHolderComponent *p_component; /* owned */
    char p_autodismiss;                 /* taken by "vis" */
} t_jpopupholder;

/* Registers the class in "nobox", once. Made only with the view as its
   first argument (an object atom); a dictionary second is applied as
   attributes. */
void jpopupholder_initclass(void);

} // extern "C"
