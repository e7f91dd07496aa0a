/*
** files/class_loader.h
** Loading the external object that defines a class, and the file-name
** suffix of external objects.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>

namespace qor {

/* Loads the external object defining the class: 0 when it ran, else
   nonzero. A hook installed here answers instead of the name table, the
   search path and the external loader (tests use it to count requests). */
using ClassLoadHook = qerr (*)(symbol *classname, void *context);
struct ClassLoadHookSlot {
    ClassLoadHook hook;
    void *context;
};
/* Installs a hook (null: none) and returns the one it replaces. */
ClassLoadHookSlot class_load_sethook(ClassLoadHook hook, void *context);

/* Removes an external-object suffix (".wqo") from the name in place;
   true when one was removed. */
bool external_stripsuffix(char *name);

} // namespace qor
