/*
** patcher/attributes/attributes_hooks.cpp
** The table through which the patcher's attributes reach the folders
** above them; constant-initialised, so it is complete before any folder
** fills it.
*/
#include "patcher/attributes/attributes_hooks.h"

namespace qor {
namespace {

constinit AttributesHooks g_hooks = {};

} // namespace

AttributesHooks &attributes_hooks() { return g_hooks; }

} // namespace qor
