/*
** windows/toolbars/toolbar_simple_items.h
** The toolbar's title, calendar and caption classes, and the pieces of
** their drawing that depend on nothing but numbers.
*/
#pragma once

#include "windows/toolbars/toolbar_control_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/* One dot of the miniature month: its top-left corner and its day. */
struct CalendarDot {
    int x, y, day;
};

/* The month's dots in a width x height button, weeks from Sunday, or from
   Monday when mondayFirst. */
std::vector<CalendarDot> toolbar_calendar_dots(int year, int month, bool mondayFirst, int width, int height);
/* The title: the part up to and including the last space in bold, the
   rest in a light face after it when there is room. */
void toolbar_title_paint(juce::Graphics &g, const juce::String &text, int width, int height);

namespace qor {

void toolbar_simple_items_initclasses();

} // namespace qor
