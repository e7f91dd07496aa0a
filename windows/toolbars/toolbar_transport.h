/*
** windows/toolbars/toolbar_transport.h
** The transport button's object: its record, the clock function that
** wakes at each next beat, and the drawing of the ring.
*/
#pragma once

#include "windows/toolbars/toolbar_control_component.h"

#include "qor/clock.h"
#include "qor/itm.h"
#include "qor/qelem.h"

struct t_toolbartransport {
    t_toolbaritemobject common;
    itm *transport; /* referenced */
    qorclock *clock;
    qelem *repaint; /* repaints on the main thread */
    qlong repaints; /* times the queue element ran */
};

/* Ticks from `ticks` to the next multiple of `beat`; 0 for no beat. */
double toolbartransport_nextbeat_ticks(double ticks, double beat);
/* The clock's function: sets the queue element and, while the transport
   runs, wakes again at the next beat. Any thread; allocates nothing. */
void toolbartransport_tick(t_toolbartransport *x);
/* The ring of n segments with beat lit while running, and the play or
   pause sign, centred in a width x height area. */
void toolbar_transport_paint(juce::Graphics &g, int width, int height, bool running, int n, int beat,
                             juce::Colour ring, juce::Colour lit, juce::Colour background);

namespace qor {

void toolbar_transport_initclass();

} // namespace qor
