/*
** core/messaging/through_send.cpp — sending on a named channel: at once to the
** records on the sender's scheduler, through one shared, retained copy of
** the message to every other scheduler's peer, drained by the peer's clock.
*/
#include "core/messaging/through_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

/* The copy every peer of one send shares; the last release frees it and
   then runs the completion function. */
struct sendit_data {
    // The header stands first so that a sendit_data pointer can be used as an object, which the
    // retain and free calls need.
    object ob;
    symbol *selector;
    qlong argc;
    // Owned by the copy and freed by data_free; null when the message has no atoms.
    atom *argv;
    through_completionfn completion;
    void *completionarg;
};

qorclass *s_data_class;
symbol *s_bang, *s_int, *s_float, *s_list, *s_handlesend;

// Registered as the class's free method, so it runs on whichever thread drops the last reference.
// A copy that make_copy gives up half built comes through here too, which is why both fields may
// be null.
void data_free(sendit_data *d) {
    if (d->argv)
        sysmem_freeptr(d->argv);
    if (d->completion)
        d->completion(d->completionarg);
}

void make_symbols_and_class() {
    s_bang = gensym("bang");
    s_int = gensym("int");
    s_float = gensym("float");
    s_list = gensym("list");
    s_handlesend = gensym("handlesend");
    s_data_class = class_new("through_sendit_data", nullptr, qor::as_method(data_free),
                             sizeof(sendit_data), nullptr, 0);
}

// Must run before s_bang and its neighbours are read. An entry that passed s_bang on without it
// could hand over a null selector on the first send, and the message would be dropped.
void ensure_ready() {
    static std::once_flag once;
    std::call_once(once, make_symbols_and_class);
}

// One send's state, kept on the sender's stack. argv still belongs to the caller here; copy stays
// null until a peer has to be queued, and then also carries a reference of the send's own.
struct SendRequest {
    scheduler *sender;
    qlong flags;
    symbol *selector;
    qlong argc;
    atom *argv;
    through_completionfn completion;
    void *completionarg;
    sendit_data *copy;
};

// Answers null on failure without having run the completion function, which then stays the
// sender's to call.
sendit_data *make_copy(SendRequest &r) {
    auto *d = s_data_class ? static_cast<sendit_data *>(object_alloc(s_data_class)) : nullptr;
    if (!d)
        return nullptr;
    d->selector = r.selector;
    // Everything data_free reads is set before the first step that can fail.
    d->argc = 0;
    d->argv = nullptr;
    d->completion = nullptr;
    d->completionarg = nullptr;
    if (r.argc > 0) {
        d->argv = static_cast<atom *>(sysmem_newptr(r.argc * static_cast<qlong>(sizeof(atom))));
        if (!d->argv) {
            // completion is still null at this point, so freeing the partial copy does not report
            // the send as finished.
            freeobject(d);
            return nullptr;
        }
        memcpy(d->argv, r.argv, r.argc * sizeof(atom));
        d->argc = r.argc;
    }
    d->completion = r.completion;
    d->completionarg = r.completionarg;
    return d;
}

// A null scheduler on either side counts as at once, so a send from the main thread, whose sender
// is null, is queued for no peer. Two different schedulers need both to be chained.
bool deliver_at_once(scheduler *record, scheduler *sender) {
    if (record == sender || !record || !sender)
        return true;
    return scheduler_ischained(record) && scheduler_ischained(sender);
}

double time_of(scheduler *s) {
    double t = 0;
    scheduler_gettime(s, &t);
    return t;
}

void serve(through *x, SendRequest &r) {
    if (deliver_at_once(x->t_scheduler, r.sender)) {
        qor::through_sendit(x, r.selector, r.argc, r.argv);
        return;
    }
    // Such a send passes over a peer that would have to wait, and makes no copy for it.
    if (r.flags & THROUGH_FLAG_IMMEDIATE_ONLY)
        return;
    if (!r.copy)
        r.copy = make_copy(r);
    if (r.copy) {
        // Retained before it is appended: once the lock is left, the peer's clock may take the
        // list, deliver and release the copy straight away.
        object_retain(r.copy);
        critical_enter(x->t_pendinglock);
        linklist_append(x->t_pending, r.copy);
        critical_exit(x->t_pendinglock);
    }
    // The peer is set to fire when its own time reaches the sender's: with the sender at 1005 and
    // the peer at 1000, the delay is 5.
    clock_fdelay(x->t_clock, time_of(r.sender) - time_of(x->t_scheduler));
}

linklist *peers_of(through *x) {
    return std::atomic_ref<linklist *>(x->t_peers).load(std::memory_order_acquire);
}

} // namespace

namespace qor {

void through_sendit(through *x, symbol *selector, qlong argc, atom *argv) {
    if (!outlet_get(x->t_outlet))
        return;
    // Symbols compare by pointer. An int or float without atoms fails its test and goes out
    // through outlet_anything, so no missing atom is read; one with several atoms puts out the
    // first alone.
    if (selector == s_bang)
        outlet_bang(x->t_outlet);
    else if (selector == s_int && argc > 0)
        outlet_int(x->t_outlet, atom_getlong(argv));
    else if (selector == s_float && argc > 0)
        outlet_float(x->t_outlet, atom_getfloat(argv));
    else if (selector == s_list)
        outlet_list(x->t_outlet, selector, argc, argv);
    else
        outlet_anything(x->t_outlet, selector, argc, argv);
}

void through_sendpending(through *x) {
    // Made before the lock is taken. If it fails, the pending list stays in place for a later
    // call.
    linklist *fresh = linklist_new();
    if (!fresh)
        return;
    // The list is swapped under the lock but delivered outside it, so output that sends on this
    // channel again appends to the fresh list and neither blocks nor lengthens the loop below.
    critical_enter(x->t_pendinglock);
    linklist *taken = x->t_pending;
    x->t_pending = fresh;
    critical_exit(x->t_pendinglock);
    const qlong n = linklist_getsize(taken);
    for (qlong i = 0; i < n; i++) {
        auto *d = static_cast<sendit_data *>(linklist_getindex(taken, i));
        if (d)
            through_sendit(x, d->selector, d->argc, d->argv);
    }
    object_free(taken); // each copy loses this peer's retain
}

} // namespace qor

extern "C" {

// Serves the sender's own record, then the peers, then handlesend. The completion function runs
// once on each path: at once for a refused send, at the end of this call when no copy was made,
// otherwise from data_free.
void through_scheduler_sendit_extended(through *x, scheduler *sender, object *handlesend,
                                       qlong flags, symbol *selector, qlong argc, atom *argv,
                                       through_completionfn completion, void *completionarg) {
    if (!x || !selector) {
        if (completion)
            completion(completionarg);
        return;
    }
    ensure_ready();
    // A negative count or missing atoms sends the selector alone.
    if (argc < 0 || (argc > 0 && !argv))
        argc = 0;
    SendRequest r{systhread_ismainthread() ? nullptr : sender,
                  flags,
                  selector,
                  argc,
                  argv,
                  completion,
                  completionarg,
                  nullptr};
    serve(x, r);
    if (peers_of(x)) {
        through *room[8];
        std::vector<through *> more;
        // The peers are held for the whole round and released in a loop of their own, because
        // serving one can run other code through its outlet while later entries are still to be
        // used. Up to eight fit on the stack.
        const size_t n = qor::through_holdpeers(x, room, std::size(room), more);
        through **held = more.empty() ? room : more.data();
        for (size_t i = 0; i < n; i++)
            serve(held[i], r);
        for (size_t i = 0; i < n; i++)
            qor::through_releasepeer(x, held[i]);
    }
    if (handlesend)
        object_method(handlesend, s_handlesend, x->t_name, selector, argc, argv);
    // Drops the send's own reference. With two peers queued there are three, and whichever goes
    // last, here or in through_sendpending, runs the completion function.
    if (r.copy)
        freeobject(r.copy);
    else if (completion)
        completion(completionarg);
}

void through_scheduler_sendit(through *x, scheduler *sender, object *handlesend, qlong flags,
                              symbol *selector, qlong argc, atom *argv) {
    through_scheduler_sendit_extended(x, sender, handlesend, flags, selector, argc, argv, nullptr,
                                      nullptr);
}

void through_scheduler_bang(through *x, scheduler *sender, object *handlesend, qlong flags) {
    ensure_ready();
    through_scheduler_sendit(x, sender, handlesend, flags, s_bang, 0, nullptr);
}

// The atom may live on this stack: direct delivery reads it during the call, and queued peers read
// the copy's atoms.
void through_scheduler_int(through *x, scheduler *sender, object *handlesend, qlong flags,
                           qlong value) {
    ensure_ready();
    atom a;
    atom_setlong(&a, value);
    through_scheduler_sendit(x, sender, handlesend, flags, s_int, 1, &a);
}

void through_scheduler_float(through *x, scheduler *sender, object *handlesend, qlong flags,
                             double value) {
    ensure_ready();
    atom a;
    atom_setfloat(&a, value);
    through_scheduler_sendit(x, sender, handlesend, flags, s_float, 1, &a);
}

void through_scheduler_list(through *x, scheduler *sender, object *handlesend, qlong flags,
                            symbol *selector, qlong argc, atom *argv) {
    ensure_ready();
    through_scheduler_sendit(x, sender, handlesend, flags, selector ? selector : s_list, argc,
                             argv);
}

// A null selector is refused further down, where through_scheduler_list would put s_list in its
// place.
void through_scheduler_anything(through *x, scheduler *sender, object *handlesend, qlong flags,
                                symbol *selector, qlong argc, atom *argv) {
    through_scheduler_sendit(x, sender, handlesend, flags, selector, argc, argv);
}

} // extern "C"
