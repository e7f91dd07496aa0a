/*
** core/messaging/through_record.h
** The record behind a named channel and its per-scheduler peers, and the
** shared copy of a message queued for other schedulers.
*/
#pragma once

#include "qor/class.h"
#include "qor/clock.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/scheduler.h"
#include "qor/through.h"

#include <mutex>
#include <vector>

/* One record serves as the channel bound to a name (no scheduler) and as
   a peer that delivers on one scheduler. */
struct through {
    object t_ob;
    outlet *t_outlet; /* receivers connect here */
    symbol *t_name;
    int32_t t_refcount; /* atomic: receivers, and sends serving a peer */
    atom *t_data;       /* value atoms, guarded by t_datalock */
    int16_t t_datacount;
    int16_t t_dataroom; /* atoms t_data has room for */
    std::mutex t_datalock;
    scheduler *t_scheduler; /* null for the channel itself */
    critical t_pendinglock;
    linklist *t_pending; /* queued through_sendit_data copies */
    qorclock *t_clock;
    systhread_rwlock t_peerslock; /* light lock, made on first use */
    linklist *t_peers;            /* made on first use, items not owned */
};

namespace qor {

/* Serving one record: deliver now, or queue a copy and set its clock. */
void through_sendit(through *x, symbol *selector, qlong argc, atom *argv);
/* The clock function: drains the pending list in queue order. */
void through_sendpending(through *x);
/* Every peer of the channel, each held by one count so that it can be
   served after the peers lock is let go (a receiver called while the lock
   is held could wait for a region whose holder waits for the lock). They
   come back in room when they fit, else in more. */
size_t through_holdpeers(through *x, through **room, size_t roomsize,
                         std::vector<through *> &more);
/* Drops one count of a peer; the last one removes and frees the peer. */
void through_releasepeer(through *x, through *peer);
/* The class, made on first use. */
qorclass *through_class();
/* Whether a send could reach anyone: a receiver on the channel itself or
   a peer (a peer lives while it has receivers). A sender that builds
   something costly for its message asks first. */
bool through_heard(through *x);

/* The value atoms, read and written whole under the channel's value lock,
   so that a reader on one thread sees another thread's value either as it
   was or as it became, never half of each. */

/* Replaces the value with the prefix atom (when given) followed by the
   atoms. False, and the value unchanged, when they number more than a
   value holds (INT16_MAX) or memory runs out. */
bool through_setvalue(through *x, const atom *prefix, qlong argc, const atom *argv);
/* Copies the value into the buffer when it fits in capacity atoms; the
   value's count either way (copy nothing when it is larger: ask again
   with room for it). */
qlong through_getvalue(through *x, atom *buffer, qlong capacity);

} // namespace qor
