/*
** boxes/base/boxes_hooks.cpp
** The boxes' hook table: empty until the higher folders fill it.
*/
#include "boxes/base/boxes_hooks.h"

namespace qor {
namespace {

constinit BoxesHooks g_hooks = {};

} // namespace

BoxesHooks &boxes_hooks() { return g_hooks; }

} // namespace qor
