/*
** styles/colorpanel/color_panel_mouse_track_timer.cpp
** The colour panel's mouse-track timer.
*/
#include "styles/colorpanel/color_panel_mouse_track_timer.h"

#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace qor {

// Polls the mouse button on each tick while tracking is set and turns its release into one
// notification; destruction stops the ticking first.
ColorPanelMouseTrackTimer::~ColorPanelMouseTrackTimer() { stopTimer(); }

void ColorPanelMouseTrackTimer::timerCallback() {
    if (!tracking || !owner || IsLeftMouseButtonDown())
        return;
    // Cleared first, so a listener that starts tracking again is not undone here.
    tracking = 0;
    object_notify(owner, gensym("colormouseup"), nullptr);
}

} // namespace qor
