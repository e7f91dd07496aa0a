/*
** core/memory/sysmem_heap_policy.h
** How much freed memory the process keeps instead of handing it back.
*/
#pragma once

namespace qor {

// Called once, early, by the application (and by the benchmarks, which
// measure as the application runs). Not by the object-system boot: a host
// that loads the library keeps its own heap policy.
void sysmem_heap_policy_apply();

} // namespace qor
