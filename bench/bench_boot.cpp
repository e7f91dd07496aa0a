/*
 * Brings up the runtime for benchmarks through a fixed sequence of init calls.
 */
#include "bench/bench_boot.h"

#include "qor/defer.h"
#include "qor/obex.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

namespace qor::bench {

// Keeps no record of having run, so a second call repeats each step.
void boot() {
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    obex_init();
    sched_init();
}

} // namespace qor::bench
