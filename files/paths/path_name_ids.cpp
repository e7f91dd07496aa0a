/*
** files/paths/path_name_ids.cpp
** Full path names and path ids: the folder and file name a full name
** stands for, and the full name of a file in a folder, in the program's
** own form, in UTF-16 and as the platform's absolute path.
*/
#include "core/utilities/c_edge.h"
#include "files/handles/sysfile_internal.h"
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "platform/files/file_calls.h"
#include "qor/charset.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {
namespace {

// The native root form of a full name in any form, composed, without a
// final separator; false when it is none.
bool native_of(const char *fullname, std::string &out) {
    char native[PATH_CHARS_MAX];
    if (!fullname || !fullname[0] ||
        path_nameconform(fullname, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return false;
    out = path_composed("", native);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return !out.empty() && out[0] == '/';
}

bool item_exists(const std::string &native, bool follow) {
    struct stat st;
    return (follow ? file_calls().stat(native.c_str(), &st)
                   : file_calls().lstat(native.c_str(), &st)) == 0;
}

// The folder record and file name of a native name. A folder (not a
// package) names itself; anything else is an item of its parent folder,
// which must exist. `must_exist`: so must the item. `keep_link`: a final
// link is the item, not what it points to.
qerr parse_native(const std::string &full, PathObject &folder, std::string &file, bool must_exist,
                  bool keep_link) {
    const size_t slash = full.rfind('/');
    const std::string name = full.substr(slash + 1);
    struct stat link;
    const bool is_link =
        keep_link && file_calls().lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (!is_link && !path_ispackagename(name.c_str()) &&
        pathobject_fromnative(&folder, full) == QERR_NONE) {
        file.clear();
        return QERR_NONE;
    }
    if (name.empty() || name.size() >= PATH_FILENAME_MAX)
        return QERR_GENERIC;
    if (pathobject_fromnative(&folder, slash == 0 ? "/" : full.substr(0, slash)) != QERR_NONE)
        return QERR_GENERIC;
    file = name;
    if (must_exist && !item_exists(full, !keep_link))
        return QERR_GENERIC;
    return QERR_NONE;
}

qerr frompathname(const char *fullname, int16_t *path, char *filename, bool must_exist) {
    if (filename)
        filename[0] = 0;
    if (!path)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        std::string full, file;
        PathObject folder;
        if (!native_of(fullname, full) ||
            parse_native(full, folder, file, false, false) != QERR_NONE)
            return QERR_GENERIC;
        *path = pathobject_genpath_dir(folder);
        if (!*path)
            return QERR_GENERIC;
        if (filename)
            strncpy_zero(filename, file.c_str(), PATH_FILENAME_MAX);
        return !must_exist || file.empty() || path_exists(*path, file.c_str()) ? QERR_NONE
                                                                               : QERR_GENERIC;
    });
}

} // namespace

qerr pathobject_topotentialname(const PathObject &folder, const char *name, char *dest,
                                qlong must_exist) {
    if (!dest)
        return QERR_GENERIC;
    dest[0] = 0;
    const char *own = name ? name : "";
    // An item of the folder is one name: it cannot reach outside it.
    if (folder.ref.native.empty() || std::strchr(own, '/') || std::strcmp(own, ".") == 0 ||
        std::strcmp(own, "..") == 0)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        std::string full = folder.ref.native;
        if (own[0]) {
            if (full.back() != '/')
                full += '/';
            full += path_composed(full, own);
        }
        if (full.size() >= PATH_CHARS_MAX || (must_exist && !item_exists(full, true)))
            return QERR_GENERIC;
        return path_nameconform(full.c_str(), dest, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE);
    });
}

qerr pathobject_tostring(PathObject &folder, char *dest) {
    if (folder.name.empty())
        edge([&] { folder.name = folder.ref.native; });
    return pathobject_topotentialname(folder, "", dest, 0);
}

qerr pathobject_fromstring(PathObject &out, const char *fullname) {
    return edge(QERR_GENERIC, [&]() -> qerr {
        std::string full;
        if (!native_of(fullname, full) || pathobject_fromnative(&out, full) != QERR_NONE)
            return QERR_GENERIC;
        out.name = full;
        return QERR_NONE;
    });
}

qerr pathobject_parse(const char *fullname, PathObject &out, char *filename, qlong flags) {
    if (filename)
        filename[0] = 0;
    return edge(QERR_GENERIC, [&]() -> qerr {
        std::string full, file;
        if (!native_of(fullname, full) ||
            parse_native(full, out, file, true, (flags & PATHOBJECT_PARSE_KEEPLINK) != 0) !=
                QERR_NONE)
            return QERR_GENERIC;
        if (filename)
            strncpy_zero(filename, file.c_str(), PATH_FILENAME_MAX);
        return QERR_NONE;
    });
}

} // namespace qor

using namespace qor;

extern "C" {

qerr path_topotentialunicodename(int16_t path, const char *name, uint16_t **text, qlong *length) {
    if (!text)
        return QERR_GENERIC;
    *text = nullptr;
    if (length)
        *length = 0;
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (qerr err = path_topotentialname(path, name, full, 1))
        return err;
    if (qerr err = path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE))
        return err;
    qlong units = 0;
    *text = UTF8ToUnicode(native, &units);
    if (!*text)
        return QERR_GENERIC;
    if (length)
        *length = units;
    return QERR_NONE;
}

qerr path_fromunicodepathname(const uint16_t *text, int16_t *path, char *filename,
                              qlong must_exist) {
    if (filename)
        filename[0] = 0;
    if (!text || !path)
        return QERR_GENERIC;
    qlong size = 0;
    char *utf8 = UnicodeToUTF8(text, 0, &size);
    if (!utf8)
        return QERR_GENERIC;
    const qerr err = must_exist ? path_frompathname(utf8, path, filename)
                                : path_frompotentialpathname(utf8, path, filename);
    sysmem_freeptr(utf8);
    return err;
}

// The program's volumes are this platform's mount points: a name on the
// boot volume is the path from the root, another volume's under its
// mount point, which is what the root form already says.
qerr path_toabsolutesystempath(int16_t path, const char *name, char *dest) {
    if (!dest)
        return QERR_GENERIC;
    dest[0] = 0;
    char full[PATH_CHARS_MAX];
    if (qerr err = path_topotentialname(path, name, full, 0))
        return err;
    if (!std::strchr(full, ':')) {
        strncpy_zero(dest, full, PATH_FILENAME_MAX);
        return QERR_NONE;
    }
    return path_nameconform(full, dest, PATH_STYLE_NATIVE, PATH_TYPE_ROOT);
}

qerr path_frompathname(const char *fullname, int16_t *path, char *filename) {
    return frompathname(fullname, path, filename, true);
}

qerr path_frompotentialpathname(const char *fullname, int16_t *path, char *filename) {
    return frompathname(fullname, path, filename, false);
}

qerr path_topotentialname(int16_t path, const char *name, char *fullpath, qlong must_exist) {
    if (!fullpath)
        return QERR_GENERIC;
    fullpath[0] = 0;
    const char *own = name ? name : "";
    // A name standing alone in the default path's place is a full name.
    if (path == 0 && own[0] == '/') {
        std::string native;
        if (!native_of(own, native) || native.size() >= PATH_CHARS_MAX ||
            (must_exist && !item_exists(native, true)))
            return QERR_GENERIC;
        return path_nameconform(native.c_str(), fullpath, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE);
    }
    PathObject folder;
    if (path > 0 || !path_lookupcopy(path, folder))
        return QERR_GENERIC;
    return pathobject_topotentialname(folder, own, fullpath, must_exist);
}

qerr path_topathname(int16_t path, const char *name, char *fullpath) {
    return path_topotentialname(path, name, fullpath, 1);
}

// The descriptor's own entry in the process's table of open files names
// the file it was opened on, also after a rename.
qerr path_infoforopensysfile(filehandle fh, char *name, int16_t *path) {
    if (name)
        name[0] = 0;
    if (path)
        *path = 0;
    const int fd = fh ? sysfile_descriptor(fh) : -1;
    if (fd < 0)
        return QERR_GENERIC;
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0 || target[0] != '/')
        return QERR_GENERIC;
    target[n] = 0;
    return edge(QERR_GENERIC, [&]() -> qerr {
        PathObject folder;
        std::string file;
        if (parse_native(target, folder, file, true, true) != QERR_NONE || file.empty())
            return QERR_GENERIC;
        const int16_t id = pathobject_genpath_dir(folder);
        if (!id)
            return QERR_GENERIC;
        if (name)
            strncpy_zero(name, file.c_str(), PATH_FILENAME_MAX);
        if (path)
            *path = id;
        return QERR_NONE;
    });
}

} // extern "C"
