/*
** platform/files/bundle_resources.cpp
** Finding and reading a bundle's resources through the file-call table,
** so tests can make a read fail the way a device does.
*/
#include "platform/files/bundle_resources.h"
#include "platform/files/file_calls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qor {
namespace {

// A resource is one item of the bundle's folder, never a path out of it.
bool plain_name(const char *name) {
    return name && name[0] && !std::strchr(name, '/') && std::strcmp(name, "..") != 0 &&
           std::strcmp(name, ".") != 0;
}

// Leaves `bytes` untouched on failure: data gathers in a local string and is swapped in only after
// the end of the file was reached.
bool read_whole(const std::string &file, std::string &bytes) {
    FileCalls &calls = file_calls();
    struct stat st {};
    // Checked before opening, since opening a named pipe for reading would block until a writer
    // appears.
    if (calls.stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = calls.open(file.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::string out;
    char buffer[32768];
    bool ok = true;
    for (;;) {
        // A read may return less than asked, so only 0 means the end. A 70000-byte file can arrive
        // as 32768, 32768 and 4464 bytes, then 0.
        const ssize_t got = calls.read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Breaks out rather than returning, so the descriptor is closed on this path too.
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        out.append(buffer, size_t(got));
    }
    calls.close(fd);
    if (ok)
        bytes.swap(out);
    return ok;
}

bool exists_as_file(const std::string &file) {
    struct stat st {};
    return file_calls().stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

_qbundle *bundle_create(const char *folder) {
    if (!folder || !folder[0])
        return nullptr;
    auto *bundle = new _qbundle;
    bundle->folder = folder;
    // "/opt/res//" becomes "/opt/res", while a lone "/" is kept because the size must exceed 1.
    while (bundle->folder.size() > 1 && bundle->folder.back() == '/')
        bundle->folder.pop_back();
    return bundle;
}

void bundle_free(_qbundle *bundle) { delete bundle; }

bool bundle_resource_read(const _qbundle &bundle, const char *name, const char *const *extensions,
                          size_t count, std::string &bytes) {
    if (!plain_name(name))
        return false;
    const std::string base = bundle.folder + "/" + name;
    for (size_t i = 0; i < count; ++i) {
        // An empty extension would look for a name ending in a bare dot.
        if (!extensions[i] || !extensions[i][0])
            continue;
        const std::string file = base + "." + extensions[i];
        // The first regular file settles the search: if reading it fails, the result is false and
        // later extensions are not tried.
        if (exists_as_file(file))
            return read_whole(file, bytes);
    }
    return exists_as_file(base) && read_whole(base, bytes);
}

} // namespace qor
