/*
** objects/routing/switch.cpp
** The "switch" object: of its data inlets the one that is open hands
** what it receives to the outlet; the others drop it. The left inlet
** picks the open one and sends nothing. A closed data inlet points at an
** outlet joined to nothing.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr qlong kSwitchFewest = 2;
constexpr qlong kSwitchMost = 100;

struct Switch {
    object ob;
    qlong count;
    inlet *ins[kSwitchMost];
    qlong state; // 0 off, else the open data inlet from 1
    outlet *out;
    outlet *closed; // joined to nothing, owned by no box
};

qorclass *s_switch_class = nullptr;

// The old inlet lets go before the new one takes hold, so that no moment
// has two open.
void switch_open(Switch *x, qlong state) {
    if (x->state)
        inlet_to(x->ins[x->state - 1], x->closed);
    x->state = state;
    if (state)
        inlet_to(x->ins[state - 1], x->out);
}

void switch_int(Switch *x, qlong n) {
    // The magnitude of the most negative integer has no integer of its own.
    const qlong magnitude = n == INT64_MIN ? INT64_MAX : n < 0 ? -n : n;
    switch_open(x, magnitude > x->count ? x->count : magnitude);
}

void switch_float(Switch *x, double f) { switch_int(x, qor::truncate_float(f)); }

void switch_bang(Switch *x) { outlet_int(x->out, x->state); }

// The left inlet only chooses; a data inlet sends.
void switch_inletinfo(Switch *, void *, qlong n, char *t) {
    if (t)
        *t = n == 0 ? 1 : 0;
}

void switch_assist(Switch *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1 && n == 0)
        std::snprintf(s, 512, "%s", "0 Turns switch Off, Non-zero Selects Input");
    else if (io == 1 && n >= 1 && n <= x->count)
        std::snprintf(s, 512, "Switch Input %lld (Currently %s)", static_cast<long long>(n),
                      x->state == n ? "Open" : "Closed");
    else if (io == 2 && n == 0)
        std::snprintf(s, 512, "%s", "Output if Open Input Receives Anything");
}

void switch_free(Switch *x) {
    if (x->state)
        inlet_to(x->ins[x->state - 1], x->closed);
    if (x->closed)
        outlet_delete(x->closed);
    x->closed = nullptr;
}

void *switch_new(qlong inlets, qlong state) {
    auto *x = static_cast<Switch *>(object_alloc(s_switch_class));
    if (!x)
        return nullptr;
    x->count = inlets < kSwitchFewest ? kSwitchFewest : inlets > kSwitchMost ? kSwitchMost : inlets;
    x->closed = outlet_new(nullptr, nullptr);
    if (!x->closed) {
        object_error(reinterpret_cast<object *>(gensym("#B")->thing), "switch: out of memory");
        object_free(x);
        return nullptr;
    }
    x->out = outlet_new(x, nullptr);
    for (qlong i = x->count - 1; i >= 0; i--)
        x->ins[i] = c_inlet_new(x, x->closed, nullptr, nullptr);
    x->state = 0;
    switch_open(x, state < 0 ? 0 : state > x->count ? x->count : state);
    return x;
}

void make_switch_class() {
    qorclass *c = class_new("switch", qor::as_method(switch_new), qor::as_method(switch_free),
                            sizeof(Switch), nullptr, ATOM_DEFLONG, ATOM_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(switch_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(switch_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(switch_bang), "bang", 0);
    class_addmethod(c, qor::as_method(switch_inletinfo), "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(switch_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_switch_class = c;
}

} // namespace

void switch_initclass() {
    static std::once_flag once;
    std::call_once(once, make_switch_class);
}
