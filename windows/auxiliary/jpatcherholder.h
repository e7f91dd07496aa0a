/*
** windows/auxiliary/jpatcherholder.h
** The patcher holder: class "jpatcherholder", a window a patcher view can
** be made with instead of a document window. It shows the view's canvas
** in a rounded, always-on-top, modal window and screens every pointer and
** key action on a box through a handler object, which says what the
** action means (see patcher_click_screen.h). It closes on a click outside,
** on losing the keyboard focus, or when the handler says so.
*/
#pragma once

#include "qor/types.h"

class JPatcherHolderComponent;

extern "C" {

typedef struct _jpatcherholder {
    object h_ob;
    object *h_view;                    /* not owned */
    object *h_target;                  /* told "showtarget" on closing; not owned */
    JPatcherHolderComponent *h_window; /* owned */
    void *h_obex;
} t_jpatcherholder;

/* Registers the class in "nobox", once. Made with the view, the target
   and the handler as three object atoms, none null; otherwise nothing is
   made. */
void jpatcherholder_initclass(void);

} // extern "C"
