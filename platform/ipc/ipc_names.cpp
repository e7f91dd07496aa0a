/*
** platform/ipc/ipc_names.cpp
** Names of named semaphores and shared memory; the per-user folder of
** local sockets and pipes, which must be ours alone before anything is
** made in it.
*/
#include "platform/ipc/ipc_names.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::platform {

std::string ipc_object_name(const char *name) {
    std::string s(name);
    if (s.empty() || s[0] != '/')
        s.insert(s.begin(), '/');
    return s;
}

namespace {

/* Another user could have made the folder first, or left a link in its
   place to steer our sockets elsewhere: only a folder we own, that no
   one else may enter, will do. */
bool folder_is_private(const std::string &path) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

} // namespace

std::string private_ipc_folder(const char *prefix) {
    std::string path = "/tmp/" + std::string(prefix) + "." + std::to_string(geteuid());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!folder_is_private(path))
        return {};
    return path;
}

} // namespace qor::platform
