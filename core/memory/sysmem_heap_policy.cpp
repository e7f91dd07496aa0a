/*
** core/memory/sysmem_heap_policy.cpp
** The application's heap policy: keep freed memory at the top of the heap
** rather than returning it to the system at every large free.
**
** Opening, saving and closing a document allocate and free tens of
** megabytes of small blocks. With the C library's default thresholds the
** heap shrinks after each burst and the next burst faults every page in
** again, which made writing a 10,000-box patcher ten times slower than a
** 5,000-box one. Keeping a pad bounds that cost by what the largest
** document needs, which a media application holds anyway.
*/
#include "core/memory/sysmem_heap_policy.h"

#include <malloc.h>

namespace qor {

namespace {
constexpr int kTopPad = 64 << 20;
constexpr int kTrimThreshold = 256 << 20;
} // namespace

void sysmem_heap_policy_apply() {
    mallopt(M_TOP_PAD, kTopPad);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

} // namespace qor
