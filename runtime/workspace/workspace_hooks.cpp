/*
** runtime/workspace/workspace_hooks.cpp
** The one table of the workspace's hooks, empty until the file layer
** fills it.
*/
#include "runtime/workspace/workspace_hooks.h"

namespace qor {

namespace {
constinit WorkspaceHooks hooks{};
} // namespace

WorkspaceHooks &workspace_hooks() { return hooks; }

} // namespace qor
