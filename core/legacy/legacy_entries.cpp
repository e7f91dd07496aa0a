/*
** core/legacy/legacy_entries.cpp
** Small entry points of the older interface that outside code still calls.
*/
#include "qor/eventcontext.h"
#include "qor/legacy.h"
#include "qor/path.h"
#include "qor/post.h"

#include <atomic>

extern "C" {

// Answers older calls either with a fixed result or by passing the question to the current event
// context or the path code.
int16_t g_qor_version = 0;

namespace {
std::atomic<int16_t> g_noworrymove{0};
}

// With n of 0 nothing is written, so *t keeps what the caller put there.
void stdinletinfo(object *, void *, qlong n, char *t) {
    if (n != 0 && t)
        *t = 1;
}

void assist_string(void) { error("assist_string: function no longer supported"); }

qlong lockout_set(qlong) { return 0; }

void evnum_incr(void) {}

// 0 also stands for no current event context.
qlong evnum_get(void) {
    eventcontext *current = eventcontext_get();
    return current ? current->serial : 0;
}

int16_t defvolume(void) { return path_getdefault(); }

void wind_noworrymove(int16_t on) { g_noworrymove.store(on, std::memory_order_relaxed); }

int16_t qorversion(void) { return g_qor_version; }

} // extern "C"
