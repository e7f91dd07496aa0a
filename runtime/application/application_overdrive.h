/*
** runtime/application/application_overdrive.h
** Overdrive, scheduler work on the timer thread: the switch the
** "overdrive" preference runs, the setting of that preference, and the
** holds that code takes to keep clocks where it wants them for a while.
*/
#pragma once

#include "qor/types.h"

namespace qor {

/* Switches the scheduler and records the wanted and current state. */
void qor_overdrive(qlong value);
/* Sets the application's "overdrive" preference, which runs the switch. */
void qor_setoverdrive(qlong value);
/* A hold turns overdrive to `flag`; nested holds can turn it on, not
   off. The last release restores the state from before the first hold. */
void qor_lockoverdrive(qlong flag);
void qor_unlockoverdrive(qlong flag);
/* The tracer's hold and its release (the scheduler's overdrive seams). */
void application_trace_hold();
void application_trace_release();

} // namespace qor
