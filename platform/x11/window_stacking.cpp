/*
** platform/x11/window_stacking.cpp
** The stacking order from the root window's _NET_CLIENT_LIST_STACKING,
** read on the private connection.
*/
#include "platform/x11/window_stacking.h"

#include "platform/x11/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qor::platform {

// The callback fills order while with_x_connection holds its non-recursive mutex, so this must not
// be called from inside another such callback.
std::vector<unsigned long> window_stacking_order() {
    std::vector<unsigned long> order;
    with_x_connection([&order](void *display) {
        Display *d = static_cast<Display *>(display);
        const Atom list = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", True);
        if (list == None)
            return;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units, so at most 65536 windows are read. A missing property
        // reports format 0, and one of another type count 0; either leaves order empty.
        if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 65536, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 32) {
            // Xlib stores each format 32 item in a long, even where that is 8 bytes wide.
            const auto *windows = reinterpret_cast<const unsigned long *>(data);
            order.assign(windows, windows + count);
        }
        if (data)
            XFree(data);
    });
    return order;
}

} // namespace qor::platform
