/*
** files/paths/path_table.cpp
** The table of known folders behind path ids, the default folder, and
** the operations on named files inside a folder.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "files/handles/sysfile_internal.h"
#include "platform/file_calls.h"
#include "qor/post.h"
#include "qor/utils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qor {
namespace {

// Folder i has the path id -(i + 1).
constexpr size_t kMaxFolders = 32767;

std::mutex g_path_lock;
std::vector<std::string> *const g_folders = new std::vector<std::string>;
// Canonical name to id: a known folder is found without a walk of the table.
std::unordered_map<std::string, int16_t> *const g_folder_index =
    new std::unordered_map<std::string, int16_t>;
int16_t g_default_path = 0;

bool is_folder(const std::string &name) {
    struct stat st;
    return file_calls().stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The canonical name of an existing folder, or empty.
std::string canonical_folder(const std::string &name) {
    char resolved[PATH_MAX];
    if (!::realpath(name.c_str(), resolved) || !is_folder(resolved))
        return {};
    return resolved;
}

// The path id of a canonical folder name, entering it when new; 0 when
// the table is full.
int16_t folder_id(const std::string &folder) {
    std::lock_guard<std::mutex> guard(g_path_lock);
    if (const auto found = g_folder_index->find(folder); found != g_folder_index->end())
        return found->second;
    if (g_folders->size() >= kMaxFolders)
        return 0;
    g_folders->push_back(folder);
    const auto id = static_cast<int16_t>(-qlong(g_folders->size()));
    g_folder_index->emplace(folder, id);
    return id;
}

bool folder_of(int16_t path, std::string &out) {
    std::lock_guard<std::mutex> guard(g_path_lock);
    if (path == 0)
        path = g_default_path;
    if (path == 0) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        out = cwd;
        return true;
    }
    const qlong index = -qlong(path) - 1;
    if (index < 0 || size_t(index) >= g_folders->size())
        return false;
    out = (*g_folders)[size_t(index)];
    return true;
}

} // namespace

int16_t path_idofnative(const std::string &native) {
    return edge(int16_t(0), [&] {
        const std::string folder = canonical_folder(native);
        return folder.empty() ? int16_t(0) : folder_id(folder);
    });
}

// Without room for the full name nothing resolves, which every entry that
// resolves a name already answers as "not found".
bool path_resolve(int16_t path, const char *name, std::string &out) {
    if (!name)
        name = "";
    // With a folder id the name is one item of that folder, as the
    // platform's own references are: a name from a document cannot reach
    // outside it through a separator, "." or "..".
    if (path != 0 && (std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
                      std::strcmp(name, "..") == 0))
        return false;
    return edge(false, [&] {
        if (name[0] == '/') {
            out = name;
            return true;
        }
        if (!folder_of(path, out))
            return false;
        if (name[0]) {
            if (out.empty() || out.back() != '/')
                out += '/';
            out += name;
        }
        return true;
    });
}

} // namespace qor

using namespace qor;

extern "C" {

qerr path_frompathname(const char *fullname, int16_t *path, char *filename) {
    if (filename)
        filename[0] = 0;
    if (!fullname || !fullname[0] || !path)
        return QERR_GENERIC;
    // Full names in any form reach the platform in the native root form.
    char native[PATH_CHARS_MAX];
    if (path_nameconform(fullname, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&]() -> qerr {
        std::string full = native;
        while (full.size() > 1 && full.back() == '/')
            full.pop_back();
        std::string folder = canonical_folder(full);
        if (!folder.empty()) {
            *path = folder_id(folder);
            return *path ? QERR_NONE : QERR_GENERIC;
        }
        const size_t slash = full.rfind('/');
        const std::string parent =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
        const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
        if (name.size() >= PATH_FILENAME_MAX)
            return QERR_GENERIC;
        folder = canonical_folder(parent);
        if (folder.empty())
            return QERR_GENERIC;
        *path = folder_id(folder);
        if (!*path)
            return QERR_GENERIC;
        if (filename)
            strncpy_zero(filename, name.c_str(), PATH_FILENAME_MAX);
        return path_exists(*path, name.c_str()) ? QERR_NONE : QERR_GENERIC;
    });
}

qerr path_topathname(int16_t path, const char *name, char *fullpath) {
    if (!fullpath)
        return QERR_GENERIC;
    fullpath[0] = 0;
    std::string full;
    if (!path_resolve(path, name, full) || full.size() >= PATH_CHARS_MAX)
        return QERR_GENERIC;
    return path_nameconform(full.c_str(), fullpath, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE);
}

int16_t path_getdefault(void) {
    std::lock_guard<std::mutex> guard(g_path_lock);
    return g_default_path;
}

void path_setdefault(int16_t path, qlong) {
    std::lock_guard<std::mutex> guard(g_path_lock);
    if (path == 0 || (path < 0 && size_t(-qlong(path) - 1) < g_folders->size()))
        g_default_path = path;
}

qlong path_exists(int16_t path, const char *name) {
    std::string full;
    struct stat st;
    return path_resolve(path, name, full) && file_calls().stat(full.c_str(), &st) == 0 ? 1 : 0;
}

qerr path_createsysfile(const char *name, int16_t path, uint32_t, filehandle *fh) {
    if (fh)
        *fh = nullptr;
    std::string full;
    if (!fh || !name || !name[0])
        return file_error_set(SYSFILE_ERR_PARAM);
    if (!path_resolve(path, name, full))
        return file_error_set(SYSFILE_ERR_NOTFOUND);
    int fd = file_calls().open(full.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return file_error_set(file_error_from_errno(errno));
    *fh = sysfile_adopt(fd);
    return file_error_set(*fh ? qerr(QERR_NONE) : qerr(SYSFILE_ERR_IO));
}

qerr path_opensysfile(const char *name, int16_t path, filehandle *fh, qlong perm) {
    if (fh)
        *fh = nullptr;
    std::string full;
    if (!fh || !name || !name[0])
        return file_error_set(SYSFILE_ERR_PARAM);
    if (!path_resolve(path, name, full))
        return file_error_set(SYSFILE_ERR_NOTFOUND);
    const int mode = perm == PATH_RW_PERM ? O_RDWR : perm == PATH_WRITE_PERM ? O_WRONLY : O_RDONLY;
    int fd = file_calls().open(full.c_str(), mode | O_CLOEXEC, 0);
    if (fd < 0)
        return file_error_set(file_error_from_errno(errno));
    struct stat st;
    if (file_calls().fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        file_calls().close(fd);
        return file_error_set(SYSFILE_ERR_NOTAFILE);
    }
    *fh = sysfile_adopt(fd);
    return file_error_set(*fh ? qerr(QERR_NONE) : qerr(SYSFILE_ERR_IO));
}

qerr path_deletefile(const char *name, int16_t path) {
    std::string full;
    if (!name || !name[0] || !path_resolve(path, name, full))
        return QERR_GENERIC;
    return file_calls().unlink(full.c_str()) == 0 ? QERR_NONE : QERR_GENERIC;
}

qerr path_overwritefile(const char *tmpname, int16_t path, const char *finalname, uint32_t) {
    if (!tmpname || !finalname)
        return SYSFILE_ERR_PARAM;
    if (std::strcmp(tmpname, finalname) == 0)
        return QERR_NONE;
    std::string from, to;
    if (!path_resolve(path, tmpname, from) || !path_resolve(path, finalname, to)) {
        error("%s: error %d renaming file", finalname, int(SYSFILE_ERR_NOTFOUND));
        return SYSFILE_ERR_NOTFOUND;
    }
    struct stat st;
    if (file_calls().stat(to.c_str(), &st) == 0) {
        if (file_calls().access(to.c_str(), W_OK) != 0) {
            error("%s: file is read-only", finalname);
            return SYSFILE_ERR_READONLY;
        }
        // The replacement keeps the permissions the user gave the file.
        file_calls().chmod(from.c_str(), st.st_mode & 07777);
    }
    if (file_calls().rename(from.c_str(), to.c_str()) != 0) {
        qerr code = file_error_from_errno(errno);
        error("%s: error %d renaming file", finalname, int(code));
        return code;
    }
    return QERR_NONE;
}

} // extern "C"
