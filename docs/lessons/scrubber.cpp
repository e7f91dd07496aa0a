/*
** docs/lessons/scrubber.cpp
** The scrubber box: its value set by a press and a drag along the box,
** each told to its clients by the mouse message's own name, and painted
** as a white knob of 7 pixels at that place.
*/
#include "docs/lessons/scrubber.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <mutex>

namespace {

// The same flags go to jbox_initclass for the class and to box_from_dictionary for a new box, so
// both must keep using this one constant.
constexpr qlong kFlags = 79;

qorclass *s_scrubber_class = nullptr;
std::once_flag s_once;

void *scrubber_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(s_scrubber_class, kFlags, argc, argv, nullptr);
}

// Press, drag and release share this path. The value is stored before the clients are told, so a
// client that calls getvalue from its notification reads the new place, not the last one.
void scrubber_domouse(_scrubber *x, symbol *message, object *view, qpt pt) {
    qrect r{};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    x->value = qor::scrubber_valueat(pt.x, r.width);
    object_notify(x, message, nullptr);
    jbox_redraw(&x->b);
}

void scrubber_mousedown(_scrubber *x, object *view, qpt pt, qlong) {
    scrubber_domouse(x, gensym("mousedown"), view, pt);
}
void scrubber_mousedrag(_scrubber *x, object *view, qpt pt, qlong) {
    scrubber_domouse(x, gensym("mousedrag"), view, pt);
}
void scrubber_mouseup(_scrubber *x, object *view, qpt pt, qlong) {
    scrubber_domouse(x, gensym("mouseup"), view, pt);
}

void scrubber_getvalue(_scrubber *x, double *value) {
    if (value)
        *value = x->value;
}

void scrubber_set(_scrubber *x, double value) {
    // Clients are not notified here, unlike after a mouse message, so one that moves the knob to
    // follow its movie gets no echo of its own call.
    x->value = std::clamp(value, 0.0, 1.0);
    jbox_redraw(&x->b);
}

void scrubber_paint(_scrubber *x, object *view) {
    qrect r{};
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const jrgba white{1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &white);
    // The left edge travels over width - 7, which keeps the knob inside the box at both ends. At
    // width 207 and value 0.5 it starts at 100 and its centre is at 103.5, which scrubber_valueat
    // turns back into 0.5.
    jgraphics_ellipse(g, (r.width - 7) * x->value, r.height / 2 - 3.5, 7, 7);
    jgraphics_fill(g);
}

void make_class() {
    qorclass *c = class_new("scrubber", qor::as_method(scrubber_new), qor::as_method(jbox_free),
                            sizeof(_scrubber), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kFlags);
    class_addmethod(c, qor::as_method(scrubber_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(scrubber_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(scrubber_mousedrag), "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(scrubber_mouseup), "mouseup", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(scrubber_getvalue), "getvalue", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(scrubber_set), "set", ATOM_FLOAT, 0);
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0,
                             "0. 0. 200. 10.");
    class_register(gensym("box"), c);
    s_scrubber_class = c;
}

} // namespace

void scrubber_initclass() { std::call_once(s_once, make_class); }

namespace qor {

double scrubber_valueat(double x, double width) {
    // A box of 7 pixels or less has no travel: it gives 0 and avoids a zero or negative divisor.
    // At width 207, x 53.5 gives 50 / 200 = 0.25.
    const double v = width > 7 ? (x - 3.5) / (width - 7) : 0;
    // Presses beyond the knob's travel are limited: at width 207, x 0 gives 0 and x 207 gives 1.
    return v > 0 ? std::min(v, 1.0) : 0;
}

} // namespace qor
