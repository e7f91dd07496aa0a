/*
** files/class_loader.cpp
** class_load: finds the external object that defines a class and loads it.
** The object-name table, the search path and the bundle loader come with
** the file subsystem; until then a class is found only through a load hook.
*/
#include "files/class_loader.h"
#include "qor/class.h"

#include <cstring>

namespace qor {
namespace {

ClassLoadHookSlot g_hook{nullptr, nullptr};

// The suffix the file-format table registers for the external-object type.
constexpr char kExternalSuffix[] = ".wqo";

} // namespace

ClassLoadHookSlot class_load_sethook(ClassLoadHook hook, void *context) {
    ClassLoadHookSlot old = g_hook;
    g_hook = {hook, hook ? context : nullptr};
    return old;
}

bool external_stripsuffix(char *name) {
    size_t n = std::strlen(name);
    size_t k = sizeof kExternalSuffix - 1;
    if (n <= k || std::strcmp(name + n - k, kExternalSuffix) != 0)
        return false;
    name[n - k] = 0;
    return true;
}

} // namespace qor

extern "C" {

qerr class_load(symbol *classname) {
    if (!classname)
        return QERR_GENERIC;
    qor::ClassLoadHookSlot slot = qor::g_hook;
    if (!slot.hook)
        return QERR_GENERIC;
    return slot.hook(classname, slot.context) ? QERR_GENERIC : QERR_NONE;
}

} // extern "C"
