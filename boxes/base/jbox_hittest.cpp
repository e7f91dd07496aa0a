/*
** boxes/base/jbox_hittest.cpp
** Which part of a box lies under a point of a view: its inlets and
** outlets while editing, the box as an editable item, its content (the
** click goes to the object), or nothing. Also the draw parameters the
** painter and the hit test share, read from the patcher's box look.
*/
#include "boxes/base/jbox_geometry.h"

#include "boxes/base/box_record.h"
#include "patcher/patchers/patcher_boxlook.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>

namespace {

// The view's state that the steps below read once.
struct ViewState {
    bool interaction;  // locked, or clicks reach objects while unlocked
    bool autolock;     // unselected boxes act as if locked
    bool presentation;
    bool selected;
    double zoom;
};

bool flag_of(object *view, const char *name) {
    return view && object_attr_getlong(view, gensym(name)) != 0;
}

bool selected_in(object *view, object *box) {
    qlong n = 0;
    atom *boxes = nullptr;
    if (!view || object_attr_getvalueof(view, gensym("selectedboxes"), &n, &boxes) != QERR_NONE)
        return false;
    bool found = false;
    for (qlong i = 0; i < n && !found; i++)
        found = boxes[i].a_type == ATOM_OBJ && atom_getobj(boxes + i) == box;
    sysmem_freeptr(boxes);
    return found;
}

ViewState read_view(object *view, object *box) {
    ViewState v{};
    v.interaction = view && (flag_of(view, "locked") || flag_of(view, "unlockedinteraction"));
    v.autolock = flag_of(view, "autolockunselected");
    v.presentation = flag_of(view, "presentation");
    v.selected = selected_in(view, box);
    double zoom = view ? object_attr_getfloat(view, gensym("zoomfactor")) : 1.0;
    v.zoom = zoom > 0 ? zoom : 1.0;
    return v;
}

bool answers(object *box, const char *name) {
    method m = object_getmethod(box, gensym(name));
    return m && m != method_false;
}

// A passive box lets an autolocked view treat a click as editing.
bool passive(jbox *b, const ViewState &v) {
    if (b->b_ignoreclick)
        return true;
    if (!v.autolock)
        return false;
    object *box = &b->b_ob;
    if (answers(box, "noautolockunselected"))
        return object_method(box, gensym("noautolockunselected")) != nullptr;
    return !answers(box, "mousedown") && !answers(box, "mt_mousedown");
}

bool inside(double x, double y, double left, double top, double width, double height) {
    return x >= left && x <= left + width && y >= top && y <= top + height;
}

// The box rectangle with its corners rounded by radius r; x and y are
// relative to its top-left corner.
bool inside_rounded(double x, double y, double w, double h, double r) {
    if (!inside(x, y, 0, 0, w, h))
        return false;
    r = std::min({r, w / 2, h / 2});
    if (r <= 0)
        return true;
    const double cx = x < r ? r : x > w - r ? w - r : x;
    const double cy = y < r ? r : y > h - r ? h - r : y;
    return std::hypot(x - cx, y - cy) <= r;
}

struct Hot {
    double mx, my; // the hot margins
    bool priority; // patch lines before boxes
};

// The inlets (or outlets) widened by half the hot margin; with patch-line
// priority an inlet never reaches above the top, an outlet never more
// than one unit below the bottom.
bool iolet_hit(object *box, bool outlet, double h, const Hot &hot, double x, double y,
               qlong *index) {
    const qlong n = outlet ? jbox_numoutlets(box) : jbox_numinlets(box);
    for (qlong k = 0; k < n; k++) {
        qrect io;
        if (jbox_ioplacement(box, nullptr, k, &io, nullptr, outlet ? 1 : 0) != QERR_NONE)
            continue;
        double top = io.y - hot.my / 2, bottom = io.y + io.height + hot.my / 2;
        if (hot.priority && !outlet)
            top = std::max(top, 0.0);
        if (hot.priority && outlet)
            bottom = std::min(bottom, h + 1);
        if (inside(x, y, io.x - hot.mx / 2, top, io.width + hot.mx, bottom - top)) {
            *index = k;
            return true;
        }
    }
    return false;
}

qlong own_hittest(object *box, object *view, double x, double y) {
    method m = object_getmethod(box, gensym("hittest"));
    if (!m || m == method_false)
        return -1;
    using Fn = qlong (*)(object *, object *, double, double);
    // A typed call: the coordinates travel as doubles.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m))(box, view, x, y) ? 1 : 0;
}

qlong body(jbox *b, const ViewState &v, double x, double y, double w, double h, double corner) {
    if (!inside_rounded(x, y, w, h, corner))
        return JBOX_HIT_NONE;
    if (v.interaction)
        return JBOX_HIT_CONTENT;
    return v.autolock && !passive(b, v) ? JBOX_HIT_CONTENT : JBOX_HIT_EDIT;
}

} // namespace

extern "C" {

void jbox_getdrawparams(jbox *b, object *, t_jboxdrawparams *params) {
    // Made on first use: box classes ask for the symbol by name.
    static symbol *const made = gensym("getdrawparams2");
    (void)made;
    if (!b || !params)
        return;
    qor::PatcherBoxLook look{};
    if (!qor::patcher_boxlook(b->b_patcher, &look))
        return;
    params->d_inletheight = float(look.inletheight);
    params->d_inletvoffset = float(look.inletoffset);
    params->d_outletheight = float(look.outletheight);
    params->d_outletvoffset = float(look.outletoffset);
    params->d_cornersize = float(look.cornersize);
    params->d_bordersize = b->b_drawsbox ? float(look.bordersize) : 0.0f;
    params->d_bordercolor = {look.bordercolor[0], look.bordercolor[1], look.bordercolor[2],
                             look.bordercolor[3]};
    params->d_boxfillcolor = {look.fillcolor[0], look.fillcolor[1], look.fillcolor[2],
                              look.fillcolor[3]};
}

qerr jbox_hittest(object *box, object *view, qlong flags, qlong *code, qlong *index, double x,
                  double y) {
    if (code)
        *code = JBOX_HIT_NONE;
    if (index)
        *index = 0;
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b || !code)
        return QERR_GENERIC;
    const ViewState v = read_view(view, box);
    t_jboxdrawparams look{};
    jbox_getdrawparams(b, view, &look);
    Hot hot{4, 3, preferences_getchar("prioritizepatchlines") != 0};
    if (flags & JBOX_HITTEST_FLIPPRIORITY)
        hot.priority = !hot.priority;
    if (v.zoom > 1.25) {
        hot.mx -= v.zoom - 1;
        hot.my -= v.zoom - 1;
    }
    const double *r = v.presentation ? b->b_presentation_rect : b->b_patching_rect;
    const double px = x - r[0], py = y - r[1], w = r[2], h = r[3];
    const bool editing_zones = !(v.autolock && !passive(b, v) && !v.selected);
    if (!v.interaction && !v.presentation && editing_zones) {
        qlong k = 0;
        if (py <= look.d_inletheight + look.d_inletvoffset) {
            if (iolet_hit(box, false, h, hot, px, py, &k)) {
                *code = JBOX_HIT_INLET;
                if (index)
                    *index = k;
                return QERR_NONE;
            }
        } else if (py >= h - look.d_outletvoffset - look.d_outletheight &&
                   iolet_hit(box, true, h, hot, px, py, &k)) {
            *code = JBOX_HIT_OUTLET;
            if (index)
                *index = k;
            return QERR_NONE;
        }
    }
    if (!inside(px, py, 0, 0, w, h)) {
        if (!v.interaction && (v.selected || v.autolock)) {
            const double m = v.autolock ? 6 : 3;
            *code = inside(px, py, -m, -m, w + 2 * m, h + 2 * m) ? JBOX_HIT_EDIT : JBOX_HIT_NONE;
        }
        return QERR_NONE;
    }
    // A contained patcher view would decide here for an autolocked box;
    // boxes show none yet, so the outline decides.
    if (v.interaction) {
        const qlong own = own_hittest(box, view, px, py);
        if (own >= 0) {
            *code = own ? JBOX_HIT_CONTENT : JBOX_HIT_NONE;
            return QERR_NONE;
        }
    }
    *code = body(b, v, px, py, w, h, look.d_cornersize);
    return QERR_NONE;
}

} // extern "C"
