/*
** core/objects/patcher_hooks.cpp
** The patcher's hook table: empty until the patcher fills it.
*/
#include "core/objects/patcher_hooks.h"

namespace qor {
namespace {

constinit PatcherHooks g_hooks{};

} // namespace

PatcherHooks &patcher_hooks() { return g_hooks; }

} // namespace qor
