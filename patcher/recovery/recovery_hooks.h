/*
** patcher/recovery/recovery_hooks.h
** What a workspace restore asks of the window layer: the prefix of the
** names untitled windows get, and marking an untitled number as taken so
** that a restored "Untitled3" is not named again. Null slots are the
** least behaviour: the prefix "Untitled", and no number is marked.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct RecoveryHooks {
    const char *(*untitled_prefix)();
    void (*untitled_inuse)(qlong number);
};

RecoveryHooks &recovery_hooks();

} // namespace qor
