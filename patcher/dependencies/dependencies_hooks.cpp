/*
** patcher/dependencies/dependencies_hooks.cpp
** The table through which a patcher's dependencies reach the projects
** layer; constant-initialised, so it is complete before any folder fills
** it.
*/
#include "patcher/dependencies/dependencies_hooks.h"

namespace qor {
namespace {

constinit DependenciesHooks g_hooks = {};

} // namespace

DependenciesHooks &dependencies_hooks() { return g_hooks; }

} // namespace qor
