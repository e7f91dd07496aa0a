/*
** platform/x11/x_connection.h
** The process's private Xlib connection, apart from the toolkit's (which
** belongs to the message thread): any thread may speak on it, one at a
** time under its lock. Key state, window stacking and cursor hiding use it.
*/
#pragma once

#include <functional>
#include <string>

namespace qor::platform {

/* Runs fn with the connection (an Xlib Display*) while holding its lock,
   opening it when needed; false, without calling fn, when no display can
   be opened. X errors on this connection are ignored, since a window may
   vanish between two requests. The first open also sets the process's X
   error handler: errors on other connections (the toolkit's) go to the
   handler set before it, or, where that was Xlib's own (which ends the
   process), each kind is told once on standard error and the program goes on. */
bool with_x_connection(const std::function<void(void *display)> &fn);

/* The display the connection speaks to from now on (empty: the one
   $DISPLAY names); the old connection is closed, which also ends what the
   server keeps for it (a hidden cursor). */
void x_connection_use_display(const std::string &name);

} // namespace qor::platform
