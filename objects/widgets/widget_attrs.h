/*
** objects/widgets/widget_attrs.h
** What the small interface boxes share when they declare attributes and
** draw: a colour attribute in the inspector's colour style, a whole
** number, and a box's rectangle in the view it paints.
*/
#pragma once

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cstddef>

namespace qor::widgets {

inline void add_rgba(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, nullptr, 0, qlong(offset)));
    class_attr_addattr_parse(c, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
}

inline void add_number(qorclass *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr, qlong(offset)));
}

// The drawing context and the box's rectangle in that view; null when the
// view paints nothing now.
inline t_jgraphics *painting(object *box, object *view, qrect &r) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    return g && jbox_get_rect_for_view(box, view, &r) == QERR_NONE ? g : nullptr;
}

} // namespace qor::widgets
