/*
** dataview/command_update.h
** What a window's controller answers "updatecommand" with: -1 for a
** command it has no enabler for, else its enabler's answer. Main thread.
*/
#pragma once

#include "runtime/application/interface/interface_hooks.h"

#include "qor/attrprops.h"
#include "qor/object.h"

namespace qor {

inline void *controller_updatecommand(object *x, object *command) {
    auto name = interface_hooks().record_name;
    symbol *s = command && name ? name(command) : nullptr;
    method fn = nullptr;
    if (!s || object_getenabler(x, s, &fn) != QERR_NONE)
        return reinterpret_cast<void *>(-1);
    return reinterpret_cast<void *>(object_commandenabled(x, s));
}

} // namespace qor
