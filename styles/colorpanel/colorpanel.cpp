/*
** styles/colorpanel/colorpanel.cpp
** The colour panel's link to the canvas selection. No panel exists yet,
** so a selection change has nothing to show.
*/
#include "styles/colorpanel/colorpanel.h"

extern "C" {

void colorpanel_notify_selection_changed(object *) {}

} // extern "C"
