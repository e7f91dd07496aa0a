/*
** core/messaging/through.cpp — named channels: the class "through", channels bound
** to their names with reference counts, the per-scheduler peers that
** receivers on other schedulers connect to, and the value atoms that the
** "value" objects of a name share across threads under the channel's lock.
*/
#include "core/messaging/through_record.h"

#include "core/classes/class_record.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

qorclass *s_class;
symbol *s_handlesend, *s_schedkey;

std::atomic_ref<int32_t> refcount(through *x) { return std::atomic_ref<int32_t>(x->t_refcount); }

void through_free(through *x) {
    if (x->t_clock) {
        clock_unset(x->t_clock);
        freeobject(x->t_clock);
    }
    if (x->t_pending)
        object_free(x->t_pending); // releases every copy not yet delivered
    if (x->t_pendinglock)
        critical_free(x->t_pendinglock);
    if (x->t_peers)
        object_free(x->t_peers);
    if (x->t_peerslock)
        systhread_rwlock_free(x->t_peerslock);
    if (x->t_data)
        sysmem_freeptr(x->t_data);
    x->t_datalock.~mutex();
}

through *through_alloc(symbol *name, scheduler *s) {
    qorclass *c = qor::through_class();
    auto *x = c ? static_cast<through *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->t_outlet = outlet_new(x, nullptr);
    x->t_name = name;
    x->t_refcount = 0;
    x->t_data = nullptr;
    x->t_datacount = 0;
    x->t_dataroom = 0;
    new (&x->t_datalock) std::mutex;
    x->t_scheduler = s;
    critical_new(&x->t_pendinglock);
    x->t_pending = linklist_new();
    x->t_peerslock = nullptr;
    x->t_peers = nullptr;
    // A peer's clock belongs to the peer's scheduler.
    if (s)
        object_obex_storeflags(x, s_schedkey, s, 2);
    x->t_clock = clock_new_withscheduler(x, reinterpret_cast<clockfn>(qor::through_sendpending), s);
    return x;
}

// The peers lock and list of a channel are made once, by whichever
// thread needs them first.
std::mutex &peers_make_lock() {
    static std::mutex m;
    return m;
}

bool ensure_peers(through *x) {
    std::atomic_ref<linklist *> peers(x->t_peers);
    if (peers.load(std::memory_order_acquire))
        return true;
    const std::lock_guard<std::mutex> hold(peers_make_lock());
    if (peers.load(std::memory_order_relaxed))
        return true;
    if (!x->t_peerslock && systhread_rwlock_new(&x->t_peerslock, SYSTHREAD_RWLOCK_LIGHT) != 0)
        return false;
    linklist *list = linklist_new();
    if (!list)
        return false;
    linklist_flags(list, LINKLIST_REFERENCE);
    linklist_readonly(list, 1);
    peers.store(list, std::memory_order_release);
    return true;
}

linklist *peers_of(through *x) {
    return std::atomic_ref<linklist *>(x->t_peers).load(std::memory_order_acquire);
}

through *find_peer_locked(through *x, scheduler *s) {
    linklist *peers = peers_of(x);
    if (!peers)
        return nullptr;
    const qlong n = linklist_getsize(peers);
    for (qlong i = 0; i < n; i++) {
        auto *p = static_cast<through *>(linklist_getindex(peers, i));
        if (p && p->t_scheduler == s)
            return p;
    }
    return nullptr;
}

void method_bang(through *x) { through_scheduler_bang(x, scheduler_get(), nullptr, 0); }
void method_int(through *x, qlong v) { through_scheduler_int(x, scheduler_get(), nullptr, 0, v); }
void method_float(through *x, double v) {
    through_scheduler_float(x, scheduler_get(), nullptr, 0, v);
}
void method_list(through *x, symbol *s, qlong argc, atom *argv) {
    through_scheduler_list(x, scheduler_get(), nullptr, 0, s, argc, argv);
}
void method_anything(through *x, symbol *s, qlong argc, atom *argv) {
    through_scheduler_anything(x, scheduler_get(), nullptr, 0, s, argc, argv);
}

void make_class() {
    s_handlesend = gensym("handlesend");
    s_schedkey = gensym("#S");
    qorclass *c =
        class_new("through", nullptr, qor::as_method(through_free), sizeof(through), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(method_bang), "bang", 0);
    class_addmethod(c, qor::as_method(method_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(method_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(method_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(method_anything), "anything", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

} // namespace

namespace qor {

namespace {

// Under the value lock: room for n atoms, the old buffer kept when it is
// large enough, so that a value rewritten at the same size (every "int"
// into a "value" object) allocates nothing. False when memory runs out;
// the value is then empty.
bool through_makeroom(through *x, int16_t n) {
    if (n <= x->t_dataroom)
        return true;
    if (x->t_data)
        sysmem_freeptr(x->t_data);
    x->t_data = static_cast<atom *>(sysmem_newptr(qlong(n) * qlong(sizeof(atom))));
    x->t_dataroom = x->t_data ? n : 0;
    x->t_datacount = 0;
    return x->t_data != nullptr;
}

// Most values are one number: copied by assignment, without the call a
// general copy costs, inside the lock that every reader waits on.
void copy_atoms(const atom *from, qlong n, atom *to) {
    if (n == 1)
        *to = *from;
    else if (n > 1)
        std::memcpy(to, from, size_t(n) * sizeof(atom));
}

} // namespace

bool through_setvalue(through *x, const atom *prefix, qlong argc, const atom *argv) {
    if (!x || argc < 0 || (argc > 0 && !argv))
        return false;
    const qlong total = argc + (prefix ? 1 : 0);
    if (total > INT16_MAX)
        return false;
    const auto n = static_cast<int16_t>(total);
    const std::lock_guard<std::mutex> hold(x->t_datalock);
    if (!through_makeroom(x, n))
        return false;
    atom *out = x->t_data;
    if (prefix)
        *out++ = *prefix;
    copy_atoms(argv, argc, out);
    x->t_datacount = n;
    return true;
}

qlong through_getvalue(through *x, atom *buffer, qlong capacity) {
    if (!x)
        return 0;
    const std::lock_guard<std::mutex> hold(x->t_datalock);
    const qlong n = x->t_datacount;
    if (n <= capacity && buffer)
        copy_atoms(x->t_data, n, buffer);
    return n;
}

bool through_heard(through *x) {
    if (!x)
        return false;
    if (outlet_get(x->t_outlet))
        return true;
    if (!peers_of(x))
        return false;
    systhread_rwlock_rdlock(x->t_peerslock);
    const bool any = linklist_getsize(x->t_peers) > 0;
    systhread_rwlock_rdunlock(x->t_peerslock);
    return any;
}

size_t through_holdpeers(through *x, through **room, size_t roomsize,
                        std::vector<through *> &more) {
    if (!peers_of(x))
        return 0;
    systhread_rwlock_rdlock(x->t_peerslock);
    const auto n = static_cast<size_t>(linklist_getsize(x->t_peers));
    through **out = room;
    if (n > roomsize) {
        more.resize(n);
        out = more.data();
    }
    size_t held = 0;
    for (size_t i = 0; i < n; i++)
        if (auto *p = static_cast<through *>(linklist_getindex(x->t_peers, qlong(i)))) {
            refcount(p).fetch_add(1, std::memory_order_seq_cst);
            out[held++] = p;
        }
    systhread_rwlock_rdunlock(x->t_peerslock);
    return held;
}

void through_releasepeer(through *x, through *peer) {
    if (refcount(peer).fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    // Whoever drops the last count removes the peer, unless a receiver
    // joined it meanwhile. Another thread may have removed and freed it
    // already, so it is looked for in the list before it is read again.
    systhread_rwlock_wrlock(x->t_peerslock);
    bool orphan = false;
    const qlong n = linklist_getsize(x->t_peers);
    for (qlong i = 0; i < n && !orphan; i++)
        orphan = linklist_getindex(x->t_peers, i) == peer;
    orphan = orphan && refcount(peer).load(std::memory_order_seq_cst) == 0;
    if (orphan)
        linklist_chuckobject(x->t_peers, peer);
    systhread_rwlock_wrunlock(x->t_peerslock);
    if (orphan)
        freeobject(peer);
}

qorclass *through_class() {
    static std::once_flag once;
    std::call_once(once, make_class);
    return s_class;
}

} // namespace qor

extern "C" {

void through_initclass(void) { qor::through_class(); }

through *through_new(symbol *name) {
    qorclass *c = qor::through_class();
    if (!name || !c)
        return nullptr;
    critical_enter(nullptr);
    auto *x = reinterpret_cast<through *>(name->thing);
    if (x && object_class(x) != c) {
        critical_exit(nullptr);
        error("%s: already exists", name->name);
        return nullptr;
    }
    if (!x) {
        x = through_alloc(name, nullptr);
        if (x)
            name->thing = &x->t_ob;
    }
    if (x)
        refcount(x).fetch_add(1, std::memory_order_seq_cst);
    critical_exit(nullptr);
    return x;
}

void through_detach(through *x) {
    if (!x)
        return;
    critical_enter(nullptr);
    const bool last = refcount(x).fetch_sub(1, std::memory_order_seq_cst) == 1;
    if (last && !x->t_scheduler && x->t_name && x->t_name->thing == &x->t_ob)
        x->t_name->thing = nullptr;
    critical_exit(nullptr);
    if (last)
        freeobject(x);
}

qerr through_add(through *x, scheduler *s, void *destination) {
    if (!s) {
        if (!x) {
            bug("through_add: peer is NULL!");
            return QERR_GENERIC;
        }
        return outlet_add(x->t_outlet, destination) == 0 ? QERR_NONE : QERR_GENERIC;
    }
    if (!x || !ensure_peers(x))
        return QERR_GENERIC;
    // The peers lock is never held while anything else is taken: a peer is
    // made before it and connected after it (connecting enters the
    // connection region, which a patcher being freed holds when it takes
    // the peers lock to remove one).
    through *fresh = through_findpeer(x, s) ? nullptr : through_alloc(x->t_name, s);
    if (systhread_rwlock_trywrlock(x->t_peerslock) != 0) {
        if (fresh)
            freeobject(fresh);
        return QERR_GENERIC;
    }
    through *peer = find_peer_locked(x, s);
    if (!peer && fresh) {
        linklist_append(x->t_peers, fresh);
        peer = fresh;
        fresh = nullptr;
    }
    if (peer)
        refcount(peer).fetch_add(1, std::memory_order_seq_cst);
    systhread_rwlock_wrunlock(x->t_peerslock);
    if (fresh)
        freeobject(fresh);
    if (!peer)
        return QERR_GENERIC;
    if (outlet_add(peer->t_outlet, destination) == 0)
        return QERR_NONE;
    qor::through_releasepeer(x, peer);
    return QERR_GENERIC;
}

void through_rm(through *x, scheduler *s, void *destination) {
    if (!x)
        return;
    if (!s) {
        outlet_rm(x->t_outlet, destination);
        return;
    }
    through *peer = through_findpeer(x, s);
    if (!peer)
        return;
    outlet_rm(peer->t_outlet, destination);
    qor::through_releasepeer(x, peer);
}

through *through_findpeer(through *x, scheduler *s) {
    if (!x || !peers_of(x))
        return nullptr;
    systhread_rwlock_rdlock(x->t_peerslock);
    through *peer = find_peer_locked(x, s);
    systhread_rwlock_rdunlock(x->t_peerslock);
    return peer;
}

void through_newdata(through *x, qlong count) {
    if (!x)
        return;
    const auto n = static_cast<int16_t>(count);
    const std::lock_guard<std::mutex> hold(x->t_datalock);
    if (!qor::through_makeroom(x, n))
        return;
    if (n > 0)
        std::memset(x->t_data, 0, size_t(n) * sizeof(atom));
    x->t_datacount = n > 0 ? n : 0;
}

} // extern "C"
