/*
** platform/x11/window_activation.h
** Bringing another process's window to the front through the window
** manager.
*/
#pragma once

#include <sys/types.h>

namespace qor::platform {

/* Asks the window manager to activate a top-level window whose _NET_WM_PID
   is pid: 0 when one was found, -1 without such a window or without a
   display. */
int activate_process_window(pid_t pid);

/* Whether a window's _NET_WM_PID is pid (display: an Xlib Display*,
   window and pid_atom: X ids), on a connection whose caller keeps X
   errors from ending the process. */
bool window_has_pid(void *display, unsigned long window, unsigned long pid_atom, pid_t pid);

} // namespace qor::platform
