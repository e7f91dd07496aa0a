/*
** parameters/parameters_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "parameters/parameters_entries.h"

#include "core/classes/classes_hooks.h"
#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "parameters/class_parameters.h"
#include "parameters/patcher_parameters.h"
#include "patcher/patchers/patchers_hooks.h"

// Least forms until the code they stand for is built.
void parameter_init() {}
void parameter_free() {}
qerr object_parameter_alloc(void *) { return QERR_NONE; }

namespace {

void parameters_install_hooks() {
    qor::ObexHooks &obex = qor::obex_hooks();
    obex.parameter_init = parameter_init;
    obex.parameter_free = parameter_free;
    qor::patchers_hooks().parameter_hub = parameter_get_hub_for_patcher;
    obex.object_parameter_alloc = object_parameter_alloc;
    qor::classes_hooks().parameter_init = class_parameter_init;
    qor::patchers_hooks().snapshotlist_new = snapshotlist_setup;
}

} // namespace

QOR_INSTALL_HOOKS(parameters_install_hooks);
