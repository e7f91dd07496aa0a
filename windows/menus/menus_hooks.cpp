/*
** windows/menus/menus_hooks.cpp
** The menu model's hook table, empty until a higher folder fills it.
*/
#include "windows/menus/menus_hooks.h"

namespace qor {

namespace {
constinit MenusHooks s_menus_hooks{};
}

MenusHooks &menus_hooks() { return s_menus_hooks; }

} // namespace qor
