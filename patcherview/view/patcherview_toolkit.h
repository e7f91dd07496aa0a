/*
** patcherview/view/patcherview_toolkit.h
** The start and end of the toolkit's GUI layer for patcher views, and
** what they make: windows appear only while it runs.
*/
#pragma once

#include "patcherview/patcherview_entries.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherviewEventContextListener;

/* How long the pointer rests before a tooltip shows. */
constexpr int patcherview_tooltip_delay_ms = 700;

namespace qor {

bool patcherview_toolkit_running();
PatcherviewEventContextListener *patcherview_event_context_listener();
juce::TooltipWindow *patcherview_tooltip_window();

} // namespace qor
