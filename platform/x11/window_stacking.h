/*
** platform/x11/window_stacking.h
** The order the window manager keeps the application's windows in.
*/
#pragma once

#include <vector>

namespace qor::platform {

/* The managed windows from the bottom to the top, as the window manager's
   _NET_CLIENT_LIST_STACKING lists them; empty without a window manager
   that keeps the list, or without a display. */
std::vector<unsigned long> window_stacking_order();

} // namespace qor::platform
