/*
** dataview/console/qorwindow_preferences.cpp
** The preferences that size the console's row queue: how many rows may
** wait ("qorwindow_queuesize") and how many one drain step takes
** ("qorwindow_dequeuesize"). Values below the minimum are refused.
*/
#include "dataview/console/qorwindow.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/preferences.h"

#include <atomic>

namespace {

std::atomic<long> g_queuesize{qor::kConsoleQueueSizeMin};
std::atomic<long> g_dequeuesize{qor::kConsoleDequeueSizeMin};

qerr answer_long(qlong *argc, atom **argv, long value) {
    qlong capacity = 0;
    atom *out = qor::result_atoms(argc, argv, 1, &capacity);
    if (!out || capacity < 1)
        return QERR_OUTOFMEM;
    atom_setlong(out, value);
    *argc = 1;
    *argv = out;
    return QERR_NONE;
}

// The attribute's getter and setter over a pair of console functions.
template <long (*Get)(), long (*Set)(long)> struct LongPreference {
    static qerr get(void *, object *, qlong *argc, atom **argv) {
        return answer_long(argc, argv, Get());
    }
    static qerr set(void *, object *, qlong argc, atom *argv) {
        if (argc < 1 || !argv)
            return QERR_GENERIC;
        return Set(static_cast<long>(atom_getlong(argv))) < 0 ? QERR_GENERIC : QERR_NONE;
    }
};
using QueueSize = LongPreference<qorwindow_getqueuesize, qorwindow_setqueuesize>;
using DequeueSize = LongPreference<qorwindow_getdequeuesize, qorwindow_setdequeuesize>;

} // namespace

extern "C" {

long qorwindow_getqueuesize(void) { return g_queuesize.load(); }

// Before the console exists the value is only kept; afterwards a new one
// resizes the queue, and the rows it drops count as lost.
long qorwindow_setqueuesize(long size) {
    if (size < qor::kConsoleQueueSizeMin || size > (1L << 24))
        return -1;
    g_queuesize = size;
    if (qorwindow *x = qorwindow_get())
        x->state->lost += x->state->queue->resize(static_cast<int>(size));
    return 0;
}

long qorwindow_getdequeuesize(void) { return g_dequeuesize.load(); }

long qorwindow_setdequeuesize(long size) {
    if (size < qor::kConsoleDequeueSizeMin || size > (1L << 24))
        return -1;
    g_dequeuesize = size;
    return 0;
}

void qorwindow_definepreferences(void) {
    if (!preferences_class())
        return;
    preferences_define("qorwindow_queuesize", "long", "Qor Console Queue Size", nullptr, "Console",
                       0, qor::as_method(QueueSize::get), qor::as_method(QueueSize::set), 0);
    preferences_define("qorwindow_dequeuesize", "long", "Qor Console Dequeue Chunk Size", nullptr,
                       "Console", 0, qor::as_method(DequeueSize::get),
                       qor::as_method(DequeueSize::set), 0);
}

} // extern "C"
