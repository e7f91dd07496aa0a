/*
** styles/colorpanel/colorproxy.h
** A colour proxy: what a colour-editing control holds to use the shared
** colour panel. Attached with a starting colour, it hears the panel's
** picks and hands them to its callback framed as a gesture, so that the
** control can make one undoable edit of a drag through the panel:
**   1 the first colour of a gesture, 2 each further colour of it,
**   3 the gesture ended (no colour), 4 the proxy was detached (no colour).
** Colours are the drawing layer's jrgba. Main thread.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

extern "C" {

/* The client's callback: its owner pointer, the phase above and the
   colour (null for phases 3 and 4). */
typedef void (*colorproxy_callback)(void *owner, qlong phase, jrgba *colour);

struct _colorproxy {
    object ob;
    void *obex;
    colorproxy_callback callback;
    void *owner;
    // 1 attached and unchanged in this gesture, 2 a gesture under way,
    // 3 the last gesture ended.
    qlong state;
};

/* Registers the "colorproxy" class (done by colorpanel_initclass). */
void colorproxy_initclass(void);

/* A new proxy, not yet attached; null before the panel's classes exist. */
object *colorproxy_new(colorproxy_callback callback, void *owner);

/* With a colour: attaches the proxy, gives the panel the colour and, with
   show non-zero, opens the panel. With a null colour: detaches the proxy
   when it is attached. Nothing while dialogs are suppressed. */
qlong colorproxy_enable(object *proxy, const jrgba *colour, qlong show);

/* The attached proxy moves the panel to the colour; others do nothing. */
void colorproxy_setcolor(object *proxy, const jrgba *colour);

/* The class's free method: the proxy leaves the panel. */
void colorproxy_free(object *proxy);

/* The panel's notifications: "panelattaching", "colorchanged" (data: the
   jrgba), "colormouseup", "paneldetaching". */
void colorproxy_notify(object *proxy, symbol *s, symbol *msg, void *sender, void *data);

} // extern "C"
