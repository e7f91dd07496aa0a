/*
** styles/colors/box_colors.h
** The sixteen numbered box colours of the older colour model: slot 0
** fixed, slots 1 to 15 set by the application's "boxcolor" and kept in the
** text preference file "qorboxcolors.txt".
*/
#pragma once

#include "qor/colors.h"

extern "C" {

/* Reads "qorboxcolors.txt" from the preferences folder at start-up. */
void boxcolor_init();
/* Slot 1..15 takes the colour (others are ignored); with `save` the file
   is written at once. */
void boxcolor_setcolor(qlong slot, const t_boxcolor *color, qlong save);
/* Writes all sixteen slots to "qorboxcolors.txt"; nothing without a
   preferences folder. */
void boxcolor_saveprefs();

} // extern "C"

namespace qor {

/* Every slot back to its factory colour. */
void boxcolor_reset();

} // namespace qor
