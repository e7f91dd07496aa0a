/*
** objects/routing/grab.cpp
** The "grab" object: sends what it receives into other objects and
** catches their answer. While a receiver handles the message its outlets
** are replaced by this object's result outlets, so what it sends comes out
** here instead. The receivers are those joined to the grab outlet, or,
** for a grab made with a name, the receivers of that named channel on
** this object's scheduler, or the object bound to the name.
*/
#include "core/messaging/inout_internal.h"
#include "core/messaging/through_record.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/through.h"

#include <cstdio>
#include <mutex>

namespace {

// As many as a receiver's outlets can stand in for, and more than any
// patch asks.
constexpr qlong kGrabMost = 100;

struct Grab {
    object ob;
    qlong count;
    outlet *results[kGrabMost];
    symbol *name;     // null: none
    outlet *grab;     // only without a name
    scheduler *sched; // whose receivers of a named channel hear it
};

qorclass *s_grab_class = nullptr;

void grab_named(Grab *x, symbol *s, qlong argc, atom *argv) {
    object *thing = x->name ? x->name->thing : nullptr;
    if (!thing || !qor::object_isvalid(thing))
        return;
    if (object_class(thing) == qor::through_class()) {
        through *peer = through_findpeer(reinterpret_cast<through *>(thing), x->sched);
        if (peer)
            outlet_fanmess(peer->t_outlet, x->results[0], s, argc, argv);
        return;
    }
    qor::substmess(thing, nullptr, x->results[0], s, argc, argv);
}

void grab_anything(Grab *x, symbol *s, qlong argc, atom *argv) {
    if (x->grab)
        outlet_substmess(x->grab, x->results[0], s, argc, argv);
    else
        grab_named(x, s, argc, argv);
}

void grab_bang(Grab *x) { grab_anything(x, gensym("bang"), 0, nullptr); }

void grab_int(Grab *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    grab_anything(x, gensym("int"), 1, &a);
}

void grab_float(Grab *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    grab_anything(x, gensym("float"), 1, &a);
}

void grab_list(Grab *x, symbol *s, qlong argc, atom *argv) { grab_anything(x, s, argc, argv); }

void grab_set(Grab *x, symbol *name) { x->name = name && name->name[0] ? name : nullptr; }

void grab_assist(Grab *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1 && n == 0)
        std::snprintf(s, 512, "%s", "Message to Send to Object");
    else if (io == 2 && n >= 0 && n < x->count)
        std::snprintf(s, 512, "%s", "Result of Remote Message");
    else if (io == 2 && n == x->count && x->grab)
        std::snprintf(s, 512, "%s", "Connect to Object That Will Receive Message");
}

void *grab_new(qlong outlets, symbol *name) {
    auto *x = static_cast<Grab *>(object_alloc(s_grab_class));
    if (!x)
        return nullptr;
    x->count = outlets < 1 ? 1 : outlets > kGrabMost ? kGrabMost : outlets;
    x->name = name && name->name[0] ? name : nullptr;
    x->sched = scheduler_fromobject(x);
    if (!x->name)
        x->grab = outlet_new(x, nullptr);
    for (qlong i = x->count - 1; i >= 0; i--)
        x->results[i] = outlet_new(x, nullptr);
    return x;
}

void make_grab_class() {
    qorclass *c = class_new("grab", qor::as_method(grab_new), nullptr, sizeof(Grab), nullptr,
                            ATOM_DEFLONG, ATOM_DEFSYM, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(grab_bang), "bang", 0);
    class_addmethod(c, qor::as_method(grab_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(grab_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(grab_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(grab_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(grab_set), "set", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(grab_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_grab_class = c;
}

} // namespace

void grab_initclass() {
    static std::once_flag once;
    std::call_once(once, make_grab_class);
}
