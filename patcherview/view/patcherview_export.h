/*
** patcherview/view/patcherview_export.h
** A PNG file of a patcher view's canvas, for the application object's
** "exportimage".
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Writes the image at `dpi` (0 or less: the "export_dpi" preference) of
   `region` (x, y, width, height; null or empty: the selected boxes, else
   every box) with the dpi recorded in the file. A null or empty file name
   asks for one with a save dialog proposing "<patcher name>.png" in the
   patcher's folder; a given name is resolved as the file system's path
   names are. The file is replaced whole. 0 when written; an empty patcher
   is posted and answers -1, as do a cancelled dialog and a refused size. */
qerr patcherview_doexportimage(object *view, const char *filename, qlong dpi,
                               const double *region);

} // extern "C"
