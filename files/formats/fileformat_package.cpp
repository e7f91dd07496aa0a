/*
** files/formats/fileformat_package.cpp
** Packages: folders the user sees as one item. Here a package is a folder
** whose suffix the format table registers for a bundle type, an external
** object or an application, so that one table decides what is a package
** and what its type is.
*/
#include "files/formats/fileformat_internal.h"
#include "qor/path.h"

#include <cstring>

namespace qor {
namespace {

constexpr uint32_t kBundleTypes[] = {FOURCC('i', 'L', 'a', 'X'), FOURCC('A', 'P', 'P', 'L')};

} // namespace

bool fileformat_isbundlename(const char *name) {
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot || dot == name)
        return false;
    for (const FormatEntry *entry : fileformat_findall(dot))
        for (uint32_t bundle : kBundleTypes)
            if (entry->type == bundle)
                return true;
    return false;
}

} // namespace qor

using namespace qor;

extern "C" {

// No platform reference reaches the C API here (items are named by path
// id and file name), so nothing given as one can be judged a package.
qlong fileformat_ispackage(const void *ref, char *extension, uint32_t *type) {
    (void)ref;
    if (extension)
        extension[0] = 0;
    if (type)
        *type = 0;
    return 0;
}

qlong fileformat_ispkg(const char *name, int16_t path, char *suffix, uint32_t *type) {
    if (suffix)
        suffix[0] = 0;
    if (type)
        *type = 0;
    t_fileinfo info;
    if (!name || path_fileinfo(name, path, &info) != QERR_NONE)
        return 0;
    const bool folder = (info.flags & PATH_FILEINFO_FOLDER) != 0;
    if (type && !folder)
        *type = info.type;
    if (!folder || !fileformat_isbundlename(name))
        return 0;
    if (suffix) {
        const char *dot = std::strrchr(name, '.');
        std::strncpy(suffix, dot, FILEFORMAT_PKGSUFFIX_MAX - 1);
        suffix[FILEFORMAT_PKGSUFFIX_MAX - 1] = 0;
    }
    return 1;
}

} // extern "C"
