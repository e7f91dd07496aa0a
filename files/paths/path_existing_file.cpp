/*
** files/paths/path_existing_file.cpp
** The remembered existing file: the file that the next file creation
** replaces. A save writes its new text to a fresh file that then takes
** the old file's place; the fresh file takes over the old one's dates and
** type first, so that replacing the file does not make it look new.
**
** The birth time of a file cannot be set on this platform, so the
** creation date is the one thing that does not carry over.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "platform/files/file_calls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace qor {
namespace {

constexpr const char *kTypeAttribute = "user.qor.type";
constexpr const char *kCreatorAttribute = "user.qor.creator";

std::mutex g_existing_lock;
char g_existing_name[PATH_CHARS_MAX];
int16_t g_existing_path = 0;

void put_code(int fd, const char *attribute, uint32_t code) {
    const unsigned char bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8),
                                    uint8_t(code)};
    ::fsetxattr(fd, attribute, bytes, sizeof bytes, 0); // where the file system keeps them
}

void take_over(int fd, const std::string &old) {
    struct stat st;
    if (file_calls().stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
    const uint32_t type = path_typeattribute(old);
    if (!type)
        return;
    unsigned char creator[4] = {};
    const bool has_creator = ::getxattr(old.c_str(), kCreatorAttribute, creator, 4) == 4;
    put_code(fd, kTypeAttribute, type);
    if (type == FOURCC('q', 'o', 'r', 'b'))
        put_code(fd, kCreatorAttribute, FOURCC('q', 'o', 'r', '2'));
    else if (has_creator)
        ::fsetxattr(fd, kCreatorAttribute, creator, sizeof creator, 0);
}

// The remembered file is forgotten by whatever creation comes next; only
// a file this creation made takes it over.
void take_existing(int fd, bool made) {
    char name[PATH_CHARS_MAX];
    int16_t path;
    {
        std::lock_guard<std::mutex> guard(g_existing_lock);
        std::memcpy(name, g_existing_name, sizeof name);
        path = g_existing_path;
        g_existing_name[0] = 0;
        g_existing_path = 0;
    }
    std::string old;
    if (fd >= 0 && made && name[0] && path_resolve(path, name, old))
        edge([&] { take_over(fd, old); });
}

} // namespace

int path_createnative(const std::string &native, bool *made_out) {
    bool made = true;
    int fd = file_calls().open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = file_calls().open(native.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC, 0);
    }
    const int saved = errno;
    take_existing(fd, made);
    if (made_out)
        *made_out = fd >= 0 && made;
    errno = saved;
    return fd;
}

} // namespace qor

using namespace qor;

extern "C" {

void path_setexistingfile(const char *name, int16_t path) {
    std::lock_guard<std::mutex> guard(g_existing_lock);
    g_existing_name[0] = 0;
    g_existing_path = 0;
    // A name too long for any file is no file to take over.
    if (!name || !name[0] || ::strnlen(name, PATH_CHARS_MAX) >= PATH_CHARS_MAX)
        return;
    std::memcpy(g_existing_name, name, std::strlen(name) + 1);
    g_existing_path = path;
}

} // extern "C"
