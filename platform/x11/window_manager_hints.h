/*
** platform/x11/window_manager_hints.h
** What a document window tells the window manager about itself beyond
** what the toolkit says: that it floats above the documents as a tool
** panel, and that it wants the whole screen.
*/
#pragma once

namespace qor::platform {

/* Makes the top-level window a utility window kept above the others
   (_NET_WM_WINDOW_TYPE_UTILITY, _NET_WM_STATE_ABOVE), or a normal one
   again. Window managers read both when a window is mapped, so this is
   set before the window is shown; the server holds it when this returns.
   0 when set, -1 without a display or a window. */
int set_window_floating(unsigned long window, bool floating);

/* Asks the window manager to put the mapped window into full screen
   (_NET_WM_STATE_FULLSCREEN) or out of it. 0 when asked, -1 without a
   display or a window. Without a window manager nothing changes. */
int request_window_fullscreen(unsigned long window, bool fullscreen);

} // namespace qor::platform
