/*
** runtime/runtime_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "runtime/runtime_entries.h"

#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "runtime/application/application_overdrive.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/startup/startup_internal.h"
#include "runtime/transport/itm_record.h"
#include "qor/scheduler.h"

// Least forms until the code they stand for is built.
void qor_cancelwelcome() {}

namespace {

void runtime_install_hooks() {
    qor::ObexHooks &obex = qor::obex_hooks();
    obex.scheduler_init = scheduler_init;
    obex.multigraph_init = multigraph_init;
    obex.backgroundtask_terminate = backgroundtask_terminate;
    qor::runtime_seams().notify_transport = qor::itm_notify_transport;
    qor::runtime_seams().overdrive_lock = qor::application_trace_hold;
    qor::runtime_seams().overdrive_unlock = qor::application_trace_release;
}

} // namespace

QOR_INSTALL_HOOKS(runtime_install_hooks);
