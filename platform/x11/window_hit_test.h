/*
** platform/x11/window_hit_test.h
** Making a window transparent to the pointer: clicks over it reach the
** window beneath, as if it were not there, while it still shows. On X the
** window's input shape is emptied, and given back whole; or it is set to
** a list of rectangles, so that only they take the pointer.
*/
#pragma once

#include <vector>

namespace juce {
class ComponentPeer;
}

namespace qor::platform {

/* Sets the input shape of the X window (a native handle, as a peer
   gives it) on the private connection, synchronised with the server
   before it returns. False without a display or the Shape extension. */
bool window_set_transparent_to_hit_test(void *native_handle, bool transparent);

/* The same for a window peer of the toolkit. */
bool setWindowIsTransparentToHitTest(juce::ComponentPeer &peer, bool transparent);

/* A rectangle of a window's input shape, in the window's own pixels. */
struct InputRect {
    int x, y, width, height;
};

/* Sets the input shape to exactly these rectangles (none: every click
   goes through), synchronised with the server before it returns. False
   without a display or the Shape extension. */
bool window_set_input_rectangles(void *native_handle, const std::vector<InputRect> &rects);
bool setWindowInputRectangles(juce::ComponentPeer &peer, const std::vector<InputRect> &rects);

} // namespace qor::platform
