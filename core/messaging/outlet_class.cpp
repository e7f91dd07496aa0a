/*
** core/messaging/outlet_class.cpp
** Outlets: the class (a message sent to an outlet goes out of it), making
** outlets in an owner's chain, deleting and freeing them, and finding
** them by position.
*/
#include "core/messaging/inout_internal.h"
#include "core/objects/object_internal.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <mutex>
#include <new>

namespace {

// Stays null until make_outlet_class has run and c_install has filled it. outlet_class then reads
// the class pointer from the m_sym of the first entry, and answers null if nothing was installed.
messlist *g_outlet_holder = nullptr;
std::once_flag g_outlet_once;

void *outlet_bang_method(outlet *x) { return reinterpret_cast<void *>(outlet_bang(x)); }
void *outlet_int_method(outlet *x, qlong v) { return reinterpret_cast<void *>(outlet_int(x, v)); }
void *outlet_float_method(outlet *x, double v) {
    return reinterpret_cast<void *>(outlet_float(x, v));
}
void *outlet_list_method(outlet *x, symbol *s, qlong argc, atom *argv) {
    return reinterpret_cast<void *>(outlet_list(x, s, argc, argv));
}
void *outlet_anything_method(outlet *x, symbol *s, qlong argc, atom *argv) {
    return reinterpret_cast<void *>(outlet_anything(x, s, argc, argv));
}

void unlink_from_owner(outlet *x);

// Registered through c_new as the class's free function, so freeobject on an outlet ends up here.
// The connection lock is held over the whole loop while outlet_rm takes it again, so the lock must
// allow nesting on one thread.
void outlet_free(outlet *x) {
    qor::connections_lock(x);
    while (dll *node = x->o_connections) {
        outlet_rm(x, node->d_target);
        // Keeps the loop moving: if outlet_rm left this node at the head, the same node would come
        // round for ever. The pointer is only compared here, because outlet_rm has normally freed
        // the node already.
        if (x->o_connections == node)
            qor::connection_unlink(x, node);
    }
    qor::connections_unlock(x);
    // Detaching the client comes before the array is freed. outlet_cache_record stores nothing
    // without a client and checks for one under the cache lock, so no later send can write into
    // the freed array.
    qor::outlet_cache_setclient(x, nullptr);
    sysmem_freeptr(x->o_cache_argv);
    x->o_cache_argv = nullptr;
    if (x->o_owner)
        unlink_from_owner(x);
}

void make_outlet_class() {
    using qor::as_method;
    const qor::InoutSymbols &s = qor::inout_syms();
    c_setup(nullptr, nullptr, 0, nullptr);
    c_new(s.outlet, as_method(outlet_free), sizeof(outlet), 1, 0);
    c_addmess(as_method(outlet_bang_method), s.bang, ATOM_NONE);
    c_addmess(as_method(outlet_int_method), s.int_, ATOM_LONG, ATOM_NONE);
    c_addmess(as_method(outlet_float_method), s.float_, ATOM_FLOAT, ATOM_NONE);
    c_addmess(as_method(outlet_list_method), s.list, ATOM_GIMME, ATOM_NONE);
    c_addmess(as_method(outlet_anything_method), s.anything, ATOM_GIMME, ATOM_NONE);
    c_install(&g_outlet_holder);
}

// Decides whether o_outlet may be read as a chain head: only a valid object whose class has header
// kind 0 qualifies. Test this before calling chain_of, which checks nothing itself.
bool has_chain(const void *owner) {
    if (!qor::object_isvalid(owner))
        return false;
    const qorclass *c = qor::object_class_of(static_cast<const object *>(owner));
    return c && c->c_headerkind == 0;
}

// Answers a reference to the head field, so callers can relink the chain through it as well as
// read it.
outlet *&chain_of(void *owner) {
    return reinterpret_cast<outlet *&>(static_cast<object *>(owner)->o_outlet);
}

void unlink_from_owner(outlet *x) {
    if (!has_chain(x->o_owner))
        return;
    // p points at the link that leads to the current outlet, so the head needs no special case.
    // Removing B from A, B, C stops with p at A's o_next, which then becomes C.
    for (outlet **p = &chain_of(x->o_owner); *p; p = &(*p)->o_next) {
        if (*p == x) {
            *p = x->o_next;
            return;
        }
    }
    bug("outlet: %s: didn't find it", qor::wiring_classname(x->o_owner));
}

outlet *make(void *owner, symbol *type) {
    auto *x = static_cast<outlet *>(object_alloc(qor::outlet_class()));
    if (!x)
        return nullptr;
    x->o_connections = nullptr;
    // A null o_owner marks an outlet that stands in no chain. c_outlet_new and outlet_append
    // return such an outlet unlinked, and outlet_free skips the unlinking.
    x->o_owner = has_chain(owner) ? static_cast<object *>(owner) : nullptr;
    x->o_type = type;
    x->o_chaininlet = nullptr;
    x->o_next = nullptr;
    x->o_cache_selector = nullptr;
    x->o_cache_atom = atom{};
    x->o_cache_argc = 0;
    x->o_cache_argv = nullptr;
    x->o_cache_counter = 0;
    x->o_probeclient = nullptr;
    x->o_flags = 0;
#ifndef NDEBUG
    // The memory comes from object_alloc, which runs no C++ constructor, so the atomic is
    // constructed in place.
    new (&x->o_sending) std::atomic<int32_t>(0);
#endif
    return x;
}

} // namespace

namespace qor {

qorclass *outlet_class() {
    std::call_once(g_outlet_once, make_outlet_class);
    return g_outlet_holder ? reinterpret_cast<qorclass *>(g_outlet_holder[0].m_sym) : nullptr;
}

} // namespace qor

extern "C" {

// Puts the new outlet at the head of the chain. After creating A and then B, outlet_nth answers B
// for 0 and A for 1, so outlets made this way are created from last to first.
outlet *c_outlet_new(void *owner, symbol *type) {
    outlet *x = make(owner, type);
    if (!x || !x->o_owner)
        return x;
    x->o_next = chain_of(owner);
    chain_of(owner) = x;
    return x;
}

outlet *outlet_append(void *owner, symbol *, symbol *type) {
    outlet *x = make(owner, type);
    if (!x || !x->o_owner)
        return x;
    outlet **p = &chain_of(owner);
    while (*p)
        p = &(*p)->o_next;
    *p = x;
    return x;
}

outlet *outlet_insert_after(void *owner, symbol *, symbol *type, outlet *previous) {
    if (!previous)
        return c_outlet_new(owner, type);
    outlet *x = make(owner, type);
    if (!x)
        return nullptr;
    x->o_next = previous->o_next;
    previous->o_next = x;
    return x;
}

void outlet_delete(outlet *x) {
    if (!qor::is_outlet(x))
        return;
    void *patcher = nullptr, *box = nullptr;
    if (object *owner = x->o_owner) {
        object_obex_lookup(owner, qor::obex_keys().patcher, &patcher);
        object_obex_lookup(owner, qor::obex_keys().box, &box);
    }
    // The patcher is told while x is still a live outlet, since x is passed along in the message.
    // Without both a patcher and a box this step is skipped, and outlet_free cuts whatever
    // connections remain.
    if (patcher && box)
        object_method(patcher, qor::inout_syms().freelinesconnectedto, box, nullptr, x);
    freeobject(x);
}

void outlet_enable(outlet *x, qlong on) {
    if (!x)
        return;
    // The flag records the disabled state, so the zero flags set by make mean a new outlet sends.
    if (on)
        x->o_flags &= static_cast<uint8_t>(~OUTLET_FLAG_DISABLED);
    else
        x->o_flags |= OUTLET_FLAG_DISABLED;
}

qlong outlet_count(void *owner) {
    if (!has_chain(owner))
        return 0;
    qlong n = 0;
    for (outlet *o = chain_of(owner); o; o = o->o_next)
        n++;
    return n;
}

// Counts from 0 at the chain head. In a chain of two, n = 2 steps past the last outlet and the
// answer is null.
outlet *outlet_nth(void *owner, qlong n) {
    if (!has_chain(owner) || n < 0)
        return nullptr;
    outlet *o = chain_of(owner);
    for (; o && n > 0; n--)
        o = o->o_next;
    return o;
}

} // extern "C"
