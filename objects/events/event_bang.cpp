/*
** objects/events/event_bang.cpp
** The parts the patcher-event bang objects share.
*/
#include "objects/events/event_bang.h"

#include "core/classes/class_record.h"
#include "qor/attrprops.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>

namespace qor {

// Supplies the constructor, the bang, the class setup and the assistance text that the event
// objects build on. Each object's class is passed in, so nothing is shared between them here.
void *eventbang_new(qorclass *c) {
    auto *x = static_cast<EventBang *>(object_alloc(c));
    if (x)
        x->out = bangout(x);
    return x;
}

void eventbang_bang(EventBang *x) { outlet_bang(x->out); }

qorclass *eventbang_class(const char *name, method newfn, const char *event, method eventfn,
                          bool typed, method assistfn) {
    qorclass *c = class_new(name, newfn, nullptr, sizeof(EventBang), nullptr, 0);
    if (!c)
        return nullptr;
    // ATOM_CANT keeps the event message from being typed by a user.
    class_addmethod(c, eventfn, event, typed ? ATOM_NONE : ATOM_CANT, 0);
    // These two bypass eventfn, so a condition tested there does not hold back a bang asked for by
    // hand.
    class_addmethod(c, as_method(eventbang_bang), "bang", 0);
    class_addmethod(c, as_method(eventbang_bang), "dblclick", ATOM_CANT, 0);
    if (method_object *m = class_getmethod_object(c, gensym("dblclick")))
        object_addattr_parse(m, gensym("label"), gensym("symbol"), 0, "Retrigger");
    class_addmethod(c, assistfn, "assist", ATOM_CANT, 0);
    return c;
}

void eventbang_assist(qlong io, qlong index, char *s, const char *text) {
    // Other inlets or outlets leave the buffer untouched.
    if (s && (io == 1 || io == 2) && index == 0)
        std::snprintf(s, 512, "%s", text);
}

} // namespace qor
