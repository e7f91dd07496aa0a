/*
** browser/browser_hooks.h
** What the browser asks of the folders above it: the package a folder
** belongs to (projects), plain text made safe inside markup (docs). A
** slot left empty answers as a system without that folder does: no
** package; "&", "<" and ">" escaped here.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct BrowserHooks {
    // The name of the package whose folder holds this folder, or null.
    // Main thread. Null: no package.
    symbol *(*package_of_path)(int16_t path);
    // A new block (sysmem_freeptr) of the text escaped for markup. Main
    // thread. Null: the owners escape "&", "<" and ">" themselves.
    void (*markup_escapedtext)(const char *text, char **result);
};

BrowserHooks &browser_hooks();

} // namespace qor
