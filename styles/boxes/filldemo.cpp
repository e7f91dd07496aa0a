/*
** styles/boxes/filldemo.cpp
** The fill demonstration box "filldemo": its rectangle painted with its
** "bgcolor" fill and, in edit mode, handles for the gradient's two end
** points and its midpoint. A drag rewrites the fill as the box's own and
** tells the listeners, so that whoever shows the fill elsewhere follows.
** A point may leave the unit square; its handle then stays on the box's
** edge, where the line between the points crosses it.
*/
#include "styles/boxes/style_boxes.h"
#include "styles/fills/fills.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/fills.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace {

// Shows a fill with two draggable end points and a proportion dot, and turns each drag into a new
// "bgcolor" value on the same box. The record's fill is a working copy: read_fill takes it from
// the attribute, drags and setters change it, and rewrite_fill sends it back as a dictionary.
// Points are kept in unit coordinates and scaled to the box for drawing and hit testing. Painting
// in edit mode stores where the handles stand, and the pointer methods search and measure from
// those stored places.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH; // 67
constexpr double kHandle = 8;                                                  // a handle's square
constexpr double kPi = 3.14159265358979323846;

struct t_filldemo {
    jbox b;
    // Handles are drawn, and the pointer methods act, only while this is set.
    char editmode;
    int32_t dragged; // -1 none, 0 and 1 the points, 2 the proportion dot
    t_fillspec fill;
    // 1 for a point that lies outside the unit square.
    char outside[2];
    // Where the handles were last placed, in unit coordinates; this differs from the point itself
    // when that lies outside.
    qpt visible[2];
    // Distance between the handles in view units at the last paint in edit mode, 0 before the
    // first.
    double linelength;
    jrgba bgcolor; // the attribute's own storage; the styles hold its fill
};

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

qpt &point(t_filldemo *x, int i) { return i == 0 ? x->fill.pt1 : x->fill.pt2; }

bool in_unit_square(qpt p) { return jgraphics_ptinrect(p, qrect{0, 0, 1, 1}) != 0; }

void compute_outside(t_filldemo *x) {
    for (int i = 0; i < 2; i++)
        x->outside[i] = in_unit_square(point(x, i)) ? 0 : 1;
}

void read_fill(t_filldemo *x) {
    t_fillspec spec;
    // A failed read keeps the fill held so far.
    if (object_attr_getfillspec(x, sym("bgcolor"), &spec) == QERR_NONE)
        x->fill = spec;
    compute_outside(x);
}

// Where handle i is placed, in unit coordinates, and remembered there.
qpt visible_point(t_filldemo *x, int i) {
    if (!x->outside[i])
        return x->visible[i] = point(x, i);
    qpt a = x->fill.pt1, b = x->fill.pt2;
    // With both points outside, the line between them could miss the square altogether, so the
    // other end is moved just inside it. Only the local copies change, never the fill.
    if (x->outside[1 - i]) {
        // The other point stands, for this only, where it was last seen.
        const qpt seen{std::clamp(x->visible[1 - i].x, 0.01, 0.99), std::clamp(x->visible[1 - i].y, 0.01, 0.99)};
        (i == 0 ? b : a) = seen;
    }
    double ix = point(x, i).x, iy = point(x, i).y;
    // With the points at (0.5, 0.5) and (1.5, 0.5), the line leaves the square at (1, 0.5), and
    // the second handle goes there. When nothing crosses, the handle stays where it was last.
    if (jgraphics_line_intersects_rect(a.x, a.y, b.x, b.y, qrect{0, 0, 1, 1}, &ix, &iy))
        x->visible[i] = {ix, iy};
    return x->visible[i];
}

double box_size(t_filldemo *x, object *view, double *h) {
    qrect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    *h = r.height;
    return r.width;
}

qpt scaled(qpt p, double w, double h) { return {p.x * w, p.y * h}; }

// The proportion along the line where its dot sits, kept clear of the
// handles at both ends.
double dot_position(const t_filldemo *x, double length) {
    // The margin is 8 units expressed as a share of the line: at length 100 it is 0.08, so a
    // proportion of 0.02 is shown at 0.08 and one of 0.99 at 0.92.
    const double e = length > 0 ? 8 / length : 1;
    return x->fill.proportion < e ? e : std::min(x->fill.proportion, 1 - e);
}

// ---- painting ----

void filldemo_paint(t_filldemo *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    double h = 0;
    const double w = box_size(x, view, &h);
    qrect r{0, 0, w, h};
    // Painted from the attribute and not from the record, so a changed fill shows only after
    // rewrite_fill.
    jgraphics_attr_fillrect(x, g, sym("bgcolor"), &r);
    if (!x->editmode)
        return;
    const qpt p0 = scaled(visible_point(x, 0), w, h);
    const qpt p1 = scaled(visible_point(x, 1), w, h);
    jgraphics_set_line_width(g, 2);
    jgraphics_set_source_rgba(g, 0.8, 0.8, 0.8, 1);
    jgraphics_move_to(g, p0.x, p0.y);
    jgraphics_line_to(g, p1.x, p1.y);
    jgraphics_stroke(g);
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
    x->linelength = length;

    // At length 16 the margins of 8 from both ends meet, so a line that short has its dot in the
    // middle.
    const double t = length <= 16 ? 0.5 : dot_position(x, length);
    const qpt dot{p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t};
    jgraphics_ellipse(g, dot.x - 3, dot.y - 3, 6, 6);
    jgraphics_fill(g);

    // Drawn last, so the handles lie over the line and the dot.
    const qpt centres[2] = {p0, p1};
    for (int i = 0; i < 2; i++) {
        // A pale ring means the real point is beyond the edge; a dark one sits on the point
        // itself.
        const double grey = x->outside[i] ? 0.85 : 0.25;
        jgraphics_ellipse(g, centres[i].x - kHandle / 2, centres[i].y - kHandle / 2, kHandle, kHandle);
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_fill_preserve(g);
        jgraphics_set_source_rgba(g, grey, grey, grey, 1);
        jgraphics_stroke(g);
    }
}

// ---- the fill written back ----

void rewrite_fill(t_filldemo *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return;
    fillspec_setdictionary(&x->fill, d);
    atom a;
    atom_setobj(&a, d);
    // Through the style setter, so the fill becomes the box's own.
    object_attr_setvalueof(x, sym("bgcolor"), 1, &a);
    // The dictionary stays this function's own and goes once the setter has returned.
    object_free(d);
}

// ---- the pointer ----

bool in_handle(qpt mouse, qpt centre) {
    return jgraphics_ptinrect(mouse, qrect{centre.x - kHandle / 2, centre.y - kHandle / 2, kHandle, kHandle}) != 0;
}

int find_handle(t_filldemo *x, qpt mouse, double w, double h) {
    const qpt p0 = scaled(x->visible[0], w, h), p1 = scaled(x->visible[1], w, h);
    // The end points are tried before the dot, so a point wins where they overlap, and the first
    // point wins over the second.
    if (in_handle(mouse, p0))
        return 0;
    if (in_handle(mouse, p1))
        return 1;
    const double length = x->linelength > 0 ? x->linelength : std::hypot(p1.x - p0.x, p1.y - p0.y);
    const double t = dot_position(x, length);
    if (in_handle(mouse, {p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t}))
        return 2;
    return -1;
}

void drag_to(t_filldemo *x, object *view, qpt mouse) {
    double h = 0;
    const double w = box_size(x, view, &h);
    if (x->dragged == 2) {
        const qpt p0 = scaled(x->visible[0], w, h), p1 = scaled(x->visible[1], w, h);
        const double dx = p1.x - p0.x, dy = p1.y - p0.y, squared = dx * dx + dy * dy;
        // The mouse is projected onto the line between the handles: with these at (0, 0) and (100,
        // 0) and the mouse at (30, 12), 3000 / 10000 gives 0.3, and the distance from the line
        // does not matter. Handles on the same spot give 0 instead of a division by zero.
        x->fill.proportion =
            squared == 0 ? 0 : std::clamp(((mouse.x - p0.x) * dx + (mouse.y - p0.y) * dy) / squared, 0.01, 0.99);
    } else {
        qpt &p = point(x, x->dragged);
        // Deliberately not clamped to the square: x 250 in a box 200 wide gives 1.25, and the flag
        // set below then marks the point as outside.
        p = {w > 0 ? mouse.x / w : 0, h > 0 ? mouse.y / h : 0};
        x->fill.points = 1;
        x->outside[x->dragged] = jgraphics_ptinrect(mouse, qrect{0, 0, w, h}) ? 0 : 1;
    }
    // The outside flags have to be set by now, because this comes back through filldemo_notify,
    // which keeps them during a drag. Listeners are told only after the attribute holds the new
    // fill.
    rewrite_fill(x);
    object_notify(x, sym("fill_dictionary_changed"), nullptr);
    jbox_redraw(&x->b);
}

void filldemo_mousedown(t_filldemo *x, object *view, qpt pt, qlong) {
    if (!x->editmode)
        return;
    double h = 0;
    const double w = box_size(x, view, &h);
    // May be -1 when nothing was hit; drag_start is sent even then, and the drag method does
    // nothing.
    x->dragged = find_handle(x, pt, w, h);
    object_notify(x, sym("drag_start"), nullptr);
}

void filldemo_mousedrag(t_filldemo *x, object *view, qpt pt, qlong) {
    if (x->editmode && x->dragged >= 0)
        drag_to(x, view, pt);
}

void filldemo_mouseup(t_filldemo *x, object *view, qpt pt, qlong) {
    if (!x->editmode)
        return;
    // The last position is applied while the handle is still known, so drag_end reaches listeners
    // after the final fill.
    if (x->dragged >= 0)
        drag_to(x, view, pt);
    x->dragged = -1;
    object_notify(x, sym("drag_end"), nullptr);
}

// ---- notifications and attributes ----

void *filldemo_notify(t_filldemo *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("attr_modified") && sender == x && data &&
        static_cast<symbol *>(object_method(data, sym("getname"))) == sym("bgcolor")) {
        // A drag's own rewrite comes back here: what it wrote holds the
        // dragged point outside the square as the record does.
        const char kept[2] = {x->outside[0], x->outside[1]};
        const int dragged = x->dragged;
        read_fill(x);
        if (dragged >= 0) {
            x->outside[0] = kept[0];
            x->outside[1] = kept[1];
        }
    }
    // The base box gets every notification, those handled above included.
    jbox_notify(&x->b, s, msg, sender, data);
    return nullptr;
}

qerr angle_get(t_filldemo *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    // The y axis points down, so the sign is turned to let angles grow counter-clockwise: from
    // (0.5, 0.5) to (0.5, 0), atan2 gives -90 degrees, which becomes 90.
    const double a = std::atan2(x->fill.pt2.y - x->fill.pt1.y, x->fill.pt2.x - x->fill.pt1.x) * -180 / kPi;
    // Adding 360 first brings negative angles into the range from 0 up to 360: -45 becomes 315.
    atom_setfloat(*argv, std::fmod(a + 360, 360));
    *argc = 1;
    return QERR_NONE;
}

qerr angle_set(t_filldemo *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_BADARG;
    const double theta = -atom_getfloat(argv) * kPi / 180;
    // The points go 0.45 from the centre on opposite sides, so at every angle both stay between
    // 0.05 and 0.95 and the outside flags can be cleared untested. An angle of 0 gives (0.05, 0.5)
    // and (0.95, 0.5).
    x->fill.pt1 = {0.5 - 0.45 * std::cos(theta), 0.5 - 0.45 * std::sin(theta)};
    x->fill.pt2 = {0.5 + 0.45 * std::cos(theta), 0.5 + 0.45 * std::sin(theta)};
    x->outside[0] = x->outside[1] = 0;
    return QERR_NONE;
}

qerr points_set(t_filldemo *x, object *, qlong argc, atom *argv) {
    // A list of any other length changes nothing and reports no error.
    if (argc != 4 || !argv)
        return QERR_NONE;
    x->fill.pt1 = {atom_getfloat(argv), atom_getfloat(argv + 1)};
    x->fill.pt2 = {atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    compute_outside(x);
    rewrite_fill(x);
    jbox_redraw(&x->b);
    return QERR_NONE;
}

// ---- life ----

void *filldemo_new(symbol *, qlong argc, atom *argv) {
    dictionary *d = nullptr;
    auto *x = qor::style_box_new<t_filldemo>(g_class, kBoxFlags, argc, argv, &d);
    if (!x)
        return nullptr;
    x->editmode = 0;
    // Needed before the attributes are processed, since filldemo_notify takes 0 or more for a
    // running drag.
    x->dragged = -1;
    x->fill = t_fillspec{};
    x->fill.gradient = 0;
    x->fill.points = 1;
    x->fill.proportion = 0.5;
    x->outside[0] = x->outside[1] = 0;
    x->visible[0] = x->visible[1] = {0, 0};
    x->linelength = 0;
    x->bgcolor = {0, 0, 0, 0};
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    // Read last, when the attributes are in place, so that the record starts from the box's actual
    // fill.
    read_fill(x);
    return x;
}

void filldemo_free(t_filldemo *x) { jbox_free(&x->b); }

void make_class() {
    qorclass *c = class_new("filldemo", qor::as_method(filldemo_new), qor::as_method(filldemo_free),
                            sizeof(t_filldemo), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, qor::as_method(filldemo_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(filldemo_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(filldemo_mousedrag), "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(filldemo_mouseup), "mouseup", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(filldemo_notify), "notify", ATOM_CANT, 0);
    symbol *bgcolor = sym("bgcolor");
    class_addattr(c, attr_offset_array_new(bgcolor, sym("float64"), 4, 0, nullptr,
                                           qor::as_method(jgraphics_attr_setrgba), 0,
                                           qlong(offsetof(t_filldemo, bgcolor))));
    class_attr_addattr_parse(c, bgcolor, sym("paint"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, bgcolor, sym("style"), sym("symbol"), 0, "rgba");
    class_attr_addattr_format(c, bgcolor, sym("label"), sym("symbol"), 0, "s", gensym_tr("Fill"));
    class_attr_setfill(c, bgcolor, 0);
    class_attr_setstyle(c, bgcolor);
    class_attr_stylemap(c, bgcolor, sym("bgfillcolor"));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new(sym("editmode"), sym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(t_filldemo, editmode))));
    // The angle has no storage of its own and is worked out from the points at each read.
    class_addattr(c, attribute_new(sym("angle"), sym("float64"), 0, qor::as_method(angle_get),
                                   qor::as_method(angle_set)));
    // Reading has no getter and takes four doubles starting at pt1, so pt2 must follow it directly
    // in t_fillspec. Writing goes through points_set.
    class_addattr(c, attr_offset_array_new(sym("points"), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(points_set), 0,
                                           qlong(offsetof(t_filldemo, fill) + offsetof(t_fillspec, pt1))));
    class_addattr(c, attr_offset_new(sym("proportion"), sym("float64"), 0, nullptr, nullptr,
                                     qlong(offsetof(t_filldemo, fill) + offsetof(t_fillspec, proportion))));
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" void filldemo_initclass(void) { std::call_once(g_once, make_class); }
