/*
** platform/files/file_calls.h
** The operating system's file calls, as one table the file layer calls
** through. A test replaces single entries to make a call fail the way a
** full disk, a failing device or a refused rename would, then puts the
** table back (platform/files/scoped_file_calls.h).
*/
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace qor {

struct FileCalls {
    int (*open)(const char *name, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void *bytes, size_t count);
    ssize_t (*write)(int fd, const void *bytes, size_t count);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat *st);
    int (*ftruncate)(int fd, off_t length);
    int (*fsync)(int fd);
    int (*stat)(const char *name, struct stat *st);
    int (*access)(const char *name, int mode);
    int (*chmod)(const char *name, mode_t mode);
    int (*rename)(const char *from, const char *to);
    int (*unlink)(const char *name);
    // Item-level calls of copying, moving and deleting trees: they act on a
    // symbolic link itself, never on what it points to.
    int (*lstat)(const char *name, struct stat *st);
    int (*mkdir)(const char *name, mode_t mode);
    int (*rmdir)(const char *name);
    int (*symlink)(const char *target, const char *name);
    ssize_t (*readlink)(const char *name, char *bytes, size_t size);
    // Fails with EEXIST rather than replace an existing target.
    int (*rename_noreplace)(const char *from, const char *to);
};

/* The table in use: the system's own calls unless a test replaced some.
   Constant-initialised, so it is valid before any constructor runs. */
FileCalls &file_calls();

/* The system's own calls, for restoring the table or for a replacement
   that fails only some calls and passes the rest on. */
const FileCalls &system_file_calls();

} // namespace qor
