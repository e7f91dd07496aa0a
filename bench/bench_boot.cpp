#include "bench/bench_boot.h"

#include "qor/obex.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

namespace qor::bench {

void boot() {
    systhread_init();
    mess_init();
    utils_init();
    obex_init();
}

} // namespace qor::bench
