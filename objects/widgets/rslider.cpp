/*
** objects/widgets/rslider.cpp
** The "rslider" box: a range "list" a b shown as a band on a scale that
** starts at "min" and spans "size" steps; a drag from a press sets a new
** range and sends it out. The lesson window shows a step's place in its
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

#include <algorithm>
#include <mutex>

namespace {

struct RSlider {
    jbox b;
    outlet *out;
    double min;
    double size;
    double low, high; // the range shown, always low <= high
    double pressedAt;
    jrgba bgcolor;
    jrgba color;
};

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

void rslider_list(RSlider *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv) {
        object_error(&x->b.b_ob, "list: needs two numbers");
        return;
    }
    show(x, atom_getfloat(argv), atom_getfloat(argv + 1));
    send(x);
}

// The scale value under a point of the box.
double value_at(RSlider *x, object *view, qpt pt) {
    qrect r{};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    return x->min + std::clamp(pt.x / std::max(r.width, 1.0), 0.0, 1.0) * std::max(0.0, x->size);
}

void rslider_mousedown(RSlider *x, object *view, qpt pt, qlong) {
    if (x->b.b_ignoreclick)
        return;
    x->pressedAt = value_at(x, view, pt);
    show(x, x->pressedAt, x->pressedAt);
    send(x);
}

void rslider_mousedrag(RSlider *x, object *view, qpt pt, qlong) {
    if (x->b.b_ignoreclick)
        return;
    show(x, x->pressedAt, value_at(x, view, pt));
    send(x);
}

void rslider_paint(RSlider *x, object *view) {
    qrect r{};
    t_jgraphics *g = qor::widgets::painting(&x->b.b_ob, view, r);
    if (!g)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    if (x->size <= 0)
        return;
    const double from = (x->low - x->min) / x->size * r.width;
    const double to = (x->high - x->min) / x->size * r.width;
    jgraphics_set_source_jrgba(g, &x->color);
    // A range of one value still shows as a pixel-wide mark.
    jgraphics_rectangle(g, from, 0, std::max(1.0, to - from), r.height);
    jgraphics_fill(g);
}

void make_class() {
    qorclass *c = qor::least_box_class("rslider", qor::as_method(rslider_new), qor::as_method(rslider_free),
                                       sizeof(RSlider), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(rslider_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(rslider_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rslider_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rslider_mousedrag), "mousedrag", ATOM_CANT, 0);
    qor::widgets::add_number(c, "min", "float64", offsetof(RSlider, min));
    qor::widgets::add_number(c, "size", "float64", offsetof(RSlider, size));
    qor::widgets::add_rgba(c, "bgcolor", offsetof(RSlider, bgcolor));
    qor::widgets::add_rgba(c, "color", offsetof(RSlider, color));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void rslider_initclass(void) { std::call_once(g_once, make_class); }
