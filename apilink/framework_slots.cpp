/*
** apilink/framework_slots.cpp
** The slots of functions that are reachable through the API framework
** only, by name.
*/
#include "apilink/framework_slots.h"

#include "qor/spawn.h"
#include "qor/texteditor.h"

#include <cstring>

namespace qor {
namespace {

// Each slot hands over the function bearing exactly its name.
const FrameworkSlot slots[] = {
    {"spawn_new", reinterpret_cast<FrameworkFunction>(spawn_new)},
    {"spawn_kill", reinterpret_cast<FrameworkFunction>(spawn_kill)},
    {"syntax_addtoken", reinterpret_cast<FrameworkFunction>(syntax_addtoken)},
};

} // namespace

FrameworkFunction framework_slot(const char *name) {
    if (!name)
        return nullptr;
    for (const FrameworkSlot &s : slots)
        if (std::strcmp(s.name, name) == 0)
            return s.function;
    return nullptr;
}

} // namespace qor
