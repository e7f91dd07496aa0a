/*
** browser/browser_hooks.h
** What the browser asks of the folders above it: the package a folder
** belongs to (projects). A slot left empty answers as a system without
** packages does: none.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct BrowserHooks {
    // The name of the package whose folder holds this folder, or null.
    // Main thread. Null: no package.
    symbol *(*package_of_path)(int16_t path);
};

BrowserHooks &browser_hooks();

} // namespace qor
