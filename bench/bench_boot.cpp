#include "bench/bench_boot.h"

namespace qor::bench {

void boot() {}

} // namespace qor::bench
