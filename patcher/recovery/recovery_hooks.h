/*
** patcher/recovery/recovery_hooks.h
** What a workspace restore asks of the window layer: the prefix of the
** names untitled windows get, and marking an untitled number as taken so
** that a restored "Untitled3" is not named again; and of the projects,
** the patcher item a restored record names, opened from its project.
** Null slots are the least behaviour: the prefix "Untitled", no number is
** marked, and the document is opened without its project.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct RecoveryHooks {
    const char *(*untitled_prefix)();
    void (*untitled_inuse)(qlong number);
    // The project's patcher item of that file name opened (hidden) and
    // returned; null when the project holds none.
    object *(*project_open_patcher)(object *project, const char *name);
};

RecoveryHooks &recovery_hooks();

} // namespace qor
