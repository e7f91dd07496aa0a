/*
** platform/x11/window_manager_geometry.h
** What the window manager says about where windows go: the part of the
** screen it leaves to them (its panels and docks take the rest), and the
** frame it draws around a top-level window, which it can tell before the
** window is first mapped. Both over the private connection
** (platform/x11/x_connection.h), so any thread may ask.
*/
#pragma once

namespace qor::platform {

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

/* The work area of the current desktop (_NET_WORKAREA); false when no
   window manager gives one: then the whole screen is the windows'. */
bool window_manager_work_area(ScreenArea &area);

/* The frame around a top-level window as left, right, top and bottom
   (_NET_FRAME_EXTENTS). A window the manager has not framed yet has none,
   so when the manager offers to tell it beforehand
   (_NET_REQUEST_FRAME_EXTENTS) it is asked, and its answer awaited for at
   most wait_ms. False when no frame is known: no window manager (a window
   then has no frame), or none that answered in time. */
bool window_frame_extents(unsigned long window, int extents[4], int wait_ms);

} // namespace qor::platform
