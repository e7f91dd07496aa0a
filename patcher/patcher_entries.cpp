/*
** patcher/patcher_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "patcher/patcher_entries.h"

#include "core/hooks/install.h"
#include "core/objects/patcher_hooks.h"
#include "core/text/text_hooks.h"
#include "patcher/patcher_modernui.h"
#include "patcher/patcher_services.h"
#include "patcher/recovery/patcher_recovery.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

namespace {

// Hands the patcher's functions to lower folders as pointers, so that they can call upward without
// including anything from here. One install function, registered at the end with
// QOR_INSTALL_HOOKS, adds the start-up steps and fills the text and patcher hook tables. It stores
// the patcher functions and calls none of them.
constexpr qor::StartupEntry patcher_steps[] = {
    {"jpatcher_api_init", jpatcher_api_init},
    {"prototype_init5", prototype_init5},
    {"qorworkspace_restore", qor::recovery_startup},
};

void patcher_install_hooks() {
    // The step table has static storage, so its address stays valid after this function returns.
    qor::startup_entries_add(patcher_steps, std::size(patcher_steps));
    qor::text_hooks().document_modernui = jpatcher_dictionary_modernui;
    qor::PatcherHooks &patcher = qor::patcher_hooks();
    patcher.box_patcher = jbox_get_patcher;
    patcher.top_patcher = jpatcher_get_toppatcher;
    patcher.first_view = jpatcher_get_firstview;
    patcher.outlets_disabled = qor::patcher_outletsdisabled;
    patcher.error_obtrusive = jpatcher_error_obtrusive;
    patcher.error_obtrusive_owner = jpatcher_error_obtrusive_owner;
}

} // namespace

QOR_INSTALL_HOOKS(patcher_install_hooks);
