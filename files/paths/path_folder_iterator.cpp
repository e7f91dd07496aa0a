/*
** files/paths/path_folder_iterator.cpp
** A folder's entries handed out one by one in case-insensitive name
** order, without ".", ".." and ".DS_Store". The entries are read at once
** when the iterator is made, so changes to the folder while it is walked
** do not disturb the walk.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "qor/utils.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

struct _folder_iterator {
    int16_t path;
    std::string folder;
    std::vector<std::string> names;
    size_t next;
};

using namespace qor;

extern "C" {

t_folder_iterator *path_openfolder(int16_t path) {
    std::string folder;
    if (path > 0 || !path_resolve(path, "", folder))
        return nullptr;
    return edge(static_cast<t_folder_iterator *>(nullptr), [&]() -> t_folder_iterator * {
        DIR *dir = ::opendir(folder.c_str());
        if (!dir)
            return nullptr;
        auto *it = new t_folder_iterator{path, folder, {}, 0};
        while (const dirent *entry = ::readdir(dir)) {
            const char *n = entry->d_name;
            if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0 &&
                std::strcmp(n, ".DS_Store") != 0)
                it->names.emplace_back(n);
        }
        ::closedir(dir);
        std::sort(it->names.begin(), it->names.end(), [](const std::string &a, const std::string &b) {
            const int c = ::strcasecmp(a.c_str(), b.c_str());
            return c ? c < 0 : a < b;
        });
        return it;
    });
}

qlong path_foldernextfile(t_folder_iterator *it, uint32_t *type, char *name, qlong flags) {
    if (!it)
        return 0;
    while (it->next < it->names.size()) {
        const std::string &entry = it->names[it->next++];
        struct stat st;
        const std::string full = it->folder + "/" + entry;
        // An entry deleted since the folder was read is passed over; a
        // broken link is listed as itself.
        if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
            continue;
        if (type) {
            if (S_ISDIR(st.st_mode))
                *type = (flags & PATH_ITER_PACKAGES_AS_FOLDERS) || !path_ispackagename(entry.c_str())
                            ? FOURCC('f', 'o', 'l', 'd')
                            : 0;
            else
                *type = path_typeattribute(full);
        }
        if (name)
            strncpy_zero(name, entry.c_str(), PATH_FILENAME_MAX);
        return 1;
    }
    return 0;
}

void path_closefolder(t_folder_iterator *it) { delete it; }

} // extern "C"
