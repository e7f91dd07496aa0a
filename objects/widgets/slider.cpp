/*
** objects/widgets/slider.cpp
** The least "slider" box: a value from 0 to "size" - 1 that a horizontal
** drag sets. "set" changes it quietly, "getvalueof" answers it, a drag
** sends it out and tells the listeners "slider_mousedown", "modified" and
** "slider_mouseup".
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"

#include "core/classes/class_record.h"
#include "qor/attrprops.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

// Holds a whole number and maps it to and from a horizontal position in the box. Messages come in
// through slider_int or slider_set and mouse movement through drag_to; all of them pass the number
// through clamped before storing it. The ways in differ in whom they tell: slider_set only
// redraws, slider_int also sends the value out, and drag_to sends and notifies but only when the
// value really changes. The jbox has to stay the first member, since init casts the jbox pointer
// to a Slider.
struct Slider {
    jbox b;
    outlet *out;
    qlong value;
    qlong size;
    qlong thickness;
    qlong knobshape;
    jrgba bgcolor;
    jrgba knobcolor;
};

constexpr qlong kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<Slider *>(b);
    x->out = intout(x);
    x->size = 128;
    x->thickness = 100;
    x->bgcolor = {0.2, 0.2, 0.2, 1};
    x->knobcolor = {0.6, 0.6, 0.6, 1};
}

void *slider_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void slider_free(Slider *x) { jbox_free(&x->b); }

// The inner max keeps the upper bound from falling below the lower one, which std::clamp does not
// allow. With a "size" of 0 or less the only value left is 0.
qlong clamped(Slider *x, qlong v) { return std::clamp<qlong>(v, 0, std::max<qlong>(x->size - 1, 0)); }

void slider_set(Slider *x, qlong v) {
    x->value = clamped(x, v);
    jbox_redraw(&x->b);
}

// Sends the stored value rather than the argument: with a "size" of 128, an "int" of 200 sends
// 127. Unlike a drag it sends no "modified" and repeats an unchanged value.
void slider_int(Slider *x, qlong v) {
    slider_set(x, v);
    outlet_int(x->out, x->value);
}

// The cast drops the fraction, so 63.9 becomes 63.
void slider_float(Slider *x, double v) { slider_int(x, qlong(v)); }

// An array with room for one atom is reused; otherwise a new one is allocated and handed over
// through argv, and the box keeps no pointer to it.
qerr slider_getvalueof(Slider *x, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = 1;
    atom_setlong(*argv, x->value);
    return QERR_NONE;
}

void drag_to(Slider *x, object *view, qpt pt) {
    qrect r{};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    // Held to at least 1 so that a box without width does not divide by zero.
    const double span = std::max(r.width, 1.);
    // The left edge stands for 0 and the right edge for "size" - 1, and adding 0.5 rounds to the
    // nearest step. In a box 200 wide with a "size" of 128, x = 100 gives 63.5 + 0.5, so 64. A
    // drag past either edge is clamped to the end value.
    const qlong v = clamped(x, qlong(pt.x / span * double(x->size - 1) + 0.5));
    // Small mouse movements often land on the same step; stopping here keeps them from sending the
    // value again.
    if (v == x->value)
        return;
    x->value = v;
    jbox_redraw(&x->b);
    outlet_int(x->out, x->value);
    object_notify(x, gensym("modified"), nullptr);
}

// The press is announced before the value moves, so listeners hear "slider_mousedown" ahead of the
// first "modified". The knob jumps to the pressed point at once, without waiting for a drag.
void slider_mousedown(Slider *x, object *view, qpt pt, qlong) {
    object_notify(x, gensym("slider_mousedown"), nullptr);
    drag_to(x, view, pt);
}

void slider_mousedrag(Slider *x, object *view, qpt pt, qlong) { drag_to(x, view, pt); }

void slider_mouseup(Slider *x, object *, qpt, qlong) { object_notify(x, gensym("slider_mouseup"), nullptr); }

void slider_paint(Slider *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    const double knob = std::min(r.height, 8.);
    // The knob travels over the width less its own, so it stays inside at both ends: 200 wide with
    // an 8 pixel knob, value 127 of 128 puts it at 192 and its right edge at 200. A "size" of 1
    // would divide by zero, so the knob then rests at 0.
    const double at = x->size > 1 ? double(x->value) / double(x->size - 1) * (r.width - knob) : 0;
    jgraphics_set_source_jrgba(g, &x->knobcolor);
    jgraphics_rectangle(g, at, 0, knob, r.height);
    jgraphics_fill(g);
}

void add_long(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_new(gensym(name), gensym("long"), 0, nullptr, nullptr, qlong(offset)));
}

// The four doubles are exposed as one array attribute starting at the given offset, so the field
// has to be a jrgba. The style can be added only after the attribute itself exists.
void add_rgba(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, nullptr, 0, qlong(offset)));
    class_attr_addattr_parse(c, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
}

void make_class() {
    qorclass *c = qor::least_box_class("slider", qor::as_method(slider_new), qor::as_method(slider_free),
                                       sizeof(Slider), kFlags);
    // With no class made, g_class stays null, and call_once does not run this again.
    if (!c)
        return;
    class_addmethod(c, qor::as_method(slider_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(slider_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(slider_set), "set", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(slider_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(slider_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(slider_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(slider_mousedrag), "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(slider_mouseup), "mouseup", ATOM_CANT, 0);
    add_long(c, "size", offsetof(Slider, size));
    add_long(c, "thickness", offsetof(Slider, thickness));
    add_long(c, "knobshape", offsetof(Slider, knobshape));
    add_rgba(c, "bgcolor", offsetof(Slider, bgcolor));
    add_rgba(c, "knobcolor", offsetof(Slider, knobcolor));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void slider_initclass(void) { std::call_once(g_once, make_class); }
