/*
** core/messaging/inlet_class.cpp
** Inlets: the class, making inlets in an owner's chain (taking the
** owner's extension over from its container), deleting them, counting
** them, and the list of outlets that feed each inlet.
*/
#include "core/messaging/dispatch.h"
#include "core/messaging/inout_internal.h"
#include "core/objects/object_internal.h"
#include "core/utilities/c_edge.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"

#include <mutex>
#include <string>

namespace qor {

// The receiving methods, in core/inlet_receive.cpp.
void *inlet_bang_method(inlet *x);
void *inlet_int_method(inlet *x, qlong v);
void *inlet_float_method(inlet *x, double v);
void *inlet_fixfix_method(inlet *x, qlong a, qlong b);
void *inlet_list_method(inlet *x, symbol *s, qlong argc, atom *argv);
void *inlet_anything_method(inlet *x, symbol *s, qlong argc, atom *argv);

} // namespace qor

namespace {

messlist *g_inlet_holder = nullptr;
std::once_flag g_inlet_once;

void inlet_free(inlet *x);

// Runs once, through inlet_class. The ATOM_ lists must match the C signatures of the methods,
// because typed dispatch converts arguments by them; the two ATOM_GIMME entries receive selector,
// count and atoms as they came.
void make_inlet_class() {
    using qor::as_method;
    const qor::InoutSymbols &s = qor::inout_syms();
    c_setup(nullptr, nullptr, 0, nullptr);
    c_new(s.inlet, as_method(inlet_free), sizeof(inlet), 1, 0);
    c_addmess(as_method(qor::inlet_bang_method), s.bang, ATOM_NONE);
    c_addmess(as_method(qor::inlet_int_method), s.int_, ATOM_LONG, ATOM_NONE);
    c_addmess(as_method(qor::inlet_float_method), s.float_, ATOM_FLOAT, ATOM_NONE);
    c_addmess(as_method(qor::inlet_fixfix_method), s.fixfix, ATOM_LONG, ATOM_LONG, ATOM_NONE);
    c_addmess(as_method(qor::inlet_list_method), s.list, ATOM_GIMME, ATOM_NONE);
    c_addmess(as_method(qor::inlet_anything_method), s.anything, ATOM_GIMME, ATOM_NONE);
    // ATOM_CANT marks an entry that cannot take atoms: inlet_checkin expects a bare symbol
    // pointer, as C code passes it.
    c_addmess(as_method(qor::inlet_checkin), s.checkin, ATOM_CANT, ATOM_NONE);
    c_install(&g_inlet_holder);
}

// Only full-header objects of classes have an inlet word to chain from.
bool has_chain(const void *owner) {
    if (!qor::object_isvalid(owner))
        return false;
    const qorclass *c = qor::object_class_of(static_cast<const object *>(owner));
    return c && c->c_headerkind == 0;
}

// Returns a reference to the owner's own o_inlet word, so assigning to it changes the head of the
// chain. The cast is unchecked; has_chain must have accepted the owner first.
inlet *&chain_of(void *owner) {
    return reinterpret_cast<inlet *&>(static_cast<object *>(owner)->o_inlet);
}

// Builds an inlet that is not yet in a chain. An owner that has_chain rejects is stored as null,
// which tells c_inlet_new and inlet_append to return the inlet unlinked and inlet_free not to
// search for it.
inlet *make(void *owner, void *destination, symbol *selector, symbol *methodname) {
    auto *x = static_cast<inlet *>(object_alloc(qor::inlet_class()));
    if (!x)
        return nullptr;
    x->i_destination = static_cast<object *>(destination);
    x->i_owner = has_chain(owner) ? static_cast<object *>(owner) : nullptr;
    x->i_selector = selector;
    // The method is looked up once, here, and kept. Without a name or a destination nullfn stands
    // in, so i_method can still be called.
    x->i_method = methodname && destination ? getfn(static_cast<object *>(destination), methodname)
                                            : qor::as_method(nullfn);
    x->i_next = nullptr;
    x->i_feeders = nullptr;
    x->i_flags = 0;
    x->i_xpos = 0;
    x->i_obex = nullptr;
    return x;
}

// The new inlet takes the extension from the head of the chain; a
// container has done its job then and goes.
void take_extension(inlet *x, void *owner) {
    inlet *&head = chain_of(owner);
    if (!head)
        return;
    x->i_obex = head->i_obex;
    // Cleared at once so that the extension has a single holder; inlet_free frees whatever i_obex
    // still points at.
    head->i_obex = nullptr;
    if (qor::is_obex_container(head)) {
        inlet *container = head;
        // The chain lets go of the container before it is freed, so the owner's head does not
        // point at freed memory. The caller then links the new inlet into the empty chain.
        head = nullptr;
        freeobject(container);
    }
}

// Walks the links rather than the inlets: p addresses first the owner's head word, then each
// i_next, so removing the head and removing a later inlet are the same assignment.
void unlink_from_owner(inlet *x) {
    if (!has_chain(x->i_owner))
        return;
    for (inlet **p = &chain_of(x->i_owner); *p; p = &(*p)->i_next) {
        if (*p == x) {
            *p = x->i_next;
            return;
        }
    }
    bug("inlet: %s: didn't find it", qor::wiring_classname(x->i_owner));
}

void inlet_free(inlet *x) {
    // An outlet still connected here would deliver into freed memory.
    while (dll *feeder = x->i_feeders) {
        outlet_rm(reinterpret_cast<outlet *>(feeder->d_target), x);
        // If the head is still the same node after outlet_rm, it is dropped here; otherwise the
        // loop would meet it again and not end.
        if (x->i_feeders == feeder) {
            x->i_feeders = feeder->d_prev;
            freeobject(feeder);
        }
    }
    if (x->i_obex) {
        obex_free(x->i_obex);
        x->i_obex = nullptr;
    }
    if (x->i_owner)
        unlink_from_owner(x);
}

dll *find_feeder(inlet *x, outlet *o) {
    for (dll *n = x->i_feeders; n; n = n->d_prev)
        if (n->d_target == reinterpret_cast<object *>(o))
            return n;
    return nullptr;
}

void report_missing_feeder(inlet *x) {
    bug("disconnect: not in inlet");
    // The listing is a diagnostic only: without room for it, none is shown.
    qor::edge([&] {
        std::string line = "inlet:";
        for (dll *n = x->i_feeders; n; n = n->d_prev) {
            line += ' ';
            line += qor::wiring_classname(reinterpret_cast<outlet *>(n->d_target)->o_owner);
        }
        poststring(line.c_str());
    });
}

} // namespace

namespace qor {

// The first caller builds the class, and concurrent callers wait in call_once until it is done.
// c_install fills the holder, whose first entry carries the class pointer in m_sym; the result is
// null if the holder was not filled.
qorclass *inlet_class() {
    std::call_once(g_inlet_once, make_inlet_class);
    return g_inlet_holder ? reinterpret_cast<qorclass *>(g_inlet_holder[0].m_sym) : nullptr;
}

// Keeps the list of feeding outlets in step with the connections. A null node means that o is
// disconnecting and its entry goes; any other node means that o is connecting and is stored in the
// new entry.
void inlet_notify(inlet *x, outlet *o, dll *node) {
    if (!x)
        return;
    if (!node) {
        dll *entry = find_feeder(x, o);
        if (!entry) {
            report_missing_feeder(x);
            return;
        }
        // The head has to step past the entry before the entry is freed.
        if (x->i_feeders == entry)
            x->i_feeders = entry->d_prev;
        freeobject(entry);
        return;
    }
    if (!is_outlet(o)) {
        error("inlet: can only be connected to outlets");
        return;
    }
    if (find_feeder(x, o))
        bug("inlet_notify: already in table");
    // The new entry is created from the present head and then becomes the head, so walks along
    // d_prev meet the newest connection first.
    dll *entry = dll_new(x->i_feeders);
    if (!entry)
        return;
    entry->d_target = reinterpret_cast<object *>(o);
    entry->d_data.node = node;
    x->i_feeders = entry;
}

} // namespace qor

extern "C" {

// Puts the new inlet at the head of the owner's chain, so inlets made in the order a, b, c are
// chained c, b, a.
inlet *c_inlet_new(void *owner, void *destination, symbol *selector, symbol *methodname) {
    inlet *x = make(owner, destination, selector, methodname);
    if (!x || !x->i_owner)
        return x;
    // This must precede reading the head: it may free a container there and empty the chain, and
    // i_next would otherwise point at the freed container.
    take_extension(x, owner);
    x->i_next = chain_of(owner);
    chain_of(owner) = x;
    return x;
}

// Puts the new inlet at the tail. The extension stays with an ordinary head inlet and moves only
// when the head is a container, which the new inlet replaces.
inlet *inlet_append(void *owner, void *destination, symbol *selector, symbol *methodname) {
    inlet *x = make(owner, destination, selector, methodname);
    if (!x || !x->i_owner)
        return x;
    inlet *&head = chain_of(owner);
    if (head && qor::is_obex_container(head)) {
        if (head->i_next)
            error("%s: inlet obex_container should be only inlet, but is not",
                  qor::wiring_classname(owner));
        take_extension(x, owner);
        head = nullptr;
    }
    inlet **p = &head;
    while (*p)
        p = &(*p)->i_next;
    *p = x;
    return x;
}

inlet *inlet_insert_after(void *owner, void *destination, symbol *selector, symbol *methodname,
                          inlet *previous) {
    if (!previous)
        return c_inlet_new(owner, destination, selector, methodname);
    inlet *x = make(owner, destination, selector, methodname);
    if (!x)
        return nullptr;
    x->i_next = previous->i_next;
    previous->i_next = x;
    return x;
}

void inlet_delete(inlet *x) {
    if (!qor::is_inlet(x))
        return;
    const qor::InoutSymbols &s = qor::inout_syms();
    object *owner = x->i_owner;
    void *patcher = nullptr, *box = nullptr;
    if (owner) {
        object_obex_lookup(owner, qor::obex_keys().patcher, &patcher);
        object_obex_lookup(owner, qor::obex_keys().box, &box);
    }
    // Patch lines into this inlet are removed while it still exists and can be named to the
    // patcher.
    if (patcher && box)
        object_method(patcher, s.freelinesconnectedto, box, nullptr, x);
    // The extension belongs to the owner and must outlive this inlet. With a next inlet, that one
    // inherits it. For the last inlet a new container is hung behind it, so that unlinking x
    // leaves the container as the head, where take_extension finds it later.
    if (x->i_obex) {
        if (x->i_next) {
            x->i_next->i_obex = x->i_obex;
        } else if (object *container = obex_container_new(owner)) {
            x->i_next = reinterpret_cast<inlet *>(container);
            x->i_next->i_obex = x->i_obex;
        }
        // Left set, this would make inlet_free free the extension just handed on.
        x->i_obex = nullptr;
    }
    freeobject(x);
}

// Only the destination changes. i_method remains the function found when the inlet was made, so an
// inlet with a selector needs a new destination which that function accepts.
void inlet_to(inlet *x, void *destination) {
    if (x)
        x->i_destination = static_cast<object *>(destination);
}

void inlet_chain(inlet *x) {
    if (x && qor::is_outlet(x->i_destination))
        reinterpret_cast<outlet *>(x->i_destination)->o_chaininlet = x;
}

qlong inlet_count(void *owner) {
    if (!has_chain(owner))
        return 0;
    inlet *head = chain_of(owner);
    if (head && qor::is_obex_container(head))
        return 0;
    // The owner itself counts as one inlet unless its class sets c_noinlet: with two chained
    // inlets the result is 3, or 2 with c_noinlet.
    qlong n = qor::object_class_of(static_cast<object *>(owner))->c_noinlet ? 0 : 1;
    for (inlet *i = head; i; i = i->i_next)
        n++;
    return n;
}

// Index 0 is the owner itself and 1 is the head of the chain. For n = 2 the loop advances once and
// returns the second chained inlet; an index past the end returns null.
void *inlet_nth(void *owner, qlong n) {
    if (!has_chain(owner) || n < 0)
        return nullptr;
    inlet *i = chain_of(owner);
    if (i && qor::is_obex_container(i))
        return nullptr;
    if (n == 0)
        return owner;
    for (; i && --n > 0; i = i->i_next) {
    }
    return i;
}

} // extern "C"
