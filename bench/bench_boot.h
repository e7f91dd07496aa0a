#pragma once

namespace qor::bench {

// The early start-up steps the benchmarks need, in application order.
void boot();

} // namespace qor::bench
