/*
** objects/objects_hooks.cpp
** The built-in object classes' hook table, empty until a higher folder
** fills it.
*/
#include "objects/objects_hooks.h"

namespace qor {

namespace {
constinit ObjectsHooks s_objects_hooks{};
}

ObjectsHooks &objects_hooks() { return s_objects_hooks; }

} // namespace qor
