/*
** windows/toolbars/toolbar_meter.h
** The audio items of the toolbar: the output level meter with its gain
** slider, and the audio on/off button. Both talk to the mixer owner the
** window's top-level patcher keeps; the meter makes its mixer objects by
** class name on first need. What depends on numbers alone is here for
** the tests: the gain law, the level of a decibel reading and the lit
** segments of a meter column.
*/
#pragma once

#include "windows/toolbars/toolbar_control_component.h"

#include <vector>

/* Slider position p (0..127) to gain, (p/100)^k, and back. */
double toolbarmeter_gain(double position);
double toolbarmeter_position(double gain);
/* A peak reading in dB as a meter level, 0..127 (+4 above 0 dB). */
int toolbarmeter_level(double db);

/* One 4-pixel segment of a meter column of height hb from its top. */
struct MeterSegment {
    int top;    /* where it is filled from */
    int height; /* 3 below a one-pixel line, or 4 */
    bool line;  /* a background line at `top - 1` */
    bool lit;
    bool bright;
};
std::vector<MeterSegment> toolbarmeter_segments(int hb, int level);

/* The mixer owner of the view's top-level patcher, or null. */
object *toolbar_mixer_owner(object *view);

namespace qor {

void toolbar_meter_initclasses();

} // namespace qor
