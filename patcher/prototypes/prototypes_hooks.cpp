/*
** patcher/prototypes/prototypes_hooks.cpp
** The table through which prototypes and templates reach the folders
** above them; constant-initialised, so it is complete before any folder
** fills it.
*/
#include "patcher/prototypes/prototypes_hooks.h"

namespace qor {
namespace {

constinit PrototypesHooks g_hooks = {};

} // namespace

PrototypesHooks &prototypes_hooks() { return g_hooks; }

} // namespace qor
