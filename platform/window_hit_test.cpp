/*
** platform/window_hit_test.cpp
** Transparency to the pointer through the X Shape extension's input
** shape: no rectangles lets every click through, the default shape (none
** set) takes the whole window again.
*/
#include "platform/window_hit_test.h"

#include "platform/x_connection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdint>

namespace qor::platform {

bool window_set_transparent_to_hit_test(void *native_handle, bool transparent) {
    if (!native_handle)
        return false;
    const auto window = static_cast<Window>(reinterpret_cast<uintptr_t>(native_handle));
    bool done = false;
    with_x_connection([&](void *display) {
        Display *d = static_cast<Display *>(display);
        int event = 0, error = 0;
        if (!XShapeQueryExtension(d, &event, &error))
            return;
        if (transparent)
            XShapeCombineRectangles(d, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        else
            XShapeCombineMask(d, window, ShapeInput, 0, 0, 0 /* None */, ShapeSet);
        // The caller's next hit test must already see the new shape.
        XSync(d, False);
        done = true;
    });
    return done;
}

bool setWindowIsTransparentToHitTest(juce::ComponentPeer &peer, bool transparent) {
    return window_set_transparent_to_hit_test(peer.getNativeHandle(), transparent);
}

} // namespace qor::platform
