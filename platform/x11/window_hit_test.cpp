/*
** platform/x11/window_hit_test.cpp
** Transparency to the pointer through the X Shape extension's input
** shape: no rectangles lets every click through, the default shape (none
** set) takes the whole window again, and a list of rectangles lets only
** them take the pointer.
*/
#include "platform/x11/window_hit_test.h"

#include "platform/x11/x_connection.h"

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

bool window_set_input_rectangles(void *native_handle, const std::vector<InputRect> &rects) {
    if (!native_handle)
        return false;
    const auto window = static_cast<Window>(reinterpret_cast<uintptr_t>(native_handle));
    std::vector<XRectangle> shape;
    shape.reserve(rects.size());
    for (const InputRect &r : rects) {
        // X keeps 16-bit geometry; an empty or negative rectangle adds nothing.
        if (r.width <= 0 || r.height <= 0)
            continue;
        auto clamp16 = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
        shape.push_back({static_cast<short>(clamp16(r.x, -32768, 32767)),
                         static_cast<short>(clamp16(r.y, -32768, 32767)),
                         static_cast<unsigned short>(clamp16(r.width, 0, 65535)),
                         static_cast<unsigned short>(clamp16(r.height, 0, 65535))});
    }
    bool done = false;
    with_x_connection([&](void *display) {
        Display *d = static_cast<Display *>(display);
        int event = 0, error = 0;
        if (!XShapeQueryExtension(d, &event, &error))
            return;
        XShapeCombineRectangles(d, window, ShapeInput, 0, 0, shape.empty() ? nullptr : shape.data(),
                                static_cast<int>(shape.size()), ShapeSet, Unsorted);
        XSync(d, False);
        done = true;
    });
    return done;
}

bool setWindowInputRectangles(juce::ComponentPeer &peer, const std::vector<InputRect> &rects) {
    return window_set_input_rectangles(peer.getNativeHandle(), rects);
}

} // namespace qor::platform
