/*
** patcher/patchers/patchers_hooks.cpp
** The patcher object's hook table: empty until the folders above fill it.
*/
#include "patcher/patchers/patchers_hooks.h"

namespace qor {
namespace {

constinit PatchersHooks g_hooks{};

} // namespace

PatchersHooks &patchers_hooks() { return g_hooks; }

} // namespace qor
