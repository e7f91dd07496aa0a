/*
** core/messaging/outlet_connect.cpp
** Connecting and disconnecting: the connect check, the connection list
** (newest first, until a box re-sorts it by where its destinations sit),
** the inlets' lists of feeding outlets, monitors on a
** connection, and telling owners that their connections changed.
*/
#include "core/messaging/dispatch.h"
#include "core/messaging/inout_internal.h"
#include "qor/message.h"
#include "qor/object.h"

#include <vector>

namespace qor {
namespace {

// Follows d_prev, which leads from the head at o_connections towards the end of the list. Compares
// the stored target itself, so an inlet's owner does not match here.
dll *find(outlet *x, void *destination) {
    for (dll *n = x->o_connections; n; n = n->d_prev)
        if (n->d_target == destination)
            return n;
    return nullptr;
}

bool answers(void *x, symbol *s) { return zgetfn(static_cast<object *>(x), s) != nullptr; }

// 0 accepts; nonzero refuses, with the reasons posted when verbose.
qlong check(outlet *x, void *destination, bool verbose) {
    if (!destination || !object_isvalid(destination))
        return 1;
    if (find(x, destination)) {
        if (verbose)
            dispatch_post(POST_KIND_WARNING, destination, "outlet_add: already in table");
        return 1;
    }
    symbol *type = x->o_type;
    // An outlet without a type accepts every valid destination that is not yet connected.
    if (!type)
        return 0;
    const InoutSymbols &s = inout_syms();
    // A checkin method settles the matter alone: zero accepts, anything else refuses, and the
    // tests on the destination's methods below are not reached.
    if (method checkin = zgetfn(static_cast<object *>(destination), s.checkin)) {
        auto refused =
            reinterpret_cast<qlong>(as_fn<void *(*)(void *, symbol *)>(checkin)(destination, type));
        if (!refused)
            return 0;
        if (verbose) {
            dispatch_post(POST_KIND_ERROR, x->o_owner, "can't connect (%s) to (%s)",
                          wiring_classname(x->o_owner), wiring_classname(destination));
            post("(doesn't match \"%s\")", type->name);
        }
        return 1;
    }
    if (answers(destination, type) || answers(destination, s.anything))
        return 0;
    // Number and list outlets also accept a destination that takes either kind of number. An int
    // outlet may thus connect to an object that has only a float method, while a bang outlet gets
    // no such allowance.
    if (type == s.list || type == s.float_ || type == s.int_)
        return answers(destination, s.int_) || answers(destination, s.float_) ? 0 : 1;
    return 1;
}

// Tells the outlet's owner, or through the chain inlet every owner
// feeding it from outside, that connections changed.
void checkchain(inlet *chain) {
    // Each feeder node carries an outlet in d_target. One with a chain inlet of its own leads a
    // level further out, so the recursion ends at outlets that have none.
    for (dll *n = chain->i_feeders; n; n = n->d_prev) {
        auto *o = reinterpret_cast<outlet *>(n->d_target);
        if (o->o_chaininlet)
            checkchain(o->o_chaininlet);
        else
            outlet_notify(o);
    }
}

} // namespace

// cmp answers above zero when a belongs after b. The nodes are reordered, not replaced, so the
// method and monitors stored on each connection stay with it.
void outlet_sort_connections(outlet *x, qlong (*cmp)(void *ctx, object *a, object *b),
                             void *ctx) {
    if (!x || !cmp)
        return;
    connections_lock(x);
    std::vector<dll *> order;
    for (dll *n = x->o_connections; n; n = n->d_prev) {
        // Stable: a node passes only those it must come before.
        auto at = order.end();
        // With positions 30, 10, 20 in the list, 10 moves ahead of 30, then 20 moves ahead of 30
        // but stops behind 10, giving 10, 20, 30. Equal positions stop the loop and keep their
        // order.
        while (at != order.begin() && cmp(ctx, (*(at - 1))->d_target, n->d_target) > 0)
            --at;
        order.insert(at, n);
    }
    const size_t count = order.size();
    // The links are rewritten only now, because the loop above still needed the old d_prev values
    // to walk the list. d_prev leads to the later node and d_next to the earlier one.
    for (size_t i = 0; i < count; i++) {
        order[i]->d_next = i > 0 ? order[i - 1] : nullptr;
        order[i]->d_prev = i + 1 < count ? order[i + 1] : nullptr;
    }
    if (count)
        x->o_connections = order[0];
    connections_unlock(x);
}

// Both callers hold the connection lock. The head must move on before the node is freed, or
// o_connections would be left pointing at freed memory.
void connection_unlink(outlet *x, dll *node) {
    if (x->o_connections == node)
        x->o_connections = node->d_prev;
    freeobject(node);
}

} // namespace qor

using namespace qor;

extern "C" {

qerr outlet_add(outlet *x, void *destination) {
    if (!x)
        return 1;
    // One lock covers both the check and the linking, so another thread using it cannot add the
    // same destination in between.
    connections_lock(x);
    if (check(x, destination, true)) {
        connections_unlock(x);
        return 1;
    }
    dll *node = dll_new(x->o_connections);
    if (!node) {
        connections_unlock(x);
        return 1;
    }
    node->d_target = static_cast<object *>(destination);
    // The method for a typed outlet is looked up once and kept on the connection. An untyped
    // outlet has no single message to look up, so the field stays null.
    node->d_data.fn = x->o_type ? egetfn(node->d_target, x->o_type) : nullptr;
    x->o_connections = node;
    if (is_inlet(destination))
        inlet_notify(static_cast<inlet *>(destination), x, node);
    connections_unlock(x);
    return 0;
}

void outlet_rm(outlet *x, void *destination) {
    if (!x)
        return;
    connections_lock(x);
    if (dll *node = find(x, destination)) {
        // A null node tells the inlet that x no longer feeds it, where outlet_add passes the new
        // node. This happens before the connection is freed.
        if (is_inlet(destination))
            inlet_notify(static_cast<inlet *>(destination), x, nullptr);
        connection_unlink(x, node);
    } else {
        bug("outlet_rm: wasn't in table");
    }
    connections_unlock(x);
}

// Runs the same check as outlet_add, but posts no reasons and changes nothing.
qlong outlet_canadd(outlet *x, void *destination) {
    return x && check(x, destination, false) == 0 ? 1 : 0;
}

qlong outlet_connected(outlet *x, void *object) {
    if (!x || !object)
        return 0;
    for (dll *n = x->o_connections; n; n = n->d_prev) {
        if (n->d_target == object)
            return 1;
        // An inlet target also counts as a connection to the object owning it, so callers may pass
        // either one. outlet_getorder compares the target only.
        if (is_inlet(n->d_target) && reinterpret_cast<inlet *>(n->d_target)->i_owner == object)
            return 1;
    }
    return 0;
}

void *outlet_get(outlet *x) { return x && x->o_connections ? x->o_connections->d_target : nullptr; }

// Position 0 is the head, the connection served first. Unless the list was sorted, that is the
// newest: after adding A and then B, B is 0 and A is 1. An unconnected destination gives -1.
qlong outlet_getorder(outlet *x, void *destination) {
    if (!x)
        return -1;
    qlong i = 0;
    for (dll *n = x->o_connections; n; n = n->d_prev, i++)
        if (n->d_target == destination)
            return i;
    return -1;
}

qlong outlet_hasmultipleconnections(outlet *x) {
    return x && x->o_connections && x->o_connections->d_prev ? 1 : 0;
}

// The monitor hangs on the connection's own node, under the key given or the default one. If x is
// not connected to destination, nothing happens.
void outlet_addmonitor(outlet *x, void *monitor, void *destination, symbol *key, qlong flags) {
    if (!x)
        return;
    if (dll *node = find(x, destination))
        dll_addentry(node, flags, key ? key : inout_syms().monitor, monitor);
}

void outlet_removemonitor(outlet *x, void *destination, symbol *key, qlong flags) {
    if (!x)
        return;
    if (dll *node = find(x, destination))
        dll_removeentry(node, flags, key ? key : inout_syms().monitor);
}

void outlet_notify(outlet *x) {
    if (!x)
        return;
    // An outlet with a chain inlet does not tell its own owner; the news goes to the owners of the
    // outlets feeding that inlet.
    if (x->o_chaininlet) {
        checkchain(x->o_chaininlet);
        return;
    }
    object *owner = x->o_owner;
    if (!owner)
        return;
    if (method fn = zgetfn(owner, inout_syms().userconnect))
        as_fn<void *(*)(object *, outlet *)>(fn)(owner, x);
}

void outlet_msg(outlet *x, symbol *classname, symbol *selector, qlong argc, atom *argv) {
    if (!x)
        return;
    for (dll *n = x->o_connections; n; n = n->d_prev) {
        if (!is_inlet(n->d_target))
            continue;
        object *owner = reinterpret_cast<inlet *>(n->d_target)->i_owner;
        // Class names are symbols, so comparing pointers is enough. argc is widened to a pointer
        // to travel as a message argument. Targets that are not inlets were skipped above.
        if (owner && object_classname(owner) == classname)
            object_method(owner, selector, reinterpret_cast<void *>(argc), argv);
    }
}

} // extern "C"
