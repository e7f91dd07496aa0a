/*
** styles/boxes/style_boxes.h
** The box classes of the styles: "filldemo", which edits a gradient fill
** with handles on the box, and "rectbar", the bar of coloured segments the
** format palette shows for attributes set locally.
*/
#pragma once

extern "C" {

/* Once; "filldemo" is made by the style class set-up. */
void filldemo_initclass(void);
void rectbar_initclass(void);

} // extern "C"
