/*
** windows/dialogs/folder_utils.cpp
** Folder services over the platform's user folders: Application Support
** is the configuration folder ($XDG_CONFIG_HOME, else ~/.config); there is
** no folder shared by all users.
*/
#include "windows/dialogs/folder_utils.h"

#include "files/paths/path_internal.h"
#include "platform/user_folders.h"
#include "qor/path.h"

#include <cerrno>
#include <filesystem>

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

void cocoa_utils_usersharedfolderpath(int16_t *path) {
    if (path)
        *path = 0;
}

qerr cocoa_utils_path_deletefolder(int16_t path, const char *name) {
    return path_deletefolder(path, name);
}

qerr cocoa_utils_path_copyfolder(int16_t srcpath, int16_t dstpath, const char *name,
                                 int16_t *newpath, atomarray *exclusions) {
    return qor::path_do_copyfolder(srcpath, dstpath, name, true, newpath, false, exclusions);
}

} // extern "C"
