/*
** objects/widgets/rslider.cpp
** The "rslider" box: a range "list" a b shown as a band on a scale that
** starts at "min" and spans "size" steps, running left to right, or
** bottom to top in a box taller than wide. A press on either end of the
** range drags that end; a press elsewhere starts a new range that the
** drag spans. Either way the range goes out and the listeners hear
** "modified" ("getvalueof" answers both ends); "set" shows a range
** quietly. The lesson window shows a step's place in its
** movie with it (with "ignoreclick" 1, so the canvas hands it no
** clicks). Made only while no class of that name exists, so an external
** of that name wins.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"
#include "objects/widgets/widget_attrs.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

struct RSlider {
    jbox b;
    outlet *out;
    double min;
    double size;
    double low, high; // the range shown, always low <= high
    double pressedAt;  // the end that stays put while dragging
    jrgba bgcolor;
    jrgba color;
    jrgba bordercolor; // drawn only when not clear
};

// How near an end, in pixels, a press takes hold of it.
constexpr double kGrab = 4;

constexpr qlong kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH | JBOX_COLOR;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<RSlider *>(b);
    x->out = listout(x);
    x->size = 128;
    x->bgcolor = {0.2, 0.2, 0.2, 1};
    x->color = {0.6, 0.7, 0.8, 1};
}

void *rslider_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void rslider_free(RSlider *x) { jbox_free(&x->b); }

void send(RSlider *x) {
    atom range[2];
    atom_setfloat(range, x->low);
    atom_setfloat(range + 1, x->high);
    outlet_list(x->out, nullptr, 2, range);
}

// The range as given, in either order, clamped to the scale.
void show(RSlider *x, double a, double b) {
    const double top = x->min + std::max(0.0, x->size);
    x->low = std::clamp(std::min(a, b), x->min, top);
    x->high = std::clamp(std::max(a, b), x->min, top);
    jbox_redraw(&x->b);
}

bool two_numbers(RSlider *x, const char *selector, qlong argc, atom *argv) {
    if (argc >= 2 && argv)
        return true;
    object_error(&x->b.b_ob, "%s: needs two numbers", selector);
    return false;
}

void rslider_list(RSlider *x, symbol *, qlong argc, atom *argv) {
    if (!two_numbers(x, "list", argc, argv))
        return;
    show(x, atom_getfloat(argv), atom_getfloat(argv + 1));
    send(x);
}

void rslider_set(RSlider *x, symbol *, qlong argc, atom *argv) {
    if (two_numbers(x, "set", argc, argv))
        show(x, atom_getfloat(argv), atom_getfloat(argv + 1));
}

qerr rslider_getvalueof(RSlider *x, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    if (!*argv || *argc < 2) {
        *argv = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = 2;
    atom_setfloat(*argv, x->low);
    atom_setfloat(*argv + 1, x->high);
    return QERR_NONE;
}

// The box's extent along its scale, and a point's distance along it from
// the scale's start.
struct Axis {
    double length, along;
};
Axis axis_of(RSlider *x, object *view, qpt pt) {
    qrect r{};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    if (r.height > r.width)
        return {std::max(r.height, 1.0), r.height - pt.y};
    return {std::max(r.width, 1.0), pt.x};
}

// The scale value under a point of the box.
double value_at(RSlider *x, const Axis &a) {
    return x->min + std::clamp(a.along / a.length, 0.0, 1.0) * std::max(0.0, x->size);
}

// Where a value sits along the box, in pixels.
double place_of(RSlider *x, const Axis &a, double v) {
    return x->size > 0 ? (v - x->min) / x->size * a.length : 0;
}

void changed_by_hand(RSlider *x) {
    send(x);
    object_notify(x, gensym("modified"), nullptr);
}

void rslider_mousedown(RSlider *x, object *view, qpt pt, qlong) {
    if (x->b.b_ignoreclick)
        return;
    const Axis a = axis_of(x, view, pt);
    const double low = std::abs(a.along - place_of(x, a, x->low));
    const double high = std::abs(a.along - place_of(x, a, x->high));
    if (std::min(low, high) <= kGrab) {
        // Holding an end: the other one stays put.
        x->pressedAt = low < high ? x->high : x->low;
        show(x, x->pressedAt, value_at(x, a));
    } else {
        x->pressedAt = value_at(x, a);
        show(x, x->pressedAt, x->pressedAt);
    }
    changed_by_hand(x);
}

void rslider_mousedrag(RSlider *x, object *view, qpt pt, qlong) {
    if (x->b.b_ignoreclick)
        return;
    show(x, x->pressedAt, value_at(x, axis_of(x, view, pt)));
    changed_by_hand(x);
}

void rslider_paint(RSlider *x, object *view) {
    qrect r{};
    t_jgraphics *g = qor::widgets::painting(&x->b.b_ob, view, r);
    if (!g)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    if (x->size > 0) {
        const bool upright = r.height > r.width;
        const double length = upright ? r.height : r.width;
        const double from = (x->low - x->min) / x->size * length;
        const double to = (x->high - x->min) / x->size * length;
        // A range of one value still shows as a pixel-wide mark.
        const double band = std::max(1.0, to - from);
        jgraphics_set_source_jrgba(g, &x->color);
        if (upright)
            jgraphics_rectangle(g, 0, r.height - from - band, r.width, band);
        else
            jgraphics_rectangle(g, from, 0, band, r.height);
        jgraphics_fill(g);
    }
    if (x->bordercolor.alpha > 0) {
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        jgraphics_set_line_width(g, 1);
        jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
        jgraphics_stroke(g);
    }
}

void make_class() {
    qorclass *c = qor::least_box_class("rslider", qor::as_method(rslider_new), qor::as_method(rslider_free),
                                       sizeof(RSlider), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(rslider_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(rslider_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(rslider_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rslider_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rslider_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rslider_mousedrag), "mousedrag", ATOM_CANT, 0);
    qor::widgets::add_number(c, "min", "float64", offsetof(RSlider, min));
    qor::widgets::add_number(c, "size", "float64", offsetof(RSlider, size));
    qor::widgets::add_rgba(c, "bgcolor", offsetof(RSlider, bgcolor));
    qor::widgets::add_rgba(c, "color", offsetof(RSlider, color));
    qor::widgets::add_rgba(c, "fgcolor", offsetof(RSlider, color)); // the band by its other name
    qor::widgets::add_rgba(c, "bordercolor", offsetof(RSlider, bordercolor));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void rslider_initclass(void) { std::call_once(g_once, make_class); }
