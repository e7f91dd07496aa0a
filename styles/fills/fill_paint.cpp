/*
** styles/fills/fill_paint.cpp
** Painting with an object's fill: the fill made the source for a rect,
** optionally transformed, and a rect filled with it.
*/
#include "styles/fills/fills.h"

#include "graphics/paint/paint.h"
#include "qor/object.h"

namespace {

// The fill is read into a record first, so no lock is held while drawing.
t_jpattern *set_fill(void *x, t_jgraphics *g, symbol *attrname, qrect *rect,
                     dictionary *transform, bool *found) {
    t_fillspec spec = {};
    *found = object_attr_getfillspec(x, attrname, &spec) == QERR_NONE;
    if (!*found)
        return nullptr;
    if (transform)
        fillspec_transform(&spec, transform);
    return jgraphics_setfill_fromfillspec(g, &spec, rect);
}

bool usable(void *x, t_jgraphics *g, symbol *attrname, qrect *rect) {
    return !object_isnogood(x) && g && attrname && rect;
}

} // namespace

extern "C" {

t_jpattern *jgraphics_attr_setfill(void *x, t_jgraphics *g, symbol *attrname, qrect *rect) {
    bool found = false;
    return usable(x, g, attrname, rect) ? set_fill(x, g, attrname, rect, nullptr, &found)
                                        : nullptr;
}

t_jpattern *jgraphics_attr_setfill_transformed(void *x, t_jgraphics *g, symbol *attrname,
                                               qrect *rect, dictionary *transform) {
    bool found = false;
    return usable(x, g, attrname, rect) ? set_fill(x, g, attrname, rect, transform, &found)
                                        : nullptr;
}

void jgraphics_attr_fillrect(void *x, t_jgraphics *g, symbol *attrname, qrect *rect) {
    if (!usable(x, g, attrname, rect))
        return;
    qrect local = {0, 0, rect->width, rect->height};
    jgraphics_translate(g, rect->x, rect->y);
    bool found = false;
    t_jpattern *pattern = set_fill(x, g, attrname, &local, nullptr, &found);
    if (pattern) {
        jgraphics_rectangle(g, 0, 0, local.width, local.height);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(pattern);
    } else if (found) {
        jgraphics_rectangle_fill_fast(g, 0, 0, local.width, local.height);
    }
    jgraphics_translate(g, -rect->x, -rect->y);
}

} // extern "C"
