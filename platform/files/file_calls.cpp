/*
** platform/files/file_calls.cpp
** The table of the operating system's file calls, filled with the calls
** themselves.
*/
#include "platform/files/file_calls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qor {
namespace {

// open is variadic; the table's entry always passes the mode.
int system_open(const char *name, int flags, mode_t mode) { return ::open(name, flags, mode); }
// These wrappers return the call's result unchanged and leave errno as the call set it;
// read_whole, for one, depends on that to recognise EINTR.
int system_close(int fd) { return ::close(fd); }
ssize_t system_read(int fd, void *bytes, size_t count) { return ::read(fd, bytes, count); }
ssize_t system_write(int fd, const void *bytes, size_t count) {
    return ::write(fd, bytes, count);
}
off_t system_lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int system_fstat(int fd, struct stat *st) { return ::fstat(fd, st); }
int system_ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int system_fsync(int fd) { return ::fsync(fd); }
int system_stat(const char *name, struct stat *st) { return ::stat(name, st); }
int system_access(const char *name, int mode) { return ::access(name, mode); }
int system_chmod(const char *name, mode_t mode) { return ::chmod(name, mode); }
int system_rename(const char *from, const char *to) { return ::rename(from, to); }
int system_unlink(const char *name) { return ::unlink(name); }
int system_lstat(const char *name, struct stat *st) { return ::lstat(name, st); }
int system_mkdir(const char *name, mode_t mode) { return ::mkdir(name, mode); }
int system_rmdir(const char *name) { return ::rmdir(name); }
int system_symlink(const char *target, const char *name) { return ::symlink(target, name); }
// The bytes written carry no terminating zero; the returned count is the length, and a count equal
// to `size` may mean a shortened target.
ssize_t system_readlink(const char *name, char *bytes, size_t size) {
    return ::readlink(name, bytes, size);
}
// AT_FDCWD resolves relative names from the working directory, as plain rename does. A file system
// without support for the flag fails with EINVAL.
int system_rename_noreplace(const char *from, const char *to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Filled by position, so the order must match the fields of FileCalls. Several entries share a
// signature (stat and lstat, unlink and rmdir, chmod and mkdir), and the compiler would accept
// them swapped.
constexpr FileCalls kSystemCalls = {
    system_open,  system_close, system_read,   system_write,  system_lseek,
    system_fstat, system_ftruncate, system_fsync, system_stat, system_access,
    system_chmod, system_rename, system_unlink, system_lstat, system_mkdir,
    system_rmdir, system_symlink, system_readlink, system_rename_noreplace,
};

// A writable copy, so replacing entries leaves kSystemCalls intact for restoring. No lock guards
// it: change it only while no other thread makes file calls.
FileCalls g_calls = kSystemCalls;

} // namespace

FileCalls &file_calls() { return g_calls; }
const FileCalls &system_file_calls() { return kSystemCalls; }

} // namespace qor
