/*
** parameters/mapping/mapping_facts_stamp.cpp
** The stamp of what mapping shows of boxes. It starts above 0, so that a
** note never made reads as out of date.
*/
#include "parameters/mapping/mapping_facts_stamp.h"

#include <atomic>

namespace qor::mapping {

namespace {
std::atomic<std::uint64_t> g_stamp{1};
} // namespace

std::uint64_t facts_stamp() { return g_stamp.load(std::memory_order_acquire); }

void facts_changed() { g_stamp.fetch_add(1, std::memory_order_acq_rel); }

} // namespace qor::mapping
