/*
** windows/dialogs/color_panel.h
** The colour panel as the rest of the system reaches it: one receiver
** object hears "colorchanged" (a pointer to four doubles: red, green,
** blue, alpha) for each change the user makes and "panelclosing" when the
** panel closes. A guard keeps a colour set from here from being echoed to
** the receiver, and the receiver's own reaction to a change from feeding
** back into the panel. Colours are the drawing layer's jrgba.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

namespace qor {
class ColorPanelWindow;
}

extern "C" {

void cocoa_utils_colorpanel_init(object *receiver);
void cocoa_utils_colorpanel_show(const jrgba *colour, qlong showalpha);
void cocoa_utils_colorpanel_setcolor(const jrgba *colour);

} // extern "C"

namespace qor {
/* The panel's window once shown; null before. */
ColorPanelWindow *colorpanel_window();
/* Closes the panel's window for good (shut-down). */
void colorpanel_free();
} // namespace qor
