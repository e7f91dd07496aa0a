/*
** core/objects/obex_hooks.cpp
** The object system's hook table, empty until the higher folders fill it
** as the library loads.
*/
#include "core/objects/obex_hooks.h"

namespace qor {

ObexHooks &obex_hooks() {
    static ObexHooks hooks{};
    return hooks;
}

} // namespace qor
