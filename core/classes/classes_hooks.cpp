/*
** core/classes/classes_hooks.cpp
** The class registry's hook table: empty until the folders above fill it.
*/
#include "core/classes/classes_hooks.h"

namespace qor {
namespace {

constinit ClassesHooks g_hooks{};

} // namespace

ClassesHooks &classes_hooks() { return g_hooks; }

} // namespace qor
