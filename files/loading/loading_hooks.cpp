/*
** files/loading/loading_hooks.cpp
** The loader's hook table, constant-initialised and filled by the folders
** above when the library loads.
*/
#include "files/loading/loading_hooks.h"

namespace qor {

namespace {
constinit LoadingHooks g_hooks{};
} // namespace

LoadingHooks &loading_hooks() { return g_hooks; }

} // namespace qor
