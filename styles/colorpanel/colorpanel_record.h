/*
** styles/colorpanel/colorpanel_record.h
** The record of the one colour panel object, shared by the hub, its
** proxies and its mouse-track timer.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

namespace qor {
class ColorPanelMouseTrackTimer;
}

struct _colorpanel {
    object ob;
    void *obex;
    // The attached client (a colour proxy, or whatever attached through
    // colorpanel_enable); null when none. Picks go to it, else to the
    // selection of the front patcher window.
    object *client;
    // The colour last given to the panel.
    jrgba color;
    // Set while the panel is open through this hub.
    char shown;
    // Set while the mouse-track timer runs for a gesture.
    char tracking;
    // Made on first need and kept.
    qor::ColorPanelMouseTrackTimer *timer;
};

namespace qor {

/* The panel object, or null before colorpanel_initclass. */
_colorpanel *colorpanel_record();

} // namespace qor
