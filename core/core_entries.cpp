/*
** core/core_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "core/core_entries.h"

#include "core/hooks/install.h"

// Least forms until the code they stand for is built.
void postinit() {}

namespace {

void core_install_hooks() {}

} // namespace

QOR_INSTALL_HOOKS(core_install_hooks);
