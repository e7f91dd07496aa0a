/*
** platform/processes/debugger.h
** Whether a debugger is attached to the process, and stopping in it.
*/
#pragma once

namespace qor::platform {

/* True while a tracer (a debugger) is attached to this process. */
bool debugger_attached();

/* Stops in the attached debugger; does nothing when none is attached, so
   a document or a remote peer cannot end the process through it. */
void debugger_break();

} // namespace qor::platform
