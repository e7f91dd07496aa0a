/*
** platform/x11/child_windows.h
** Windows kept with a parent window of the same display: a floating
** window tied to its owner (the window manager keeps it above the owner
** and moves it with the owner's workspace), the parent of a window, and
** giving a window the keyboard focus. Windows are X ids; each call speaks
** on the process's private connection (x_connection.h) and does nothing
** without one.
*/
#pragma once

namespace qor::platform {

/* Ties child to parent as its transient window (WM_TRANSIENT_FOR) and
   asks the window manager to keep it above (_NET_WM_STATE_ABOVE). */
void set_transient_parent(unsigned long child, unsigned long parent);
/* Unties a window from the parent it was tied to; nothing when none. */
void clear_transient_parent(unsigned long child);
/* The window a window is tied to as its transient window, else the window
   it is embedded in (its parent in the window tree, when that is not the
   screen's root); 0 when neither. */
unsigned long parent_window(unsigned long window);
/* Raises the window and gives it the keyboard focus (and asks the window
   manager to activate it, when one runs). */
void activate_window(unsigned long window);

} // namespace qor::platform
