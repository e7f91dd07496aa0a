/*
** runtime/queues/qelem_redraw.cpp
** Redraw elements ("sysqelem") and the redraw pass: the same hand-off as
** the main queue, for drawing work, with its own list, lock and throttle
** and an optional refresh period between passes.
*/
#include "runtime/queues/qelem_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "core/classes/class_record.h"
#include "core/objects/object_internal.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/scheduler.h"

#include <atomic>
#include <cmath>

extern "C" {
// Queues redraw elements from any thread and runs their functions in passes limited by a throttle
// and, if wanted, by a minimum interval. Setting an element appends it under the redraw region and
// asks for a pass if the list was empty; the pass pops elements one at a time and calls them
// outside the region. Whatever a pass leaves behind makes it request another, so a list with
// elements in it does not depend on a new set to be served.
double g_qor_flushrate = 33.333333;
}

namespace {

struct sysqelem {
    // Must stay the first member: the functions here cast between object and sysqelem pointers.
    object s_ob;
    void *spare1;
    void *spare2;
    sysqelemfn function;
    void *owner;
    std::atomic<uint8_t> set;
    sysqelem *link;     /* next in the redraw list */
    object *purgeOwner; /* freeing this object withdraws the element */
    object *carrier;    /* freed by the purge with the element (a deferred call) */
};

qorclass *sysqelem_class = nullptr;
std::once_flag sysqelem_once;
critical redraw_region = nullptr;
sysqelem *redraw_head = nullptr;
sysqelem **redraw_tail = &redraw_head;
// The most elements one pass may run; sysqelem_setthrottle changes it.
std::atomic<qlong> redraw_throttle{1000};
double last_pass = 0.0;

void unlink(sysqelem *e) {
    sysqelem **slot = &redraw_head;
    while (*slot && *slot != e)
        slot = &(*slot)->link;
    // An element that is not in the list is left alone. The caller holds the redraw region.
    if (!*slot)
        return;
    *slot = e->link;
    if (redraw_tail == &e->link)
        redraw_tail = slot;
    e->link = nullptr;
}

sysqelem *pop_first() {
    critical_enter(redraw_region);
    sysqelem *e = redraw_head;
    if (e) {
        redraw_head = e->link;
        if (!redraw_head)
            redraw_tail = &redraw_head;
        e->link = nullptr;
        // Cleared before the function runs, so a function that sets its own element queues it
        // again at the tail, possibly for the same pass. The throttle is what ends such a pass.
        e->set.store(0, std::memory_order_relaxed);
    }
    critical_exit(redraw_region);
    return e;
}

void sysqelem_dofree(sysqelem *e) { sysqelem_unset(&e->s_ob); }

void make_sysqelem_class() {
    critical_new(&redraw_region);
    qorclass *c =
        class_new("sysqelem", qor::as_method(sysqelem_new), qor::as_method(sysqelem_dofree),
                  sizeof(sysqelem), nullptr, ATOM_CANT, 0);
    // The class is published only once the region exists. Setting and withdrawing enter the region
    // unchecked, relying on no element being made without it.
    if (!c || !redraw_region)
        return;
    class_addmethod(c, qor::as_method(sysqelem_set), "set", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(sysqelem_unset), "unset", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(sysqelem_setowner), "setowner", ATOM_CANT, 0);
    class_register(qor::obex_keys().nobox, c);
    sysqelem_class = c;
}

} // namespace

namespace qor {

void redraw_purge(void *x) {
    if (!redraw_region)
        return;
    for (;;) {
        object *carrier = nullptr;
        critical_enter(redraw_region);
        for (sysqelem **slot = &redraw_head; *slot;) {
            sysqelem *e = *slot;
            if (e->purgeOwner != x) {
                slot = &e->link;
                continue;
            }
            // Unlinking stores the following element in the very link that slot points to, so the
            // loop goes on without advancing slot.
            unlink(e);
            e->set.store(0, std::memory_order_relaxed);
            if ((carrier = e->carrier))
                break;
        }
        critical_exit(redraw_region);
        if (!carrier)
            return;
        // Freed outside the region, since freeing runs other code that may change the list. The
        // scan then starts again from the head, because slot may no longer be valid; it ends when
        // a whole scan meets no carrier.
        freeobject(carrier);
    }
}

void sysqelem_setcarrier(object *x, object *carrier) {
    if (x)
        reinterpret_cast<sysqelem *>(x)->carrier = carrier;
}

} // namespace qor

extern "C" {

void sysqelem_initclass(void) { std::call_once(sysqelem_once, make_sysqelem_class); }

object *sysqelem_new(void *owner, sysqelemfn fn, void *, void *) {
    sysqelem_initclass();
    if (!sysqelem_class)
        return nullptr;
    auto *e = static_cast<sysqelem *>(object_alloc(sysqelem_class));
    if (!e)
        return nullptr;
    // Allocation yields plain memory, so the atomic has to be constructed in place before its
    // first use.
    new (&e->set) std::atomic<uint8_t>(0);
    e->owner = owner;
    e->function = fn;
    return &e->s_ob;
}

void sysqelem_set(object *x) {
    auto *e = reinterpret_cast<sysqelem *>(x);
    if (!e || e->set.load(std::memory_order_acquire))
        return;
    critical_enter(redraw_region);
    // Two threads may both have read 0 above; this second look lets only one append. Appending the
    // last element twice would make it its own successor and the list endless.
    if (e->set.load(std::memory_order_relaxed)) {
        critical_exit(redraw_region);
        return;
    }
    const bool was_empty = !redraw_head;
    e->set.store(1, std::memory_order_release);
    e->link = nullptr;
    *redraw_tail = e;
    redraw_tail = &e->link;
    critical_exit(redraw_region);
    if (was_empty)
        qor::request_redraw_pass();
}

} // extern "C"

bool qor::sysqelem_pending(object *x) {
    auto *e = reinterpret_cast<sysqelem *>(x);
    return e && e->set.load(std::memory_order_acquire);
}

extern "C" {

qlong sysqelem_unset(object *x) {
    auto *e = reinterpret_cast<sysqelem *>(x);
    if (!e)
        return 0;
    critical_enter(redraw_region);
    qlong withdrawn = 0;
    // An element already popped by a pass has its flag down, so the result is 0 and its call is
    // not stopped.
    if (e->set.load(std::memory_order_relaxed)) {
        unlink(e);
        e->set.store(0, std::memory_order_relaxed);
        withdrawn = 1;
    }
    critical_exit(redraw_region);
    return withdrawn;
}

void sysqelem_setowner(object *x, object *owner) {
    auto *e = reinterpret_cast<sysqelem *>(x);
    if (!e)
        return;
    // redraw_purge compares purgeOwner inside the region, so it is changed there too.
    critical_enter(redraw_region);
    e->purgeOwner = owner;
    critical_exit(redraw_region);
    if (qor::object_isvalid(owner))
        object_obex_needsqueuepurge_set(owner, 1);
}

void sysqelem_setthrottle(qlong n, qlong *old) {
    // -1 only reads the limit. From the initial 1000, a call with 50 reports 1000 and leaves 50 in
    // force.
    qlong previous = n == -1 ? redraw_throttle.load() : redraw_throttle.exchange(n);
    if (old)
        *old = previous;
}

void sysqelem_dequeue(void) {
    if (!redraw_region)
        return;
    const double now = qor::timer_now();
    ++g_qor_serialno;
    // The clock can be set back. With a period of -20, a last pass at 210 and now at 200, the gap
    // of 10 would hold the pass back; counting from 0 lets it run.
    if (last_pass > now)
        last_pass = 0.0;
    const double period = g_qor_flushrate;
    // Only a negative rate sets an interval, its size in ms. At -20, after a pass at 1000, one at
    // 1015 is held back and one at 1021 runs. The initial positive value holds nothing back.
    if (!(period < 0 && std::fabs(now - last_pass) <= -period)) {
        const qlong throttle = redraw_throttle.load(std::memory_order_relaxed);
        for (qlong i = 0; i < throttle; ++i) {
            sysqelem *e = pop_first();
            if (!e) {
                last_pass = now;
                return;
            }
            void *context = qor::context_begin(qor::kContextRedraw, e->owner);
            if (e->function)
                e->function(e->owner, e);
            qor::context_end(context);
        }
        last_pass = now;
    }
    // Reached when the throttle ran out or the interval held the pass back. sysqelem_set asks for
    // a pass only on an empty list, so leftovers need this request: 1500 elements at a throttle of
    // 1000 take two passes.
    critical_enter(redraw_region);
    const bool remaining = redraw_head != nullptr;
    critical_exit(redraw_region);
    if (remaining)
        qor::request_redraw_pass();
}

} // extern "C"
