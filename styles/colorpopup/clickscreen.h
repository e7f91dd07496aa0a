/*
** styles/colorpopup/clickscreen.h
** "clickscreen": a transparent box that hands its presses and releases to
** its "listener" as "clickscreen_mousedown" and "clickscreen_mouseup"
** (listener, box, view, modifiers, x, y).
*/
#pragma once

extern "C" {

void clickscreen_initclass(void);

} // extern "C"
