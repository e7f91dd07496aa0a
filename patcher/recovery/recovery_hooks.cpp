/*
** patcher/recovery/recovery_hooks.cpp
** The one table of the restore's window services, empty until the window
** layer fills it.
*/
#include "patcher/recovery/recovery_hooks.h"

namespace qor {

namespace {
constinit RecoveryHooks hooks{};
} // namespace

RecoveryHooks &recovery_hooks() { return hooks; }

} // namespace qor
