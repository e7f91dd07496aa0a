/*
** core/objects/object_retain.cpp
** Retain counting. The count lives in the extension's fixed record, starts
** at 1 and changes only atomically; freeing takes one retain and frees the
** object only when none is left.
*/
#include "core/objects/obex_record.h"
#include "core/objects/obex_services.h"
#include "qor/object.h"
#include "qor/systhread.h"

#include <atomic>

namespace {

std::atomic_ref<int32_t> retain_count(mobex *record) {
    return std::atomic_ref<int32_t>(record->retain);
}

} // namespace

extern "C" {

qerr object_retain(void *x) {
    if (!object_obex_enforce(x))
        return QERR_GENERIC;
    mobex *record = qor::mobex_of(x);
    if (!record)
        return QERR_GENERIC;
    retain_count(record).fetch_add(1, std::memory_order_seq_cst);
    return QERR_NONE;
}

qerr object_release(void *x) {
    freeobject(x);
    return QERR_NONE;
}

qlong object_release_canfree(void *x) {
    mobex *record = qor::mobex_of(x);
    if (!record)
        return 1;
    critical_enter(CRITICAL_GLOBAL);
    const int32_t left = retain_count(record).fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (left > 0)
        object_decrement_registered(x);
    critical_exit(CRITICAL_GLOBAL);
    return left > 0 ? 0 : 1;
}

} // extern "C"
