/*
** windows/wind/wind_refresh.cpp
** Refreshing every window after a colour or theme change: each window,
** from the top down, is told "refresh" and redraws itself.
*/
#include "windows/wind/wind_refresh.h"

#include "windows/wind/jwind.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <vector>

namespace {

bool still_open(object *window) {
    for (qlong i = 0, n = jwind_getcount(); i < n; ++i)
        if (jwind_getat(i) == window)
            return true;
    return false;
}

} // namespace

extern "C" {

void wind_refreshall() {
    // Refreshing may open or close windows; the windows of this moment
    // are refreshed, each if it still exists.
    std::vector<object *> windows;
    for (qlong i = jwind_getcount() - 1; i >= 0; --i)
        windows.push_back(jwind_getat(i));
    symbol *refresh = gensym("refresh");
    for (object *window : windows) {
        if (!window || !still_open(window))
            continue;
        if (my_object_getmethod(window, refresh))
            object_method(window, refresh);
    }
}

} // extern "C"
