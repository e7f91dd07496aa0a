/*
** graphics/input/input_state.h
** The keys held and the pointer's place on the screen, as the windows
** that receive input report them. Until a window reports, no key is held
** and the pointer's place is not known.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The modifier bits now held; bit 2 is the shift key. */
qlong jkeyboard_getcurrentmodifiers(void);
/* The pointer in screen coordinates; -1 (and 0, 0) when not known. */
qerr jmouse_getposition_global(double *x, double *y);

/* What a window that received an input event reports. */
void jinput_report_modifiers(qlong modifiers);
void jinput_report_pointer(double x, double y);
/* Forgets what was reported (the last window closed). */
void jinput_forget(void);

} // extern "C"
