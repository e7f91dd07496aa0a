/*
** patcherview/view/patcherview_geometry.cpp
** How a view scrolls its canvas: to a point, to show a rectangle or the
** selection; points between canvas and screen, its scroll bars, and the
** notices its canvas sends when it is resized or scrolled.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/patcher_viewport.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// What was asked is kept as well: the editing controller's callers read it.
void *scrollviewtoshow(patcherview *x, qrect *r, qlong animate) {
    if (!r)
        return nullptr;
    x->v_shown[0] = r->x, x->v_shown[1] = r->y;
    x->v_shown[2] = r->width, x->v_shown[3] = r->height;
    x->v_showcount++;
    if (x->v_component)
        x->v_component->scrollViewportToShow(r, animate != 0);
    return nullptr;
}

void *scrollto(patcherview *x, qpt *p, qlong animate) {
    if (x->v_component)
        x->v_component->scrollViewportTo(p, animate != 0);
    return nullptr;
}

void *scrollselectedobjectsintoview(patcherview *x, qlong animate) {
    if (x->v_component)
        x->v_component->scrollSelectedObjectsIntoView(animate != 0);
    return nullptr;
}

// Screen points are whole pixels; canvas points are not.
qerr canvastoscreen(patcherview *x, double cx, double cy, qlong *sx, qlong *sy) {
    if (!x->v_component)
        return QERR_GENERIC;
    int px = 0, py = 0;
    x->v_component->canvasToScreen(cx, cy, px, py);
    if (sx)
        *sx = px;
    if (sy)
        *sy = py;
    return QERR_NONE;
}

qerr screentocanvas(patcherview *x, qlong sx, qlong sy, double *cx, double *cy) {
    if (!x->v_component)
        return QERR_GENERIC;
    double px = 0, py = 0;
    x->v_component->screenToCanvas(int(sx), int(sy), px, py);
    if (cx)
        *cx = px;
    if (cy)
        *cy = py;
    return QERR_NONE;
}

void notify_attr(patcherview *x, const char *name) {
    if (void *attr = object_attr_get(x, gensym(name)))
        object_notify(x, gensym("attr_modified"), attr);
}

void *resizenotify(patcherview *x) {
    notify_attr(x, "rect");
    return nullptr;
}

void *visiblecanvasrectnotify(patcherview *x) {
    notify_attr(x, "visiblecanvasrect");
    return nullptr;
}

} // namespace

extern "C" {

void patcherview_setenablescrollbars(patcherview *x, qlong h, qlong v) {
    x->v_enablehscroll = h ? 1 : 0;
    x->v_enablevscroll = v ? 1 : 0;
    if (x->v_component && x->v_component->getViewport())
        x->v_component->getViewport()->setScrollBarsShown(x->v_enablevscroll != 0,
                                                          x->v_enablehscroll != 0, false, false);
}

// Pinch zooming is not offered: the request is taken and dropped.
void patcherview_zoom_aroundpoint(object *, double, double, double) {}

} // extern "C"

namespace qor {

void patcherview_geometry_initclass(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
    };
    cant(scrollviewtoshow, "scrollviewtoshow");
    cant(scrollto, "scrollto");
    cant(scrollselectedobjectsintoview, "scrollselectedobjectsintoview");
    cant(canvastoscreen, "canvastoscreen");
    cant(screentocanvas, "screentocanvas");
    cant(resizenotify, "resizenotify");
    cant(visiblecanvasrectnotify, "visiblecanvasrectnotify");
}

} // namespace qor
