/*
 * A static flag, set before the first step, lets the start-up sequence run once per process, so a
 * fixture can call boot() in its SetUp for every test.
 */
#include "support/boot.h"

#include "qor/defer.h"
#include "qor/eventcontext.h"
#include "qor/obex.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

namespace qor::test {

void boot() {
    static bool booted = false;
    if (booted)
        return;
    booted = true;
    sysinfo_acquire();
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    obex_init();
    sched_init();
    global_eventnotifier_init();
    eventcontext_startup();
}

} // namespace qor::test
