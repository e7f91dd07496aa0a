/*
** docs/lessons/scrubber.h
** The box "scrubber": the knob with which the user drags through a lesson
** movie. Its value runs 0 to 1; it tells its clients "mousedown",
** "mousedrag" and "mouseup" and leaves the seeking to them.
*/
#pragma once

#include "qor/jbox.h"

struct _scrubber {
    jbox b;
    double value; // 0 to 1
};

void scrubber_initclass();

namespace qor {

// The value of a press at x in a box of that width: the knob's centre
// rides 3.5 pixels inside either end.
double scrubber_valueat(double x, double width);

} // namespace qor
