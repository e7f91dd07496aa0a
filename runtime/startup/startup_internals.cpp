/*
** runtime/startup/startup_internals.cpp
** The built-in object classes that start-up registers in one sweep: the
** runtime's own, then each higher folder's list in that folder's order.
*/
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "qor/startup.h"
#include "qor/sysfile.h"
#include "qor/through.h"

extern "C" {

void internals_initclass(void) {
    through_initclass();
    toolfile_initclass();
    // Each folder's own list, lower folders first, so that a class may
    // build on the classes of the folders beneath it.
    for (const char *classes : {"boxes_initclasses", "objects_initclasses", "midiaudio_initclasses",
                                "browser_initclasses", "docs_initclasses"})
        qor::startup_run(classes);
}

} // extern "C"
