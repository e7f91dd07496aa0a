/*
** dataview/dataview_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "dataview/dataview_entries.h"
#include "dataview/file_preferences.h"

#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "dataview/console_clear.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

void qorwindow_shutdown() {}
// The console keeps no per-object state that would need purging.
void object_consolepurge() {}

namespace {

constexpr qor::StartupEntry dataview_steps[] = {
    {"qorwindow_shutdown", qorwindow_shutdown},
    {"filepreferences_initclass", filepreferences_initclass},
};

void dataview_install_hooks() {
    qor::startup_entries_add(dataview_steps, std::size(dataview_steps));
    qor::obex_hooks().object_consolepurge = object_consolepurge;
    qor::document_hooks().console_clear = qorwindowcontroller_clearall;
}

} // namespace

QOR_INSTALL_HOOKS(dataview_install_hooks);
