/*
** core/objects/lookup_epochs.cpp
** Counters of the changes that move what a look-up by name answers:
** which attribute an object answers to, or what an attribute's accessors
** are; and where an object's patcher or a patcher's host device is bound.
** A value path that keeps such answers keeps them while its counter
** stands, instead of asking again for every value.
*/
#include "core/objects/obex_record.h"

#include <atomic>

namespace qor {

// Start at 1: 0 stays free for "never looked up". Read inline by every
// value a parameter sets.
constinit std::atomic<uint64_t> g_attribute_epoch{1};
constinit std::atomic<uint64_t> g_binding_epoch{1};

void attribute_layout_changed() { g_attribute_epoch.fetch_add(1, std::memory_order_acq_rel); }

void binding_changed() { g_binding_epoch.fetch_add(1, std::memory_order_acq_rel); }

} // namespace qor
