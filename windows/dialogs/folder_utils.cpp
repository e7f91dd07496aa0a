/*
** windows/dialogs/folder_utils.cpp
** Folder services over the platform's user folders: Application Support
** is the configuration folder ($XDG_CONFIG_HOME, else ~/.config); the
** shared folder is one of the XDG data folders.
*/
#include "windows/dialogs/folder_utils.h"

#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "platform/files/user_folders.h"
#include "qor/path.h"
#include "qor/pathlist.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool same_folder(const struct stat &a, const std::string &native) {
    struct stat b {};
    return !native.empty() && stat(native.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Folders no deletion may take, however they are named: the home folder,
// the root, and the folders the search path was built from. Each is one
// item of its parent, so a caller's folder id and name can reach it.
bool protected_folder(const std::string &native) {
    struct stat target {};
    if (lstat(native.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        return false;
    if (same_folder(target, "/") || same_folder(target, qor::platform::home_folder()))
        return true;
    for (t_pathlink *link = *path_searchlist(); link; link = link->next) {
        std::string root;
        if (qor::path_resolve(link->root, "", root) && same_folder(target, root))
            return true;
    }
    return false;
}

} // namespace

extern "C" {

qerr cocoa_utils_appsupportfolderpath(int16_t *path) {
    if (!path)
        return QERR_GENERIC;
    *path = 0;
    const std::string folder = qor::platform::config_folder();
    if (folder.empty())
        return QERR_GENERIC;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    *path = qor::path_idofnative(folder);
    return *path ? QERR_NONE : QERR_GENERIC;
}

// Shared material is installed into a system data folder or the user's
// own; the folder that already holds the product's wins, and a normal
// install always has the user's data folder to fall back on.
void cocoa_utils_usersharedfolderpath(int16_t *path) {
    if (!path)
        return;
    *path = 0;
    const std::string own = qor::platform::data_folder();
    std::vector<std::string> folders = qor::platform::data_dirs();
    if (!own.empty())
        folders.insert(folders.begin(), own);
    std::error_code ec;
    for (const std::string &folder : folders)
        if (std::filesystem::is_directory(folder + "/" + path_userqorfoldername(), ec)) {
            *path = qor::path_idofnative(folder);
            return;
        }
    if (!own.empty())
        std::filesystem::create_directories(own, ec);
    for (const std::string &folder : folders)
        if (std::filesystem::is_directory(folder, ec))
            if ((*path = qor::path_idofnative(folder)) != 0)
                return;
}

qerr cocoa_utils_path_deletefolder(int16_t path, const char *name) {
    std::string native;
    if (!name || !qor::path_resolve(path, name, native))
        return QERR_GENERIC;
    const bool refused = qor::edge(true, [&native] { return protected_folder(native); });
    return refused ? qerr(QERR_GENERIC) : path_deletefolder(path, name);
}

qerr cocoa_utils_path_copyfolder(int16_t srcpath, int16_t dstpath, const char *name,
                                 int16_t *newpath, atomarray *exclusions) {
    return qor::path_do_copyfolder(srcpath, dstpath, name, true, newpath, false, exclusions);
}

} // extern "C"
