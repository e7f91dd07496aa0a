/*
** boxes/objectbox/jnewobj_paint.cpp
** How an object box looks: its text margins (taller with the patcher's
** "tallnewobj"), and its background with a band of the border colour
** above and below the text; a failed box in the theme's failure colour.
** The text field paints the text.
*/
#include "boxes/objectbox/jnewobj.h"

#include "boxes/base/boxes_hooks.h"

#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/symbol.h"
#include "qor/textfield.h"

namespace {

double vertical_margin(object *patcher) {
    return patcher && object_attr_getlong(patcher, gensym("tallnewobj")) ? 6 : 4;
}

// A band is one unit narrower than a margin above 4, so the text keeps a
// unit of background beside it.
double band(double margin) { return margin > 4 ? margin - 1 : margin; }

} // namespace

extern "C" {

void jnewobj_settextmargins(jnewobj *x, object *patcher) {
    const double t = vertical_margin(patcher);
    if (x->b.b_textfield)
        textfield_set_textmargins(x->b.b_textfield, 4, t, 4, t);
}

void jnewobj_paint(jnewobj *x, object *view) {
    auto context = qor::boxes_hooks().view_jgraphics;
    t_jgraphics *g = context ? context(view) : nullptr;
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    double left = 4, top = vertical_margin(x->b.b_patcher), right = 4, bottom = top;
    if (x->b.b_textfield)
        textfield_get_textmargins(x->b.b_textfield, &left, &top, &right, &bottom);
    top = band(top);
    bottom = band(bottom);
    jrgba fill{x->bgcolor[0], x->bgcolor[1], x->bgcolor[2], x->bgcolor[3]};
    jrgba bands{x->b.b_color[0], x->b.b_color[1], x->b.b_color[2], x->b.b_color[3]};
    if (x->b.b_bogus)
        jcolor_getcolor(gensym("object_bogus_color"), &fill, &bands);
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_rectangle_fill_fast(g, 0, 0, r.width, r.height);
    jgraphics_set_source_jrgba(g, &bands);
    jgraphics_rectangle_fill_fast(g, 0, 0, r.width, top);
    jgraphics_rectangle_fill_fast(g, 0, r.height - bottom, r.width, bottom);
}

} // extern "C"
