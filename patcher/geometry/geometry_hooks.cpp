/*
** patcher/geometry/geometry_hooks.cpp
** The geometric queries' hook table: empty until boxes/ fills it.
*/
#include "patcher/geometry/geometry_hooks.h"

namespace qor {
namespace {

constinit GeometryHooks g_hooks = {};

} // namespace

GeometryHooks &geometry_hooks() { return g_hooks; }

} // namespace qor
