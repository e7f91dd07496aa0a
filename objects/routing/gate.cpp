/*
** objects/routing/gate.cpp
** The "gate" object: what reaches its right inlet leaves through the one
** open outlet, or nowhere while the gate is closed. The left inlet picks
** the outlet and sends nothing. The right inlet hands messages straight
** to the open outlet; a closed gate points it at an outlet joined to
** nothing.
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

constexpr qlong kGateMost = 100;

struct Gate {
    object ob;
    qlong count;
    outlet *outs[kGateMost];
    qlong state; // 0 closed, else the open outlet from 1
    inlet *forward;
    outlet *closed; // joined to nothing, owned by no box
};

qorclass *s_gate_class = nullptr;

void gate_open(Gate *x, qlong state) {
    x->state = state;
    inlet_to(x->forward, state ? x->outs[state - 1] : x->closed);
}

void gate_int(Gate *x, qlong n) {
    if (n == 0)
        gate_open(x, 0);
    else if (n < 0)
        gate_open(x, 1);
    else
        gate_open(x, n > x->count ? x->count : n);
}

void gate_float(Gate *x, double f) { gate_int(x, qor::truncate_float(f)); }

void gate_bang(Gate *x) { outlet_int(x->outs[0], x->state); }

// The left inlet only chooses; the right one sends.
void gate_inletinfo(Gate *, void *, qlong n, char *t) {
    if (t)
        *t = n == 0 ? 1 : 0;
}

void gate_assist(Gate *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1 && n == 0)
        std::snprintf(s, 512, "%s", " 0 Closes gate, Non-zero Opens Gate Outlet");
    else if (io == 1 && n == 1)
        std::snprintf(s, 512, "%s", " Incoming Gated Messages");
    else if (io == 2 && n >= 0 && n < x->count)
        std::snprintf(s, 512, "Gate Output %lld (Currently %s)", static_cast<long long>(n + 1),
                      x->state == n + 1 ? "Open" : "Closed");
}

void gate_free(Gate *x) {
    if (x->forward)
        inlet_to(x->forward, x->closed);
    if (x->closed)
        outlet_delete(x->closed);
    x->closed = nullptr;
}

void *gate_new(qlong outlets, qlong state) {
    auto *x = static_cast<Gate *>(object_alloc(s_gate_class));
    if (!x)
        return nullptr;
    x->count = outlets < 1 ? 1 : outlets > kGateMost ? kGateMost : outlets;
    x->closed = outlet_new(nullptr, nullptr);
    if (!x->closed) {
        object_error(reinterpret_cast<object *>(gensym("#B")->thing), "gate: out of memory");
        object_free(x);
        return nullptr;
    }
    x->forward = c_inlet_new(x, x->closed, nullptr, nullptr);
    for (qlong i = x->count - 1; i >= 0; i--)
        x->outs[i] = outlet_new(x, nullptr);
    gate_open(x, state < 0 ? 0 : state > x->count ? x->count : state);
    return x;
}

void make_gate_class() {
    qorclass *c = class_new("gate", qor::as_method(gate_new), qor::as_method(gate_free),
                            sizeof(Gate), nullptr, ATOM_DEFLONG, ATOM_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(gate_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(gate_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(gate_bang), "bang", 0);
    class_addmethod(c, qor::as_method(gate_inletinfo), "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(gate_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_gate_class = c;
}

} // namespace

void gate_initclass() {
    static std::once_flag once;
    std::call_once(once, make_gate_class);
}
