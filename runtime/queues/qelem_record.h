/*
** runtime/queues/qelem_record.h
** The main-queue element, its optional statistics, and the main queue: a
** singly linked list with a tail pointer, guarded by the queue lock.
*/
#pragma once

#include "qor/qelem.h"

#include <mutex>

namespace qor {

struct QelemStats {
    qlong sets;          /* sets that queued the element */
    qlong redundant;     /* sets while it was already queued */
    double lastSet;      /* timer clock at the last set, ms */
    double totalBetween; /* ms between consecutive sets, summed */
};

} // namespace qor

struct qelem {
    messlist *q_messlist; /* short header */
    int64_t q_magic;
    qelem *link; /* next in the main queue */
    void *owner;
    qelemfn function;
    int16_t set;        /* 1 while in the main queue */
    object *purgeOwner; /* freeing this object withdraws the element */
    qor::QelemStats *stats;
    object *carrier; /* freed by the purge with the element (a deferred call) */
};

namespace qor {

struct MainQueue {
    qelem *head = nullptr;
    qelem **tail = &head; /* the link to fill next; &head while empty */
};

/* Both only under the queue lock. */
MainQueue &main_queue();
std::recursive_mutex &queue_lock();

/* Takes the first element off the queue (clearing its set flag); null
   when the queue is empty. Under the queue lock. */
qelem *main_queue_pop();

/* Attaches a statistics record (the queue maintains it from then on). */
QelemStats *qelem_stats_attach(qelem *q);
/* Makes the element's purge free `carrier` with it. */
void qelem_setcarrier(qelem *q, object *carrier);

/* The redraw list's purge of an object's elements. */
void redraw_purge(void *x);
/* Makes the redraw element's purge free `carrier` with it. */
void sysqelem_setcarrier(object *x, object *carrier);
/* Whether the redraw element waits for the next pass: one load, so a
   request on an element already set costs no more. */
bool sysqelem_pending(object *x);
/* Main-queue passes are postponed by a hook. */
bool sched_queue_disabled();

} // namespace qor
