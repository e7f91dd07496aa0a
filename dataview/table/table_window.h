/*
** dataview/table/table_window.h
** A window that shows one table: a generated patcher, locked and without
** scroll bars, holding a single viewer box that fills it. The Watchpoints
** and MIDI Setup windows are made this way.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <cstddef>

namespace qor {

// The window's patcher at the rectangle (x, y, width, height) with the
// title; null when it could not be made.
object *table_window_new(const double rect[4], symbol *title);
// The viewer box of the class filling a window of that width and height,
// with the table's row colour; null when it could not be made.
object *table_window_viewer(object *window, const char *classname, double width, double height,
                            const double frgba[4]);
// A viewer's colour attribute ("brgba", "frgba" ...) at the offset, with
// its default as text.
void table_viewer_addcolour(qorclass *c, const char *name, size_t offset, const char *fallback);
// The window view's rectangle, when the window has a view of some size.
bool table_window_rect(object *window, double rect[4]);

} // namespace qor
