#pragma once

// What the floor benchmarks share: an element put at a list's tail with
// the list's own linking step alone, no lock, check or walk bookkeeping.
#include "core/containers/linklist_internal.h"
#include "qor/linklist.h"

namespace qor::bench {

inline void floor_link(linklist *list, linklist_element *e, void *item) {
    e->item = item;
    ll_link_before(list, e, nullptr);
}

} // namespace qor::bench
