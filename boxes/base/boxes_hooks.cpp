/*
** boxes/base/boxes_hooks.cpp
** The box base's hook table: empty until styles/ and patcherview/ fill it.
*/
#include "boxes/base/boxes_hooks.h"

namespace qor {
namespace {

constinit BoxesHooks g_hooks = {};

} // namespace

BoxesHooks &boxes_hooks() { return g_hooks; }

} // namespace qor
