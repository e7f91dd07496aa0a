#pragma once
// The interface file the program ships (its commands, menus, toolbars and
// colour themes), read as start-up reads it, for tests that drive the
// program's own menus. The menu bar is installed by jmenu_startup, left to
// the caller: some tests install it at once, as the event pump's first
// pass does, others only once their window is open.

#include "qor/types.h"

#include <cstdint>

namespace qor::test {

// The menu classes made (once a process) and the shipped interface file
// read; QERR_NONE on success. The folder of the interface files goes to
// *folder when it is given.
qerr load_shipped_interface(int16_t *folder = nullptr);

} // namespace qor::test
