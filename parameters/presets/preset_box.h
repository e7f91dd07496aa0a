/*
** parameters/presets/preset_box.h
** The "preset" box class, and its drawing and pointer handling.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

extern "C" {

/* Registers "preset" in the box name space. */
void jpreset_initclass(void);

} // extern "C"

namespace qor {

struct PresetBox;

// The grid: columns and rows of a box w by h; the slot under a point.
void preset_grid(const PresetBox *x, double w, double h, qlong *columns, qlong *rows);
qlong jpreset_pt2index(const PresetBox *x, const qrect *rect, double px, double py);

void jpreset_paint(PresetBox *x, object *view);
void jpreset_mousedown(PresetBox *x, object *view, qpt pt, qlong modifiers);
void jpreset_mouseup(PresetBox *x, object *view, qpt pt, qlong modifiers);
void jpreset_mousemove(PresetBox *x, object *view, qpt pt, qlong modifiers);
void jpreset_mouseleave(PresetBox *x, object *view, qpt pt, qlong modifiers);

} // namespace qor
