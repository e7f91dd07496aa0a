/*
** patcherview/view/patcherview_export.h
** A PNG image of a patcher view's canvas. Until the view draws, the image
** is the view's least picture: the patcher's background and each shown
** box as its rectangle, filled and framed in the box's colours.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Writes the image at `dpi` (0 or less: the "export_dpi" preference) of
   `region` (x, y, width, height; null or empty: every box). A null file
   name asks for one with a save dialog proposing "<patcher name>.png"; a
   relative name is in the default folder. The file is replaced whole.
   0 when written; an empty patcher is posted and answers -1. */
qerr patcherview_doexportimage(object *view, const char *filename, qlong dpi,
                               const double *region);

} // extern "C"
