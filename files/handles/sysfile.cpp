/*
** files/handles/sysfile.cpp
** File handles over POSIX descriptors: reading, writing, positions and
** length, and the errors of the layer as file error codes.
*/
#include "files/handles/sysfile_internal.h"
#include "platform/file_calls.h"
#include "qor/sysmem.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

struct _filestruct {
    int fd;
};

extern "C" {
int16_t g_qor_fileerror = 0;
}

namespace qor {
namespace {

// One call moves at most this many bytes.
constexpr qlong kMaxTransfer = 0xFFFFFFFFLL;

} // namespace

filehandle sysfile_adopt(int fd) {
    auto fh = new (std::nothrow) _filestruct{fd};
    if (!fh)
        file_calls().close(fd);
    return fh;
}

int sysfile_descriptor(filehandle fh) { return fh ? fh->fd : -1; }

qerr sysfile_sync(filehandle fh) {
    if (!fh)
        return SYSFILE_ERR_PARAM;
    return file_calls().fsync(fh->fd) == 0 ? qerr(QERR_NONE) : file_error_from_errno(errno);
}

qerr file_error_from_errno(int err) {
    switch (err) {
    case 0:
        return QERR_NONE;
    case ENOENT:
    case ENOTDIR:
        return SYSFILE_ERR_NOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return SYSFILE_ERR_READONLY;
    case EEXIST:
        return SYSFILE_ERR_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return SYSFILE_ERR_DISKFULL;
    case EISDIR:
        return SYSFILE_ERR_NOTAFILE;
    case EMFILE:
    case ENFILE:
        return SYSFILE_ERR_TOOMANY;
    case ENAMETOOLONG:
        return SYSFILE_ERR_BADNAME;
    case EINVAL:
    case EBADF:
        return SYSFILE_ERR_PARAM;
    default:
        return SYSFILE_ERR_IO;
    }
}

qerr file_error_set(qerr code) {
    g_qor_fileerror = static_cast<int16_t>(code);
    return code;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_read(filehandle fh, qlong *count, void *bytes) {
    if (!fh || !count || *count < 0 || (!bytes && *count > 0))
        return SYSFILE_ERR_PARAM;
    const qlong want = *count < kMaxTransfer ? *count : kMaxTransfer;
    qlong done = 0;
    while (done < want) {
        ssize_t n = file_calls().read(fh->fd, static_cast<char *>(bytes) + done, size_t(want - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *count = done;
            return file_error_from_errno(errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    *count = done;
    return QERR_NONE;
}

qerr sysfile_write(filehandle fh, qlong *count, const void *bytes) {
    if (!fh || !count || *count < 0 || (!bytes && *count > 0))
        return SYSFILE_ERR_PARAM;
    const qlong want = *count < kMaxTransfer ? *count : kMaxTransfer;
    qlong done = 0;
    while (done < want) {
        ssize_t n = file_calls().write(fh->fd, static_cast<const char *>(bytes) + done, size_t(want - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *count = done;
            return n < 0 ? file_error_from_errno(errno) : qerr(SYSFILE_ERR_IO);
        }
        done += n;
    }
    *count = done;
    return QERR_NONE;
}

qerr sysfile_geteof(filehandle fh, qlong *size) {
    struct stat st;
    if (!fh || !size)
        return SYSFILE_ERR_PARAM;
    if (file_calls().fstat(fh->fd, &st) != 0)
        return file_error_from_errno(errno);
    *size = st.st_size;
    return QERR_NONE;
}

qerr sysfile_seteof(filehandle fh, qlong size) {
    if (!fh || size < 0)
        return SYSFILE_ERR_PARAM;
    return file_calls().ftruncate(fh->fd, off_t(size)) == 0 ? qerr(QERR_NONE) : file_error_from_errno(errno);
}

qerr sysfile_setpos(filehandle fh, qlong mode, qlong position) {
    if (!fh)
        return SYSFILE_ERR_PARAM;
    const int whence = mode == SYSFILE_FROMLEOF   ? SEEK_END
                       : mode == SYSFILE_FROMMARK ? SEEK_CUR
                                                  : SEEK_SET;
    if (file_calls().lseek(fh->fd, off_t(position), whence) < 0)
        return file_error_from_errno(errno);
    return QERR_NONE;
}

qerr sysfile_close(filehandle fh) {
    if (!fh)
        return SYSFILE_ERR_PARAM;
    int result = file_calls().close(fh->fd);
    qerr code = result == 0 ? qerr(QERR_NONE) : file_error_from_errno(errno);
    delete fh;
    return code;
}

qerr sysfile_readtohandle(filehandle fh, handle *h) {
    if (!fh || !h)
        return SYSFILE_ERR_PARAM;
    *h = nullptr;
    qlong size = 0;
    qerr err = sysfile_geteof(fh, &size);
    if (err == QERR_NONE)
        err = sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    if (err != QERR_NONE)
        return err;
    handle made = sysmem_newhandle(size);
    if (!made)
        return SYSFILE_ERR_IO;
    qlong count = size;
    err = sysfile_read(fh, &count, *made);
    if (err == QERR_NONE && count != size)
        err = SYSFILE_ERR_EOF;
    if (err != QERR_NONE) {
        sysmem_freehandle(made);
        return err;
    }
    *h = made;
    return QERR_NONE;
}

} // extern "C"
