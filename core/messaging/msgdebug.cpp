/*
** core/messaging/msgdebug.cpp — the message debugger's stacks and nodes: one stack
** per sending thread, one node per outlet call in flight, the hooks the
** outlets call, and the attributes the debugger window reads.
*/
#include "core/messaging/msgdebug_record.h"

#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"
#include "core/messaging/outlet_deliver.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
// Records the messages each sending thread has in flight, so a debugger window can show them and
// stop them. An outlet call pushes a node, fills in its destination again for each connection, and
// pops the node on return; a flagged connection or stepping enters the trace loop in between.
// Stacks are made on a thread's first use and found again through a thread-local pointer. The
// stack's mutex guards the node links, while the client count decides whether changes are
// announced at all. Stepping, abort and ignore-breakpoint state is process-wide and unlocked, so
// the hooks keep it to the main thread.
uint8_t g_msg_debug_intraceloop = 0;
}

namespace {

qorclass *s_stack_class, *s_node_class, *s_stats_class;
// Written under s_stacks_lock, since threads add their stacks concurrently; the key is made from
// the thread handle.
hashtab *s_stacks;
std::mutex s_stacks_lock;
std::atomic<bool> s_enabled{false};
symbol *s_stack_ns, *s_modified, *s_none, *s_empty, *s_patcherkey, *s_patcher, *s_name;
// Null until msg_stack_current runs on this thread. The query functions read it directly, so
// asking about a stack does not create one.
thread_local msg_stack *t_stack = nullptr;

/* Statistics record: registered, never made by the system. */
struct msg_stack_stats {
    object ob;
    qorclass *cls;
    symbol *selector;
    qlong argc;
    atom argv[4];
};

// Connections may end at an inlet, but the debugger shows boxes, so an inlet is replaced by its
// owner. Null and other objects pass through unchanged.
object *owner_if_inlet(object *x) {
    if (x && qor::is_inlet(x))
        return reinterpret_cast<inlet *>(x)->i_owner;
    return x;
}

// Locks for the length of a scope. The mutex is made as a normal one, so a holder must not call
// msg_stack_push, msg_stack_pop or another function here that locks the same stack.
struct MutexHold {
    explicit MutexHold(msg_stack *x) : m(x->s_mutex) { systhread_mutex_lock(m); }
    ~MutexHold() { systhread_mutex_unlock(m); }
    MutexHold(const MutexHold &) = delete;
    MutexHold &operator=(const MutexHold &) = delete;
    systhread_mutex m;
};

// The getter convention: fill the caller's array up to its count, or hand
// back a new one.
atom *result_array(qlong *argc, atom **argv, qlong wanted) {
    // A caller's array is not grown: with room for 4 and 10 wanted, *argc stays 4; with room for 8
    // and 1 wanted it becomes 1. Getters must therefore read *argc again before writing.
    if (*argc > 0 && *argv) {
        *argc = std::min(*argc, wanted);
        return *argv;
    }
    *argv = static_cast<atom *>(sysmem_newptrclear(std::max<qlong>(wanted, 1) * sizeof(atom)));
    *argc = *argv ? wanted : 0;
    // At least one atom is allocated even when nothing is wanted, so an empty result is a valid
    // pointer with count 0 and null means that memory ran out.
    return *argv;
}

qerr give_sym(qlong *argc, atom **argv, symbol *s) {
    atom *a = result_array(argc, argv, 1);
    if (!a || *argc < 1)
        return QERR_OUTOFMEM;
    atom_setsym(a, s);
    return QERR_NONE;
}

symbol *classname_or_none(object *x) {
    symbol *s = x ? object_classname(x) : nullptr;
    return s ? s : s_none;
}

object *patcher_of(object *x) {
    if (!x)
        return nullptr;
    void *p = nullptr;
    if (object_obex_lookup(x, s_patcherkey, &p) == QERR_NONE && p)
        return static_cast<object *>(p);
    return static_cast<object *>(object_attr_getobj(x, s_patcher));
}

qerr get_classsym(msg_stack_node *x, object *, qlong *argc, atom **argv) {
    return give_sym(argc, argv, classname_or_none(x->n_destination));
}

qerr get_senderclasssym(msg_stack_node *x, object *, qlong *argc, atom **argv) {
    return give_sym(argc, argv, classname_or_none(x->n_source));
}

qerr get_patchersym(msg_stack_node *x, object *, qlong *argc, atom **argv) {
    object *p = patcher_of(x->n_destination);
    symbol *name = p ? object_attr_getsym(p, s_name) : nullptr;
    return give_sym(argc, argv, name ? name : s_none);
}

qerr get_breakpoint(msg_stack_node *x, object *, qlong *argc, atom **argv) {
    atom *a = result_array(argc, argv, 1);
    if (!a || *argc < 1)
        return QERR_OUTOFMEM;
    // The attribute is typed as an atom because the answer varies: a number when highlight found a
    // wiretap on the line, otherwise the empty symbol.
    if (x->n_watchpoint)
        atom_setlong(a, x->n_watchpoint);
    else
        atom_setsym(a, s_empty);
    return QERR_NONE;
}

qerr get_arguments(msg_stack_node *x, object *, qlong *argc, atom **argv) {
    atom *a = result_array(argc, argv, x->n_argc);
    if (!a)
        return QERR_OUTOFMEM;
    // A message without arguments has a null n_argv, so the copy is skipped at count 0. The count
    // may also be smaller than n_argc when the caller's array was short.
    if (*argc > 0)
        memcpy(a, x->n_argv, *argc * sizeof(atom));
    return QERR_NONE;
}

void *stack_getbase(msg_stack *x) { return x->s_base; }
void *stack_gettop(msg_stack *x) { return x->s_top; }
// The first client switches on "modified" notices and the registration of nodes. Nodes pushed
// earlier stay unregistered.
void *stack_addclient(msg_stack *x) {
    x->s_clients++;
    return nullptr;
}
void *stack_removeclient(msg_stack *x) {
    // An unmatched removal stops at zero, so a later addclient still brings the count above it.
    if (x->s_clients > 0)
        x->s_clients--;
    return nullptr;
}

void stack_free(msg_stack *x) {
    // Popping locks the mutex, so the nodes have to go before the mutex is freed.
    while (x->s_top)
        msg_stack_pop(x);
    systhread_mutex_free(x->s_mutex);
}

void node_free(msg_stack_node *x) {
    if (x->n_argv)
        sysmem_freeptr(x->n_argv);
}

// Counts from this node up to the newest: with three messages in flight the base answers 3 and the
// top 1. The number travels in the pointer-sized return value.
void *node_getsize(msg_stack_node *x) {
    qlong n = 0;
    for (msg_stack_node *k = x; k; k = k->n_newer)
        n++;
    return reinterpret_cast<void *>(n);
}

// Walks n steps towards the newest node. Index 0 is the node itself, and an index past the top
// gives null.
void *node_getindex(msg_stack_node *x, qlong n) {
    msg_stack_node *k = x;
    for (qlong i = 0; k && i < n; i++)
        k = k->n_newer;
    return k;
}

void *node_getsrc(msg_stack_node *x) { return x->n_source; }
void *node_getdst(msg_stack_node *x) { return x->n_destination; }

void stats_free(msg_stack_stats *) {} // its constructor sets nothing that needs freeing

void add_node_attr(qorclass *c, const char *name, const char *type, method getter,
                   const char *label, qlong offset = -1) {
    // With an offset the value is read straight from the node's field and the getter is ignored;
    // the default of -1 selects the getter.
    object *attr = offset >= 0
                       ? attr_offset_new(gensym(name), gensym(type), 514, nullptr, nullptr, offset)
                       : attribute_new(gensym(name), gensym(type), 514, getter, nullptr);
    if (!attr)
        return;
    class_addattr(c, attr);
    atom text;
    atom_setsym(&text, gensym(label));
    class_attr_addattr_atoms(c, gensym(name), gensym("label"), gensym("symbol"), 0, 1, &text);
}

void make_classes() {
    s_stack_ns = gensym("stack");
    s_modified = gensym("modified");
    s_none = gensym("<none>");
    s_empty = gensym("");
    s_patcherkey = gensym("#P");
    s_patcher = gensym("patcher");
    s_name = gensym("name");
    symbol *nobox = gensym("nobox");

    qorclass *c =
        class_new("msg_stack", nullptr, qor::as_method(stack_free), sizeof(msg_stack), nullptr, 0);
    class_addmethod(c, qor::as_method(stack_getbase), "getstackbase", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stack_gettop), "getstacktop", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stack_addclient), "addclient", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stack_removeclient), "removeclient", ATOM_CANT, 0);
    class_register(nobox, c);
    s_stack_class = c;

    c = class_new("msg_stack_node", nullptr, qor::as_method(node_free), sizeof(msg_stack_node),
                  nullptr, 0);
    class_addmethod(c, qor::as_method(node_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(node_getindex), "getindex", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(node_getsrc), "getsrc", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(node_getdst), "getdst", ATOM_CANT, 0);
    add_node_attr(c, "classsym", "symbol", qor::as_method(get_classsym), "Target Class");
    add_node_attr(c, "messagesym", "symbol", nullptr, "Message Name",
                  offsetof(msg_stack_node, n_selector));
    add_node_attr(c, "arguments", "atom", qor::as_method(get_arguments), "Message Arguments");
    add_node_attr(c, "patchersym", "symbol", qor::as_method(get_patchersym), "Patcher Name");
    add_node_attr(c, "breakpoint", "atom", qor::as_method(get_breakpoint), "Watchpoint Number");
    add_node_attr(c, "senderclasssym", "symbol", qor::as_method(get_senderclasssym),
                  "Sender Class");
    class_register(nobox, c);
    s_node_class = c;

    c = class_new("msg_stack_stats", nullptr, qor::as_method(stats_free), sizeof(msg_stack_stats),
                  nullptr, 0);
    class_register(nobox, c);
    s_stats_class = c;

    s_stacks = hashtab_new(0);
    hashtab_flags(s_stacks, 1);
    // The symbol's thing holds a function address here, not an object. Whoever fetches it must
    // cast it back and call it, and must not send it messages.
    gensym("__MSG_STACK_CURRENT__")->thing = reinterpret_cast<object *>(&msg_stack_current);
}

// A thread arriving while another is still building the classes waits in call_once, so it cannot
// see them half made.
void ensure_classes() {
    static std::once_flag once;
    std::call_once(once, make_classes);
}

bool has_clients(msg_stack *x) { return x->s_clients > 0; }

} // namespace

namespace qor {

MsgDebugState &msgdebug_state() {
    static MsgDebugState state;
    return state;
}

void msg_stack_modified(msg_stack *x) {
    if (has_clients(x))
        object_notify(x, s_modified, nullptr);
}

// Both flags must change together: s_enabled answers msg_debug_enabled, and g_msgdebug_on is the
// copy shared with the outlet code.
void msgdebug_set_tracing(bool on) {
    s_enabled.store(on);
    g_msgdebug_on.store(on);
}

} // namespace qor

extern "C" {

void msg_stack_init(void) { ensure_classes(); }

void msgdebug_init(void) { ensure_classes(); }

// Relaxed order is enough because the flag stands alone; no other data is published through it.
qlong msg_debug_enabled(void) { return s_enabled.load(std::memory_order_relaxed); }

msg_stack *msg_stack_current(void) {
    if (t_stack)
        return t_stack;
    ensure_classes();
    auto *x = static_cast<msg_stack *>(object_alloc(s_stack_class));
    // t_stack stays null on failure, so the next call on this thread tries again.
    if (!x)
        return nullptr;
    x->s_thread = systhread_self();
    x->s_clients = 0;
    x->s_base = x->s_top = nullptr;
    systhread_mutex_new(&x->s_mutex, SYSTHREAD_MUTEX_NORMAL);
    char key[64];
    snprintf(key, sizeof key, "thread %p", static_cast<void *>(x->s_thread));
    {
        const std::lock_guard<std::mutex> hold(s_stacks_lock);
        hashtab_store(s_stacks, gensym(key), x);
    }
    object_register_unique(s_stack_ns, symbol_unique(), x);
    // Set last, once the stack has its mutex and empty links, since later calls return it without
    // further checks.
    t_stack = x;
    return x;
}

msg_stack_node *msg_stack_push(msg_stack *x, object *destination, symbol *selector, qlong argc,
                               atom *argv) {
    if (!x)
        return nullptr;
    ensure_classes();
    auto *n = static_cast<msg_stack_node *>(object_alloc(s_node_class));
    if (!n)
        return nullptr;
    n->n_older = n->n_newer = nullptr;
    n->n_selector = selector;
    n->n_argc = 0;
    n->n_argv = nullptr;
    n->n_source = nullptr;
    n->n_destination = owner_if_inlet(destination);
    n->n_outletindex = n->n_inletindex = 0;
    n->n_watchpoint = 0;
    // A null argv or a negative argc counts as no arguments, and longer messages are cut to
    // MSG_STACK_MAXARGS. The node keeps its own copy, so it does not depend on the sender's array
    // staying alive.
    const qlong count = argv ? std::clamp<qlong>(argc, 0, MSG_STACK_MAXARGS) : 0;
    if (count > 0) {
        n->n_argv = static_cast<atom *>(sysmem_newptr(count * sizeof(atom)));
        // If the copy cannot be allocated the node is still pushed, with no arguments, so that the
        // pop of this call still finds its own node.
        if (n->n_argv) {
            memcpy(n->n_argv, argv, count * sizeof(atom));
            n->n_argc = count;
        }
    }
    if (has_clients(x))
        object_register_unique(s_stack_ns, symbol_unique(), n);
    // Allocation, copying and registration are done by now, so the lock covers just the linking.
    MutexHold hold(x);
    n->n_older = x->s_top;
    // The first node becomes both base and top; later ones hang on the old top's n_newer. Walks
    // from the base rely on this link.
    if (x->s_top)
        x->s_top->n_newer = n;
    else
        x->s_base = n;
    x->s_top = n;
    return n;
}

void msg_stack_pop(msg_stack *x) {
    if (!x)
        return;
    msg_stack_node *n;
    {
        MutexHold hold(x);
        n = x->s_top;
        if (!n)
            return;
        x->s_top = n->n_older;
        if (x->s_top)
            x->s_top->n_newer = nullptr;
        else
            x->s_base = nullptr;
    }
    // Freed after the lock is released, when no link in the stack leads to the node any more.
    freeobject(n);
}

// Zero-based place in the owner's chain, so the third outlet gives 2. Zero is also the answer for
// a null outlet, a missing owner or an outlet not in the chain.
qlong outlet_ordinal(outlet *o) {
    if (!o || !o->o_owner)
        return 0;
    qlong i = 0;
    for (auto *k = reinterpret_cast<outlet *>(o->o_owner->o_outlet); k; k = k->o_next, i++)
        if (k == o)
            return i;
    return 0;
}

msg_stack_node *message_debug_push_outlet(msg_stack *x, outlet *o, symbol *selector, qlong argc,
                                          atom *argv) {
    // The destination stays null because one send can cross several connections;
    // message_debug_outlet_target sets it for each in turn.
    msg_stack_node *n = msg_stack_push(x, nullptr, selector, argc, argv);
    if (n && o) {
        n->n_source = o->o_owner;
        n->n_outletindex = static_cast<int16_t>(outlet_ordinal(o));
    }
    return n;
}

void message_debug_outlet_target(msg_stack *x, void *, dll *connection) {
    if (!x || !connection)
        return;
    {
        // This scope must end before the notice and the trace loop below: the nested loop can run
        // code on this thread that locks the same stack.
        MutexHold hold(x);
        if (x->s_top)
            x->s_top->n_destination = owner_if_inlet(connection->d_target);
    }
    qor::msg_stack_modified(x);
    qor::MsgDebugState &st = qor::msgdebug_state();
    // Stepping stops at every connection, flagged or not. Without stepping a flagged line stops
    // the message unless ignorebreaks is set, as it is after msg_debug_autocontinue.
    if (((connection->d_flags & DLL_FLAG_BREAKPOINT) && !st.ignorebreaks) || st.stepping) {
        msg_stack_traceloop(x);
        // Announced again because the message moves on once the nested loop has ended.
        qor::msg_stack_modified(x);
    }
}

void message_debug_pop_outlet(msg_stack *x, outlet *) {
    if (!x)
        return;
    msg_stack_pop(x);
    qor::msg_stack_modified(x);
    // Everything below belongs to the end of the outermost message; inner calls leave stepping and
    // abort as they are.
    if (x->s_top)
        return;
    qor::MsgDebugState &st = qor::msgdebug_state();
    st.stepping = false;
    st.wantabort = false;
    // Continuing with breakpoints ignored lasts for one outermost message, after which tracing is
    // turned off.
    if (st.ignorebreaks && msg_debug_enabled()) {
        st.ignorebreaks = false;
        trace_enable(0);
    }
}

// The debugger state has no lock, so sends on other threads are traced only when the scheduler
// reports that no threads are possible.
qlong message_debug_hooks_active(void) {
    return msg_debug_enabled() && (systhread_ismainthread() || !scheduler_any_threads_possible());
}

// While this is true debug_enter refuses new sends: during a stop, so that the nested loop cannot
// start messages, and during an abort, so that the stopped one unwinds.
qlong message_debug_blocking(void) {
    return systhread_ismainthread() && (g_msg_debug_intraceloop || qor::msgdebug_state().wantabort);
}

// An abort covers one outermost call. Left set, it would block the next message as well.
void message_debug_outermost_returned(void) {
    if (systhread_ismainthread())
        qor::msgdebug_state().wantabort = false;
}

qlong msg_stack_contains_object(object *o) {
    msg_stack *x = t_stack;
    if (!x || !o)
        return 0;
    MutexHold hold(x);
    // Only the base is checked for its source, since a later sender is normally the receiver of
    // the node before. For A to B to C, the base gives A and B and the next node gives C.
    msg_stack_node *n = x->s_base;
    if (n && (n->n_source == o || n->n_destination == o))
        return 1;
    for (n = n ? n->n_newer : nullptr; n; n = n->n_newer)
        if (n->n_destination == o)
            return 1;
    return 0;
}

qlong msg_stack_objectcount(void) {
    msg_stack *x = t_stack;
    if (!x)
        return 0;
    MutexHold hold(x);
    qlong n = 0;
    for (msg_stack_node *k = x->s_base; k; k = k->n_newer)
        n++;
    return n;
}

// True only while a message is stopped; stepping alone also holds between two stops, when there is
// nothing to resume.
qlong msg_debug_canstep(void) { return g_msg_debug_intraceloop && qor::msgdebug_state().stepping; }

// Counts the calling thread's stack only, so messages in flight on other threads do not make it
// true.
qlong msg_debug_canpause(void) { return msg_debug_enabled() && msg_stack_objectcount() > 0; }

} // extern "C"
