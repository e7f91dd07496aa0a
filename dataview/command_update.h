/*
** dataview/command_update.h
** What a window's controller answers "updatecommand" with: -1 for a
** command it has no enabler for, else its enabler's answer, marked as
** handled for the view that asks. Main thread.
*/
#pragma once

#include "runtime/application/interface/interface_hooks.h"

#include "qor/attrprops.h"
#include "qor/object.h"

namespace qor {

// The view showing the window asks with a "handled" word, which is set
// when the controller answers, so that the view takes its answer.
inline void *controller_updatecommand(object *x, object *command, qlong *handled) {
    auto name = interface_hooks().record_name;
    symbol *s = command && name ? name(command) : nullptr;
    method fn = nullptr;
    if (!s || object_getenabler(x, s, &fn) != QERR_NONE)
        return reinterpret_cast<void *>(-1);
    if (handled)
        *handled = 1;
    return reinterpret_cast<void *>(object_commandenabled(x, s));
}

} // namespace qor
