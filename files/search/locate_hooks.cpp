/*
** files/search/locate_hooks.cpp
** The locating hook table, empty until the folders above fill it.
*/
#include "files/search/locate_hooks.h"

namespace qor {

LocateHooks &locate_hooks() {
    static LocateHooks hooks{};
    return hooks;
}

} // namespace qor
