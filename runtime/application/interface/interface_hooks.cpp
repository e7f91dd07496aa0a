/*
** runtime/application/interface/interface_hooks.cpp
** The one table of the command model's services, empty until the window
** layer fills it.
*/
#include "runtime/application/interface/interface_hooks.h"

namespace qor {

namespace {
constinit InterfaceHooks hooks{};
} // namespace

InterfaceHooks &interface_hooks() { return hooks; }

} // namespace qor
