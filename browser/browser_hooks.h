/*
** browser/browser_hooks.h
** What the browser asks of the folders above it: the package a folder
** belongs to (projects). A slot left empty answers as a system without
** packages does: none.
*/
#pragma once

#include <string>

namespace qor {

struct BrowserHooks {
    // The name of the package whose folder holds this full path (native
    // form), or an empty text. Main thread. Null: no package.
    std::string (*package_of_path)(const char *fullpath);
};

BrowserHooks &browser_hooks();

} // namespace qor
