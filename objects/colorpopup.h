/*
** objects/colorpopup.h
** The least colour pop-up "colorpopup" (namespace "nobox"): made with a
** colour well and flags (8: the well edits a fill, whose solid colour it
** edits), "show" (patcher view, patcher view, x, y, width, height of the
** screen rectangle as reals) shows a colour selector beside that
** rectangle. Its edits reach the well's attached objects as the well's
** transaction notifications; its attached objects hear "popuphiding" when
** it hides and "free" when it is freed.
*/
#pragma once

#include "qor/object.h"

extern "C" {

void colorpopup_initclass(void);

} // extern "C"

class ColorPopupWindow;
// The window a pop-up shows, or null (tests).
ColorPopupWindow *colorpopup_window(object *popup);
