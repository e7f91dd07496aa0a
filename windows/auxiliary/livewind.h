/*
** windows/auxiliary/livewind.h
** The host device window: class "livewind", the window object a patcher
** view makes when its patcher runs as a device inside an outside host.
** It answers the document window's messages and shows the view's frame
** embedded into a native window of the host ("windowhandle": the host
** window's X id, stored as the object pointer's value), placed and cut by
** the host's "devicerects" and zoomed by its "scalefactor".
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

class LiveDeviceComponent;

extern "C" {

typedef struct _livewind {
    object w_ob;
    LiveDeviceComponent *w_component; /* owned */
    object *w_assoc;                  /* "assoc": the view, read-only */
    /* "devicerects": the device's x, y, full width and height in the host
       window, then the visible part's offset x, y, width and height. */
    int64_t w_devicerects[8];
    qlong w_devicerectscount;
    double w_scalefactor;  /* "scalefactor": the zoom the host asks for */
    object *w_windowhandle; /* "windowhandle": the host window to attach to */
    void *w_obex;
} t_livewind;

/* Registers the class in "nobox", once. */
void livewind_initclass(void);
/* Needs the view as the first atom (an object, not null), else null. */
void *livewind_new(symbol *name, qlong argc, atom *argv);
void livewind_free(t_livewind *x);
/* The component for the view: at the view's "windowrect" when its x or y
   is nonzero, else only at its size. */
void livewind_makewind(t_livewind *x);

} // extern "C"
