#include "support/boot.h"

#include "qor/obex.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

namespace qor::test {

void boot() {
    static bool booted = false;
    if (booted)
        return;
    booted = true;
    systhread_init();
    mess_init();
    utils_init();
    obex_init();
}

} // namespace qor::test
