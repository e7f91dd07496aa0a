/*
** patcher/dragdrop/dragdrop_hooks.cpp
** The table through which drops into a patcher reach the folders above;
** constant-initialised, so it is complete before any folder fills it.
*/
#include "patcher/dragdrop/dragdrop_hooks.h"

namespace qor {
namespace {

constinit DragDropHooks g_hooks = {};

} // namespace

DragDropHooks &dragdrop_hooks() { return g_hooks; }

} // namespace qor
