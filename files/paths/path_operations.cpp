/*
** files/paths/path_operations.cpp
** Changing files and folders by folder id and name: renaming, copying,
** moving, deleting folders with their contents, and making folders.
**
** Trees are walked item by item: a symbolic link is copied or deleted as
** a link, never followed, and an existing target is never replaced. A
** copy that fails removes what it made; a move across devices deletes
** its source only after the whole copy succeeded.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "files/handles/sysfile_internal.h"
#include "platform/files/file_calls.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qor {
namespace {

// The names in a folder, without "." and "..".
bool folder_entries(const std::string &folder, std::vector<std::string> &out) {
    // Names are added to out without clearing it first. opendir would follow a link to a folder,
    // so delete_tree and copy_tree rule links out with lstat before they call this.
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            out.emplace_back(entry->d_name);
    ::closedir(dir);
    return true;
}

// Works depth first, because rmdir only removes an empty folder. On false, part of the tree may
// already be gone.
bool delete_tree(const std::string &name) {
    FileCalls &calls = file_calls();
    struct stat st;
    if (calls.lstat(name.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return calls.unlink(name.c_str()) == 0;
    // The whole list is read and the folder closed before anything is deleted, so the deletions
    // cannot disturb the listing and no folder stays open during the recursion.
    std::vector<std::string> entries;
    if (!folder_entries(name, entries))
        return false;
    bool ok = true;
    // The call stands before "&& ok", so one entry that cannot be deleted does not keep its
    // siblings from being tried.
    for (const std::string &entry : entries)
        ok = delete_tree(name + "/" + entry) && ok;
    return ok && calls.rmdir(name.c_str()) == 0;
}

bool write_all(int fd, const char *bytes, ssize_t count) {
    // write may take only part of the bytes: if 40000 of 65536 are accepted, the next round starts
    // 40000 further on with 25536 left. A result of 0 counts as failure, otherwise the loop could
    // spin forever.
    while (count > 0) {
        const ssize_t wrote = file_calls().write(fd, bytes, size_t(count));
        if (wrote <= 0)
            return false;
        bytes += wrote;
        count -= wrote;
    }
    return true;
}

// A failure after the target was opened leaves a partial file there; removing it is the caller's
// task, as copy_or_clean does through delete_tree.
bool copy_data(const std::string &from, const std::string &to, mode_t mode) {
    FileCalls &calls = file_calls();
    const int in = calls.open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (in < 0)
        return false;
    // O_EXCL makes the open fail if the name has been taken meanwhile. The mode only governs later
    // opens, so a copy with mode 0400 can still be written through this descriptor.
    const int out = calls.open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               mode & 07777);
    if (out < 0) {
        calls.close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = calls.read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0 || !write_all(out, buffer, got)) {
            ok = false;
            break;
        }
    }
    // Each call comes before "&& ok" so that it runs even after a failed copy. Late write errors
    // may only show up in fsync or close, so both results count.
    ok = calls.fsync(out) == 0 && ok;
    ok = calls.close(out) == 0 && ok;
    calls.close(in);
    return ok;
}

// Copies one item to a name that must not exist yet.
bool copy_tree(const std::string &from, const std::string &to) {
    FileCalls &calls = file_calls();
    struct stat st;
    if (calls.lstat(from.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        // Some file systems report size 0 for a link, hence the fallback size. The extra byte
        // holds the terminator, which readlink does not write: for a size of 5 the buffer has 6
        // bytes and target[5] is the last usable index.
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : PATH_CHARS_MAX) + 1);
        const ssize_t n = calls.readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            return false;
        target[size_t(n)] = 0;
        return calls.symlink(target.data(), to.c_str()) == 0;
    }
    if (S_ISREG(st.st_mode))
        return copy_data(from, to, st.st_mode);
    if (!S_ISDIR(st.st_mode))
        return false; // devices, sockets and pipes are not copied
    // The entries are listed before the new folder is made, so copying /a to /a/b does not find b
    // among the entries of /a.
    std::vector<std::string> entries;
    if (!folder_entries(from, entries) || calls.mkdir(to.c_str(), 0700) != 0)
        return false;
    for (const std::string &entry : entries)
        if (!copy_tree(from + "/" + entry, to + "/" + entry))
            return false;
    // The folder starts as 0700 so that entries can be made in it, and gets the source's mode
    // last; a source of mode 0500 would otherwise block its own copy. chmod is also not narrowed
    // by the umask.
    return calls.chmod(to.c_str(), st.st_mode & 07777) == 0;
}

// A failed copy leaves nothing behind; the target was new, so it is ours.
qerr copy_or_clean(const std::string &from, const std::string &to) {
    struct stat st;
    // This test is what permits the clean-up below: without it, a failed copy onto an existing
    // item would delete that item. lstat also sees a link whose target is missing.
    if (file_calls().lstat(to.c_str(), &st) == 0)
        return SYSFILE_ERR_EXISTS;
    if (copy_tree(from, to))
        return QERR_NONE;
    // Saved first, since the calls inside delete_tree can overwrite errno.
    const int saved = errno;
    delete_tree(to);
    return saved ? file_error_from_errno(saved) : qerr(QERR_GENERIC);
}

// path_resolve turns an empty name into the folder itself, so it is refused here; otherwise
// deleting "" would delete the whole folder.
bool resolve_item(int16_t path, const char *name, std::string &out) {
    return name && name[0] && path_resolve(path, name, out);
}

} // namespace

bool path_folderentries(const std::string &folder, std::vector<std::string> &out) {
    return folder_entries(folder, out);
}
bool path_deletetree(const std::string &name) { return delete_tree(name); }
bool path_copytree(const std::string &from, const std::string &to) { return copy_tree(from, to); }
bool path_copydata(const std::string &from, const std::string &to, mode_t mode) {
    return copy_data(from, to, mode);
}

} // namespace qor

using namespace qor;

extern "C" {

qerr path_renamefile(const char *name, int16_t path, const char *newname) {
    std::string from, to;
    if (!resolve_item(path, name, from) || !resolve_item(path, newname, to))
        return QERR_GENERIC;
    // Both names resolve against the same id. With a nonzero id neither may contain "/", so the
    // item stays in its folder.
    return file_calls().rename_noreplace(from.c_str(), to.c_str()) == 0
               ? qerr(QERR_NONE)
               : file_error_from_errno(errno);
}

// A null or empty newname keeps the old name. Copying an item onto itself therefore answers
// SYSFILE_ERR_EXISTS.
qerr path_copyfile(int16_t srcpath, const char *name, int16_t dstpath, const char *newname) {
    std::string from, to;
    if (!resolve_item(srcpath, name, from) ||
        !resolve_item(dstpath, newname && newname[0] ? newname : name, to))
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] { return copy_or_clean(from, to); });
}

qerr path_movefile(int16_t srcpath, const char *name, int16_t dstpath, const char *newname) {
    std::string from, to;
    if (!resolve_item(srcpath, name, from) ||
        !resolve_item(dstpath, newname && newname[0] ? newname : name, to))
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        if (file_calls().rename_noreplace(from.c_str(), to.c_str()) == 0)
            return QERR_NONE;
        // EXDEV means the names lie on different file systems, where only copy and delete can
        // work. Other errors are final.
        if (errno != EXDEV)
            return file_error_from_errno(errno);
        const qerr err = copy_or_clean(from, to);
        if (err != QERR_NONE)
            return err;
        // If this deletion fails, the error is returned while the complete copy stays at the
        // target.
        return delete_tree(from) ? qerr(QERR_NONE) : file_error_from_errno(errno);
    });
}

qerr path_deletefolder(int16_t path, const char *name) {
    std::string full;
    if (!resolve_item(path, name, full))
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] {
        struct stat st;
        // Files are refused, and so is a link to a folder, because lstat describes the link
        // itself.
        if (file_calls().lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QERR_GENERIC;
        return delete_tree(full) ? QERR_NONE : QERR_GENERIC;
    });
}

qerr path_createfolder(int16_t path, const char *name, int16_t *newpath) {
    if (newpath)
        *newpath = 0;
    std::string full;
    if (!resolve_item(path, name, full))
        return QERR_GENERIC;
    // EEXIST is let through, so asking for a folder that already exists yields its id.
    if (file_calls().mkdir(full.c_str(), 0777) != 0 && errno != EEXIST)
        return file_error_from_errno(errno);
    const int16_t id = path_idofnative(full);
    if (newpath)
        *newpath = id;
    // An id of 0 is a failure, though the folder stays on disk.
    return id ? QERR_NONE : QERR_GENERIC;
}

qerr path_createnewfolder(int16_t path, const char *name, int16_t *newpath) {
    if (newpath)
        *newpath = 0;
    std::string full;
    if (!resolve_item(path, name, full))
        return QERR_GENERIC;
    struct stat st;
    // An existing folder is deleted with all its contents and then made afresh; if the deletion
    // fails, nothing is created.
    if (file_calls().lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        path_deletefolder(path, name) != QERR_NONE)
        return QERR_GENERIC;
    return path_createfolder(path, name, newpath);
}

} // extern "C"
