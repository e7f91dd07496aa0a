/*
** files/search/locate_find.cpp
** The steps every search is made of: whether a file in a folder matches a
** creator and a type list, the first folder of a list that holds it, a
** name taken as a full path name, and resolving links to what they name.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "platform/files/file_calls.h"
#include "qor/charset.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

using namespace qor;

namespace {

bool listed(uint32_t type, const uint32_t *typelist, int16_t count) {
    if (count <= 0)
        return true;
    for (int16_t i = 0; i < count; ++i)
        if (typelist[i] == type)
            return true;
    return false;
}

// What the item is: its flags and creator, whether it is a link, and its
// type: the recorded one when the list takes it, else the format table's
// answer within the list (contents sniffed).
bool item_info(const char *name, int16_t folder, const uint32_t *typelist, int16_t count,
               t_fileinfo &info, bool &alias) {
    std::string native;
    struct stat link;
    if (!path_resolve(folder, name, native) || file_calls().lstat(native.c_str(), &link) != 0)
        return false;
    alias = S_ISLNK(link.st_mode);
    if (path_fileinfo(name, folder, &info) != 0)
        return false;
    if (info.type && count > 0 && !listed(info.type, typelist, count))
        info.type = 0;
    if (!info.type && !fileformat_filetype(name, folder, &info.type, count > 0 ? typelist : nullptr,
                                           count > 0 ? count : 0, 1))
        info.type = 0;
    return true;
}

void copy_name(char *dest, const std::string &text) {
    const size_t n = std::min(text.size(), size_t(PATH_FILENAME_MAX - 1));
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

} // namespace

extern "C" {

qerr path_resolvefile_pack(char *name, int16_t folder, int16_t *path, qlong packages) {
    if (!name)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        std::string native;
        if (folder == 0 && name[0] && name[0] != '/') {
            char file[PATH_FILENAME_MAX];
            int16_t dir = 0;
            if (path_frompathname(name, &dir, file) != 0 || !path_resolve(dir, file, native))
                return QERR_GENERIC;
        } else if (!path_resolve(folder, name, native)) {
            return QERR_GENERIC;
        }
        struct stat st, link;
        if (file_calls().lstat(native.c_str(), &link) != 0 ||
            file_calls().stat(native.c_str(), &st) != 0)
            return QERR_GENERIC;
        if (S_ISLNK(link.st_mode)) {
            char *target = ::realpath(native.c_str(), nullptr);
            if (!target)
                return QERR_GENERIC;
            native = target;
            std::free(target);
        }
        const bool package = S_ISDIR(st.st_mode) && path_ispackagename(native.c_str());
        const bool treat_as_folder = S_ISDIR(st.st_mode) && !(package && packages);
        int16_t id = 0;
        if (treat_as_folder) {
            id = path_idofnative(native);
            if (!id)
                return QERR_GENERIC;
            name[0] = 0;
        } else {
            const size_t slash = native.find_last_of('/');
            const std::string parent = slash == 0 ? "/" : native.substr(0, slash);
            id = path_idofnative(parent);
            if (!id)
                return QERR_GENERIC;
            copy_name(name, native.substr(slash + 1));
        }
        if (path)
            *path = id;
        return QERR_NONE;
    });
}

qerr path_resolvefile(char *name, int16_t folder, int16_t *path) {
    return path_resolvefile_pack(name, folder, path, 1);
}

qerr path_findfile(char *name, int16_t folder, int16_t *path, uint32_t *type,
                   const uint32_t *typelist, uint32_t creator, int16_t count, qlong follow) {
    if (!name || !name[0] || (count > 0 && !typelist))
        return QERR_GENERIC;
    t_fileinfo info{};
    bool alias = false;
    if (!item_info(name, folder, typelist, count, info, alias))
        return QERR_GENERIC;
    char found[PATH_FILENAME_MAX];
    std::strncpy(found, name, sizeof found - 1);
    found[sizeof found - 1] = 0;
    int16_t where = folder;
    if (alias) {
        if (!follow || path_resolvefile(found, folder, &where) != 0 || !found[0])
            return QERR_GENERIC;
        bool again = false;
        if (!item_info(found, where, typelist, count, info, again))
            return QERR_GENERIC;
    }
    if (creator && info.creator != creator)
        return QERR_GENERIC;
    if (!listed(info.type, typelist, count))
        return QERR_GENERIC;
    if (alias)
        std::strcpy(name, found);
    if (path)
        *path = where;
    if (type)
        *type = info.type;
    return QERR_NONE;
}

qerr path_searchfilelist(t_pathlink *list, char *name, int16_t *path, uint32_t *type,
                         const uint32_t *typelist, uint32_t creator, int16_t count, qlong follow) {
    for (t_pathlink *node = list; node; node = node->next)
        if (path_findfile(name, node->id, path, type, typelist, creator, count, follow) == 0)
            return QERR_NONE;
    return 1;
}

qerr path_searchpathname(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                         uint32_t creator, int16_t count) {
    qlong flag = 0;
    if (!name || !path_namehasseparators(name, &flag))
        return QERR_GENERIC;
    char file[PATH_CHARS_MAX];
    std::strncpy(file, name, sizeof file - 1);
    file[sizeof file - 1] = 0;
    int16_t folder = 0;
    if (path_resolvefile_pack(file, 0, &folder, 1) != 0 || !file[0])
        return QERR_GENERIC;
    int16_t where = folder;
    uint32_t found_type = 0;
    if (path_findfile(file, folder, &where, &found_type, typelist, creator, count, 1) != 0)
        return QERR_GENERIC;
    std::strcpy(name, file);
    if (path)
        *path = where;
    if (type)
        *type = found_type;
    return QERR_NONE;
}

void locatefile_conformname(char *name) {
    if (!name)
        return;
    bool ascii = true;
    for (const char *c = name; *c && ascii; ++c)
        ascii = static_cast<unsigned char>(*c) < 0x80;
    if (ascii)
        return;
    char *block = nullptr;
    qlong size = 0;
    if (qorstring_conform(name, -1, &block, &size) && block && std::strlen(block) < PATH_CHARS_MAX)
        std::strcpy(name, block);
    sysmem_freeptr(block);
}

} // extern "C"
