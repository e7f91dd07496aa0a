/*
** runtime/application/application_hooks.cpp
** The one table of the application object's hooks, empty until the
** folders above fill it.
*/
#include "runtime/application/application_hooks.h"

namespace qor {

namespace {
constinit ApplicationHooks hooks{};
} // namespace

ApplicationHooks &application_hooks() { return hooks; }

} // namespace qor
