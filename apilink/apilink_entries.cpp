/*
** apilink/apilink_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "apilink/apilink_entries.h"

#include "core/hooks/install.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

namespace {

constexpr qor::StartupEntry apilink_steps[] = {
    {"machoglue_init", machoglue_init},
    {"machoglue_close", machoglue_close},
};

void apilink_install_hooks() {
    qor::startup_entries_add(apilink_steps, std::size(apilink_steps));
}

} // namespace

QOR_INSTALL_HOOKS(apilink_install_hooks);
