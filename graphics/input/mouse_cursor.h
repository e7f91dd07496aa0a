/*
** graphics/input/mouse_cursor.h
** The toolkit cursor of a cursor kind (the toolkit's standard cursor
** numbered one higher; any kind out of range the normal arrow), for
** components that set their cursors themselves.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

juce::MouseCursor mouse_cursor(long type);

} // namespace qor
