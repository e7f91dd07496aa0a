/*
** objects/widgets/widget_view.h
** The one view a widget box listens to: the view it is shown in now. A
** box shown in another view stops hearing the last one, so a view that
** goes away never reaches a box that no longer draws in it.
*/
#pragma once

#include "qor/registry.h"
#include "qor/symbol.h"

namespace qor {

inline void widget_follow_view(void *x, object *&current, object *view) {
    if (current == view)
        return;
    if (current)
        object_detach_byptr(x, current);
    current = view;
    if (view)
        object_attach_byptr_register(x, view, gensym("nobox"));
}

inline void widget_leave_view(void *x, object *&current, object *view) {
    if (!view || view != current)
        return;
    object_detach_byptr(x, view);
    current = nullptr;
}

} // namespace qor
