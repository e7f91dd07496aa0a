/*
** files/class_loader.cpp
** class_load: finds the external object that defines a class and loads it:
** the object-name table gives the file, the search path finds it among the
** external-object types, the external loader loads it. A load hook, when
** one is installed, answers instead.
*/
#include "files/class_loader.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/nametab.h"
#include "qor/path.h"
#include "qor/utils.h"

#include <cstdio>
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
    if (slot.hook)
        return slot.hook(classname, slot.context) ? QERR_GENERIC : QERR_NONE;
    char name[PATH_FILENAME_MAX];
    nametab_filename(name, classname);
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, types, count) != QERR_NONE) {
        // Names are declared without the suffix their file carries.
        char suffixed[PATH_FILENAME_MAX + sizeof qor::kExternalSuffix];
        std::snprintf(suffixed, sizeof suffixed, "%s%s", name, qor::kExternalSuffix);
        if (std::strlen(suffixed) >= PATH_FILENAME_MAX ||
            locatefile_extended(suffixed, &path, &type, types, count) != QERR_NONE)
            return QERR_GENERIC;
        strncpy_zero(name, suffixed, sizeof name);
    }
    return external_load(name, path, classname) == QERR_NONE ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"
