/*
** patcher/controller/controller_dependencies.h
** The editing controller's dependency operations: they change the
** patcher's declared dependencies directly and record no undo step.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

extern "C" {

/* The patcher's own operation's answer; -1 for a null controller. */
qerr jpatchercontroller_adddependency(object *c, symbol *name, uint32_t type);
qerr jpatchercontroller_removedependencyat(object *c, qlong index);
qerr jpatchercontroller_cleardependencies(object *c);

} // extern "C"
