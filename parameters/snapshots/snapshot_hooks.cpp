/*
** parameters/snapshots/snapshot_hooks.cpp
** The snapshots' table of content-database services, empty until the
** browser fills it.
*/
#include "parameters/snapshots/snapshot_hooks.h"

namespace qor {

SnapshotHooks &snapshot_hooks() {
    static SnapshotHooks hooks{};
    return hooks;
}

} // namespace qor
