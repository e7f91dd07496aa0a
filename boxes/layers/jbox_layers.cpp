/*
** boxes/layers/jbox_layers.cpp
** What box code does with its layers: inside its paint, get, start, end
** and paint one; outside it, mark layers stale or remove them, in one
** view or in every view of its patcher. The view keeps the layers.
*/
#include "boxes/layers/box_layer.h"

#include "boxes/base/boxes_hooks.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

double device_scale(object *view) {
    double d = 1;
    // A view that leaves d untouched counts as scale 1, and so does an answer of zero or less, so
    // the pixel sizes worked out from it never collapse or turn negative on its account.
    object_method(view, gensym("getdevicescalefactor"), &d);
    return d > 0 ? d : 1;
}

double view_zoom(object *view) {
    double zoom = object_attr_getfloat(view, gensym("zoomfactor"));
    return zoom > 0 ? zoom : 1;
}

void drop_image(t_boxlayer *l) {
    // The context draws on the surface, so it goes first. Clearing both pointers makes a second
    // call harmless.
    if (l->context)
        jgraphics_destroy(l->context);
    if (l->surface)
        jgraphics_surface_destroy(l->surface);
    l->context = nullptr;
    l->surface = nullptr;
}

// The image is kept while it is current and has the pixel size asked.
bool current(t_boxlayer *l, int pw, int ph) {
    // A size mismatch is turned into the invalid flag, so a resized, a missing and a marked image
    // all leave through the same drop below.
    if (l->surface && !l->invalid &&
        (jgraphics_image_surface_get_width(l->surface) != pw ||
         jgraphics_image_surface_get_height(l->surface) != ph))
        l->invalid = 1;
    if (!l->surface)
        l->invalid = 1;
    if (l->invalid) {
        drop_image(l);
        return false;
    }
    return true;
}

// Sends the message to the view, or to each view of the box's patcher in
// order; the last answer is the answer.
void *each_view(object *box, object *view, symbol *message, symbol *name) {
    auto send = [&](object *v) {
        return name ? object_method(v, message, box, name) : object_method(v, message, box);
    };
    // A given view gets the message alone. Without one, views are asked for by index from 0 until
    // the patcher answers null; a box without a patcher yields null.
    if (view)
        return send(view);
    object *p = jbox_get_patcher(box);
    void *answer = nullptr;
    for (qlong i = 0; p; i++) {
        auto *v = static_cast<object *>(
            object_method(p, gensym("getnthview"), reinterpret_cast<void *>(i)));
        if (!v)
            break;
        answer = send(v);
    }
    return answer;
}

} // namespace

extern "C" {

t_boxlayer *jbox_get_layer(object *box, object *view, symbol *name) {
    if (!box || !view || !name)
        return nullptr;
    return static_cast<t_boxlayer *>(object_method(view, gensym("getboxlayer"), box, name));
}

// Returns a context only when the image has to be drawn anew. Null means either that the kept
// image is still good or that none could be made, so callers skip the drawing and still try
// jbox_paint_layer.
t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width,
                              double height) {
    t_boxlayer *l = jbox_get_layer(box, view, name);
    if (!l)
        return nullptr;
    const double d = device_scale(view);
    // Each zero dimension is filled in separately from the box's rectangle in this view.
    if (width == 0 || height == 0) {
        qrect r{};
        jbox_get_rect_for_view(box, view, &r);
        width = width == 0 ? r.width : width;
        height = height == 0 ? r.height : height;
    }
    l->zoom = view_zoom(view);
    // The image is never rendered above 4 times, while zoom keeps the real factor for the paint to
    // compare. At zoom 6 and device scale 2, a width of 100 gives 100 * 4 * 2 = 800 pixels.
    l->scale = std::min(l->zoom, 4.0);
    const int pw = int(width * l->scale * d);
    const int ph = int(height * l->scale * d);
    if (current(l, pw, ph))
        return nullptr;
    // Tested after current(), so a layer shrunk to nothing has already lost its old image.
    if (pw <= 0 || ph <= 0)
        return nullptr;
    l->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, pw, ph);
    if (!l->surface)
        return nullptr;
    l->width = width;
    l->height = height;
    l->invalid = 0;
    l->context = jgraphics_create_zoomed(l->surface, l->scale * d);
    return l->context;
}

qerr jbox_end_layer(object *box, object *view, symbol *name) {
    t_boxlayer *l = jbox_get_layer(box, view, name);
    if (!l || !l->context)
        return QERR_GENERIC;
    // Only the context goes; the surface stays for painting. A second call finds no context and
    // returns the error.
    jgraphics_destroy(l->context);
    l->context = nullptr;
    return QERR_NONE;
}

qerr jbox_paint_layer(object *box, object *view, symbol *name, double x, double y) {
    t_boxlayer *l = jbox_get_layer(box, view, name);
    auto current_context = qor::boxes_hooks().view_jgraphics;
    t_jgraphics *g = l && l->surface && current_context ? current_context(view) : nullptr;
    if (!g)
        return QERR_GENERIC;
    const double d = device_scale(view);
    // Zoom up to 4 on a device scale of 1 needs no resampling. Otherwise the pixel rectangle is
    // fitted to the unscaled size: at zoom 6, 400 pixels cover a width of 100.
    if (l->scale == l->zoom && d == 1) {
        jgraphics_translate(g, x, y);
        jgraphics_image_surface_draw_fast(g, l->surface);
        jgraphics_translate(g, -x, -y);
    } else {
        const qrect source = {0, 0, l->width * l->scale * d, l->height * l->scale * d};
        jgraphics_image_surface_draw(g, l->surface, source, {x, y, l->width, l->height});
    }
    return QERR_NONE;
}

void *jbox_invalidate_layer(object *box, object *view, symbol *name) {
    if (!box)
        return nullptr;
    // Without a name, a different message marks all the box's layers in the view, or in each view
    // when view is null.
    return name ? each_view(box, view, gensym("invalidateboxlayer"), name)
                : each_view(box, view, gensym("invalidateallboxlayers"), nullptr);
}

void *jbox_remove_layer(object *box, object *view, symbol *name) {
    return box ? each_view(box, view, gensym("removeboxlayer"), name) : nullptr;
}

} // extern "C"
