/*
** files/paths/paths_hooks.cpp
** The path layer's hook table, empty until the folders above fill it.
*/
#include "files/paths/paths_hooks.h"

namespace qor {

PathsHooks &paths_hooks() {
    static PathsHooks hooks{};
    return hooks;
}

} // namespace qor
