/*
** boxes/messagebox/jmessage_paint.cpp
** How a message box looks: a rounded rectangle in its fill colour with
** a one-unit frame in its border colour, filled with the border colour
** while a click holds it down. The text field paints the text.
*/
#include "boxes/messagebox/jmessage.h"

#include "boxes/base/boxes_hooks.h"

#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/symbol.h"

namespace {

constexpr double kCorner = 6;

} // namespace

extern "C" {

void jmessage_paint(jmessage *x, object *view) {
    auto context = qor::boxes_hooks().view_jgraphics;
    t_jgraphics *g = context ? context(view) : nullptr;
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    jrgba fill{1, 1, 1, 1}, frame{0, 0, 0, 1};
    object_attr_getjrgba(x, gensym("bgcolor"), &fill);
    object_attr_getjrgba(x, gensym("color"), &frame);
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, kCorner, kCorner);
    jgraphics_set_source_jrgba(g, x->pressed ? &frame : &fill);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &frame);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
}

} // extern "C"
