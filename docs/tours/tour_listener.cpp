/*
** docs/tours/tour_listener.cpp
** The tour listener: it joins its guide's listeners while its stop
** loads, and tells its outlet of each line connected or disconnected
** after the notice that told it has returned.
*/
#include "docs/tours/tour_listener.h"

#include "core/classes/class_record.h"
#include "docs/tours/tour_guide.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/jbox.h"
#include "qor/legacy.h"

#include <mutex>

namespace {

qorclass *s_class = nullptr;
std::once_flag s_once;

symbol *sym(const char *name) { return gensym(name); }

// A null or empty scripting name counts as unset and falls back to the object's class name. A box
// without an object yields the empty symbol, so the message still carries two names.
symbol *name_of(object *box) {
    symbol *name = jbox_get_varname(box);
    if (name && name != sym(""))
        return name;
    object *o = jbox_get_object(box);
    return o ? object_classname(o) : sym("");
}

void report(_tourlistener *x, symbol *s, short argc, atom *argv) { outlet_anything(x->out, s, argc, argv); }

void line_notice(_tourlistener *x, const char *s, object *from, object *to) {
    // A line missing either end is not reported at all.
    if (!from || !to)
        return;
    atom names[2];
    atom_setsym(names, name_of(from));
    atom_setsym(names + 1, name_of(to));
    // The names are read now and only the sending is deferred, so report needs neither box and
    // still works if one has gone by then.
    defer_low(x, reinterpret_cast<deferfn>(report), sym(s), 2, names);
}

void lineconnected(_tourlistener *x, object *from, object *to) { line_notice(x, "lineconnected", from, to); }

void linedisconnected(_tourlistener *x, object *from, object *to) {
    line_notice(x, "linedisconnected", from, to);
}

void *tourlistener_new(symbol *, qlong, atom *) {
    auto *x = static_cast<_tourlistener *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->out = outlet_new(x, nullptr);
    // Only a listener made while its stop loads has a guide to join.
    x->guide = reinterpret_cast<_tourguide *>(sym("__tourguide__")->thing);
    // Without a guide, or without its list, the box is still made with its outlet but joins
    // nothing.
    if (x->guide && x->guide->listeners)
        linklist_append(x->guide->listeners, x);
    return x;
}

// Leaves the list so that it keeps no pointer to a freed box. The guide is read here, so it must
// still exist or the field must be null.
void tourlistener_free(_tourlistener *x) {
    if (x->guide && x->guide->listeners)
        linklist_chuckobject(x->guide->listeners, x);
}

void make_class() {
    qorclass *c = class_new("tourlistener", qor::as_method(tourlistener_new),
                            qor::as_method(tourlistener_free), sizeof(_tourlistener), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(lineconnected), "lineconnected", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(linedisconnected), "linedisconnected", ATOM_CANT, 0);
    class_register(sym("box"), c);
    // Set last, so s_class stays null if class_new fails; call_once does not try again after that
    // return.
    s_class = c;
}

} // namespace

extern "C" void tourlistener_initclass(void) { std::call_once(s_once, make_class); }
