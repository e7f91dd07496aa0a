/*
** styles/colorpopup/colorpopup_boxes.h
** Placing the pop-up's boxes and lines in its patcher.
*/
#pragma once

extern "C" {

typedef struct _colorpopup t_colorpopup;

void colorpopup_makeboxes(t_colorpopup *x);

} // extern "C"
