/*
** styles/colorpanel/colorpanel.h
** The colour panel hub: the one object between the platform's colour
** panel and the rest of the system. One client at a time (a colour proxy)
** hears the colours picked in the panel; with none, a pick recolours the
** selection of the front patcher window as one undoable "colorchange",
** and the panel follows that selection while it shows.
** Colours are the drawing layer's jrgba (four doubles, 0..1). Main thread.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

namespace qor {
class ColorSelectionSource;
}

extern "C" {

/* Registers "colorpanel" and "colorproxy" and makes the panel object,
   registered under a generated name; once. */
void colorpanel_initclass(void);

/* The shared worker behind the proxies. With a colour: the proxy becomes
   the attached client (the old one hears "paneldetaching" and is
   detached, the new one hears "panelattaching"), the colour is copied,
   then the platform panel takes it (show 0) or is shown with it and its
   opacity control (show non-zero). With a null colour: mouse tracking
   stops and the proxy, when it is the attached client, is detached.
   Returns 0. */
qlong colorpanel_enable(object *proxy, const jrgba *colour, qlong show);

/* The methods the platform panel calls: a picked colour, and the panel's
   window closing. */
void colorpanel_colorchanged(object *panel, const jrgba *colour);
void colorpanel_panelclosing(object *panel);
/* A "free" notification is taken as the panel closing; others are not. */
void colorpanel_notify(object *panel, symbol *s, symbol *msg, void *sender, void *data);

/* Starts watching the primary button for the end of a gesture. */
void colorpanel_startmousetracktimer(object *panel);

/* The canvas's selection changed: while the panel shows and no client is
   attached, it moves to the colour of the new selection. */
void colorpanel_notify_selection_changed(qor::ColorSelectionSource *canvas);

} // extern "C"

namespace qor {

/* The panel object; null before colorpanel_initclass. */
object *colorpanel_getinstance();

} // namespace qor
