/*
** patcher/controller/controller_hooks.cpp
** The table through which the editing controller reaches the folders
** above it; constant-initialised, so it is complete before any folder
** fills it.
*/
#include "patcher/controller/controller_hooks.h"

namespace qor {
namespace {

constinit ControllerHooks g_hooks = {};

} // namespace

ControllerHooks &controller_hooks() { return g_hooks; }

} // namespace qor
