/*
** projects/project_startup_entries.cpp
** Start-up and shut-down entries of collectives and packages: empty until
** the code they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void xpcoll_init(void) {}
void xpcoll_close(void) {}
void packages_startup(void) {}
qlong packages_getsubfolders(const char *, qlong *count, short **paths) {
    if (count)
        *count = 0;
    if (paths)
        *paths = nullptr;
    return 0;
}

} // extern "C"
