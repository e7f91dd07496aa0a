/*
** core/messaging/outlet_guard.cpp
** The per-thread delivery record and the stack guard: each thread's limit
** lies 64 KB above the lowest address of its real stack, and a thread that
** reaches it unwinds without delivering, after which the outlets of the
** sender's top-level patcher stay off until the error is acknowledged.
*/
#include "core/messaging/inout_internal.h"
#include "platform/system/thread_native.h"
#include "qor/sysmem.h"

#include <pthread.h>

namespace qor {

__thread DeliveryRecord *t_delivery __attribute__((tls_model("initial-exec"))) = nullptr;
std::atomic<int32_t> g_insideoverflow{0};

namespace {

constexpr uintptr_t kStackMargin = 65536;
constexpr size_t kMainStackDefault = 8u << 20;
constexpr size_t kThreadStackDefault = 512u << 10;

void release(DeliveryRecord *r) {
    if (r->overflowed)
        g_insideoverflow.fetch_sub(1);
    sysmem_freeptr(r);
}

// Frees the record of a thread that ends without outlet_thread_destroy.
// The record itself stays in a plain thread variable, which a send reads
// without the guard a variable with a destructor would need.
struct RecordReaper {
    bool armed = false;
    ~RecordReaper() {
        if (DeliveryRecord *r = t_delivery) {
            t_delivery = nullptr;
            release(r);
        }
    }
};
thread_local RecordReaper t_reaper;

// The lowest address of the calling thread's stack. The initial thread's
// stack grows on demand up to the process's stack limit below its top.
uintptr_t stack_low() {
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return here - kThreadStackDefault;
    void *base = nullptr;
    size_t size = 0;
    int err = pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    if (err != 0 || !base)
        return here - kThreadStackDefault;
    auto low = reinterpret_cast<uintptr_t>(base);
    if (thread_is_process_main()) {
        size_t limit = process_stack_limit();
        uintptr_t top = low + size;
        uintptr_t ruled = top - (limit ? limit : kMainStackDefault);
        if (ruled > low)
            low = ruled;
    }
    return low;
}

} // namespace

DeliveryRecord *delivery_record() {
    if (DeliveryRecord *r = t_delivery)
        return r;
    auto *r = static_cast<DeliveryRecord *>(sysmem_newptr(sizeof(DeliveryRecord)));
    if (!r)
        return nullptr;
    r->depth = 0;
    r->stacklimit = stack_low() + kStackMargin;
    r->overflow_owner = nullptr;
    r->overflowed = 0;
    t_reaper.armed = true;
    t_delivery = r;
    return r;
}

bool delivery_blocked(DeliveryRecord *r, object *owner) {
    if (r->overflowed)
        return true;
    object *top = object_top_patcher_with_fallback(owner);
    return top && patcher_outlets_disabled(top);
}

void delivery_finish_overflow(DeliveryRecord *r) {
    object_patcher_disableoutlets(r->overflow_owner);
    r->overflowed = 0;
    r->overflow_owner = nullptr;
    g_insideoverflow.fetch_sub(1);
}

} // namespace qor

extern "C" {

void outlet_thread_destroy(void) {
    qor::DeliveryRecord *r = qor::t_delivery;
    if (!r)
        return;
    // Only this thread's record goes; every other thread keeps its own.
    qor::t_delivery = nullptr;
    qor::release(r);
}

} // extern "C"
