/*
** styles/colorpanel/colorpanel.h
** The colour panel as the canvas sees it.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The canvas's selection changed; the panel shows the selection's colour
   once colour choosing exists. Until then nothing follows. */
void colorpanel_notify_selection_changed(object *canvas);

} // extern "C"
