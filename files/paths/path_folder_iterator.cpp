/*
** files/paths/path_folder_iterator.cpp
** A folder's entries handed out one by one in case-insensitive name
** order, without ".", ".." and ".DS_Store". The entries are read at once
** when the iterator is made, so changes to the folder while it is walked
** do not disturb the walk.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/fileref_record.h"
#include "files/paths/path_internal.h"
#include "platform/files/file_calls.h"
#include "qor/fileformat.h"
#include "qor/utils.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

struct _folder_iterator {
    qor::FileRef current; /* the entry last handed out */
    qor::PathObject folder;
    std::vector<qor::FileRef> entries; /* sorted; handed out from `next` on */
    size_t next;
};

namespace qor {
namespace {

bool folderfiles_cmpfn(const FileRef &a, const FileRef &b) {
    const int c = ::strcasecmp(a.name->name, b.name->name);
    return c ? c < 0 : std::strcmp(a.name->name, b.name->name) < 0;
}

// One entry of the listing; false for an entry gone since it was read
// (a link whose target is gone is listed as itself).
bool read_entry(t_folder_iterator *it, const char *name, qlong flags, FileRef &out) {
    PlatformRef ref;
    ref.native =
        it->folder.ref.native == "/" ? std::string("/") + name : it->folder.ref.native + "/" + name;
    struct stat st;
    if (file_calls().lstat(ref.native.c_str(), &st) != 0)
        return false;
    ref.device = st.st_dev;
    ref.inode = st.st_ino;
    ref.folder = S_ISDIR(st.st_mode);
    const bool resolve = !(flags & PATH_OPENFOLDER_NORESOLVE);
    if (fileref_fromfsref_catinfo_doit(&out, &ref, &st, name, &it->folder, resolve) != QERR_NONE &&
        fileref_fromfsref_catinfo_doit(&out, &ref, &st, name, &it->folder, false) != QERR_NONE)
        return false;
    if ((out.flags & FILEREF_FOLDER) && !(flags & PATH_ITER_PACKAGES_AS_FOLDERS))
        fileref_ispackage(&out);
    return true;
}

void read_folder(t_folder_iterator *it, DIR *dir, qlong flags) {
    while (const dirent *entry = ::readdir(dir)) {
        const char *n = entry->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0 ||
            std::strcmp(n, ".DS_Store") == 0)
            continue;
        FileRef ref;
        if (read_entry(it, n, flags, ref))
            it->entries.push_back(std::move(ref));
    }
    std::sort(it->entries.begin(), it->entries.end(), folderfiles_cmpfn);
}

} // namespace

t_folder_iterator *path_openfolder_flags(int16_t path, qlong flags) {
    PathObject folder;
    if (path > 0 || !path_lookupcopy(path, folder))
        return nullptr;
    return edge(static_cast<t_folder_iterator *>(nullptr), [&]() -> t_folder_iterator * {
        DIR *dir = ::opendir(folder.ref.native.c_str());
        if (!dir)
            return nullptr;
        folder.id = path == 0 ? path_getdefault() : path;
        auto *it = new t_folder_iterator{FileRef{}, folder, {}, 0};
        read_folder(it, dir, flags);
        ::closedir(dir);
        return it;
    });
}

qlong path_foldernextfileref(t_folder_iterator *it, FileRef *out) {
    if (!it || it->next >= it->entries.size())
        return 0;
    it->current = std::move(it->entries[it->next++]);
    if (out)
        *out = it->current;
    return 1;
}

// Links are not followed, so a link that leads back up the tree cannot
// make the walk endless; a link counts as an entry.
qlong path_folder_is_essentially_empty(int16_t path) {
    t_folder_iterator *it = path_openfolder_flags(path, qlong(PATH_ITER_PACKAGES_AS_FOLDERS) |
                                                            PATH_OPENFOLDER_NORESOLVE);
    if (!it)
        return 1;
    qlong empty = 1;
    FileRef ref;
    while (empty && path_foldernextfileref(it, &ref)) {
        if (ref.name->name[0] == '.')
            continue;
        if (!(ref.flags & FILEREF_FOLDER)) {
            empty = 0;
            continue;
        }
        PathObject sub;
        int16_t id = 0;
        if (pathobject_subfolder(it->folder, ref.name->name, sub) == QERR_NONE)
            id = pathobject_genpath_dir(sub);
        empty = id && path_folder_is_essentially_empty(id) ? 1 : 0;
    }
    path_closefolder(it);
    return empty;
}

} // namespace qor

using namespace qor;

extern "C" {

t_folder_iterator *path_openfolder(int16_t path) { return path_openfolder_flags(path, 0); }

// A package is listed by its own type unless the caller takes packages
// for plain folders.
qlong path_foldernextfile(t_folder_iterator *it, uint32_t *type, char *name, qlong flags) {
    FileRef ref;
    if (!path_foldernextfileref(it, &ref))
        return 0;
    if (type) {
        if ((flags & PATH_ITER_PACKAGES_AS_FOLDERS) && (ref.flags & FILEREF_FOLDER))
            *type = FILETYPE_FOLDER;
        else
            *type = fileref_getfiletype(&it->current, (flags & PATH_ITER_SNIFF) != 0);
    }
    if (name)
        strncpy_zero(name, ref.name->name, PATH_FILENAME_MAX);
    return 1;
}

void path_closefolder(t_folder_iterator *it) { delete it; }

} // extern "C"
