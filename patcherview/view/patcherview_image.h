/*
** patcherview/view/patcherview_image.h
** Images of a view's canvas: a canvas rectangle at a zoom factor, one box,
** and the picture an export or a snippet stores. Each answers a new image
** surface the caller destroys, or null. Rectangles are canvas rectangles
** (qrect: x, y, width, height in the patcher's units), as elsewhere in the
** view. Main thread only.
*/
#pragma once

#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/types.h"

extern "C" {

/* The canvas rectangle at `zoom` (null or empty rectangle: the whole
   canvas); `selectedonly` shows only the selection and the lines between
   selected boxes, `option2` draws boxes without their fade. The view's
   zoom and scroll position are as they were afterwards. Null without a
   canvas, for a zoom that is not a positive number, or when the picture
   would be empty or larger than the export limit. */
t_jsurface *patcherview_dogetimage_ex(object *view, const qrect *rect, char selectedonly,
                                      char option2, double zoom);

/* The picture to export at `dpi` (below 1: the "export_dpi" preference),
   zoomed by whole steps of 72 dots per inch (never below 1.0): of `area`
   when it has a size, else of the `count` boxes in `boxes`, else of the
   selected boxes, else of the whole patcher. Sizes over the limit are
   refused with a console error before anything is drawn. */
t_jsurface *patcherview_getexportimagesurface_ex(object *view, qlong dpi, qlong count,
                                                 atom *boxes, char selectedonly, char option2,
                                                 qrect area);

} // extern "C"

namespace qor {

/* The largest side of an exported picture, in pixels. */
constexpr double kExportImageMaxSide = 16384;

/* The zoom factor of an export at `dpi` (already past the preference):
   the whole number of 72-dot steps, 1.0 for anything smaller. */
double patcherview_export_zoom(qlong dpi);

/* "getimage", "getzoomedimage" and "getboximage". */
void patcherview_image_initclass(qorclass *c);

} // namespace qor
