/*
** dataview/console/qorwindow.h
** The console's data object: the one list of rows that every console view
** reads, fed by the row queue, bound to "__qorwindow__". The list and its
** tables change on the main thread only; posting threads touch the queue,
** the error count and the overflow note.
*/
#pragma once

#include "dataview/console/postqueue.h"
#include "dataview/console/postrow.h"

#include "qor/object.h"
#include "qor/qelem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qor {

/* What the console keeps beside its rows. Tables are keyed by object
   serial, never by address: an address is reused once its object is
   freed. */
struct ConsoleState {
    std::vector<Postrow *> rows;
    std::unique_ptr<Postqueue> queue;
    // The drain's buffer, kept between passes so that a pass allocates
    // nothing once the first has sized it. Main thread only.
    std::vector<Postrow *> taken;
    Postrow *pending = nullptr;
    std::unordered_map<symbol *, long> classes;      // class name: listed rows
    std::unordered_map<uint64_t, object *> patchers; // patchers holding posters
    std::unordered_map<uint64_t, object *> objects;  // posters of listed rows
    std::atomic<long> errors{0};                     // errors since the last clear
    long rows_at_update = 0;
    long errors_at_update = 0;
    // Set by the first post that finds the queue full; cleared by the report.
    std::atomic<bool> overflow{false};
    std::atomic<object *> overflow_poster{nullptr};
    std::atomic<uint64_t> overflow_serial{0};
    std::atomic<long> lost{0}; // rows turned away or dropped since the last report
    // Set by the post that asks for a drain, cleared as the drain starts.
    std::atomic<bool> drain_requested{false};
};

} // namespace qor

struct _qorwindow {
    object ob;
    qor::ConsoleState *state;
    object *redraw_drain; // "sysqelem" in redraw passes, while the tracer steps
    qelem *drain;
    qelem *update;
    object *loop; // attribute "loop"
};
typedef struct _qorwindow qorwindow;

extern "C" {

/* Makes the class and the one console; a second call does nothing. */
void qorwindow_initclass(void);
/* Frees the console; posts after it go to the posting sink again. */
void qorwindow_shutdown(void);
/* The console, or null before start-up made it. */
qorwindow *qorwindow_get(void);

/* Patcher views hear "qorwindow_updated" while attached. */
void qorwindow_attach(object *view);
void qorwindow_detach(object *view);

/* ob while it lives (registered first when create is set), else null. */
object *qorwindow_getlivereference(object *ob, long create);
void qorwindow_clearlivereference(object *ob);

/* Main thread: one drain step, one update step, the overflow report. */
void qorwindow_qfn(qorwindow *x);
void qorwindow_pvqfn(qorwindow *x);
/* Any thread: the drain is wanted. */
void qorwindow_qset(qorwindow *x);
/* Adds taken rows; true when rows were listed or the pending row grew. */
bool qorwindow_addrows(qorwindow *x, Postrow *const *rows, long count);
void qorwindow_clear(qorwindow *x);
/* Removes the given rows (compared by pointer) and frees them. */
void qorwindow_delete(qorwindow *x, const std::vector<Postrow *> &rows);
/* Main thread: rows leaving the queue are copied to the standard streams,
   unless a sink of a caller's own hears them as they are posted. */
void qorwindow_streamrows(const std::vector<Postrow *> &rows);
/* "name: text\n" per row, "text\n" for a row without a name; a new
   block the caller frees with sysmem_freeptr. */
char *qorwindow_gettext(Postrow *const *rows, long count);

/* The queue's preferences; below their minimum they answer -1. */
long qorwindow_getqueuesize(void);
long qorwindow_setqueuesize(long size);
long qorwindow_getdequeuesize(void);
long qorwindow_setdequeuesize(long size);
void qorwindow_definepreferences(void);

/* The patcher that holds the object (or the object its box holds), or null. */
object *object_patcher(object *ob);

} // extern "C"

namespace qor {

constexpr long kConsoleQueueSizeMin = 10000;
constexpr long kConsoleDequeueSizeMin = 128;

/* The number of rows lost since the last overflow report. */
long qorwindow_lostrows(qorwindow *x);

} // namespace qor
