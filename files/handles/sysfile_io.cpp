/*
** files/handles/sysfile_io.cpp
** Moving bytes through a file handle: reads and writes over memory
** (growing it by doubling where allowed), over windows of files (read
** only, ending at the window's end) and over plain files, and the
** uncached forms used by the file worker.
*/
#include "files/handles/sysfile_internal.h"
#include "files/handles/sysfile_record.h"
#include "platform/files/file_calls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qor {
namespace {

// One platform call moves at most this many bytes.
constexpr qlong kMaxTransfer = 0xFFFFFFFFLL;

bool bad_transfer(filehandle fh, const qlong *count, const void *bytes) {
    return !fh || !count || *count < 0 || (!bytes && *count > 0);
}

qlong cut(qlong count) { return count < kMaxTransfer ? count : kMaxTransfer; }

// The platform read at the file's position: the bytes read, and the end of
// the file when it came before `want`.
qerr platform_read(int fd, qlong want, void *bytes, qlong *done) {
    *done = 0;
    while (*done < want) {
        const ssize_t n = file_calls().read(fd, static_cast<char *>(bytes) + *done, size_t(want - *done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return file_error_from_errno(errno);
        if (n == 0)
            return SYSFILE_ERR_EOF;
        *done += n;
    }
    return QERR_NONE;
}

qerr platform_write(int fd, qlong want, const void *bytes, qlong *done) {
    *done = 0;
    while (*done < want) {
        const ssize_t n = file_calls().write(fd, static_cast<const char *>(bytes) + *done, size_t(want - *done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return file_error_from_errno(errno);
        if (n == 0)
            return SYSFILE_ERR_IO;
        *done += n;
    }
    return QERR_NONE;
}

// The length, unless the owner shrank the memory behind the handle: then
// only what is still there.
uint64_t usable_length(filehandle fh) {
    const uint64_t held = sysfile_allocated(fh);
    const uint64_t room = held > fh->offset ? held - fh->offset : 0;
    return fh->length < room ? fh->length : room;
}

qerr memory_read(filehandle fh, qlong *count, void *bytes) {
    const uint64_t end = usable_length(fh), pos = uint64_t(fh->position);
    const uint64_t left = end > pos ? end - pos : 0;
    const qlong n = uint64_t(*count) < left ? *count : qlong(left);
    if (n > 0)
        std::memcpy(bytes, *fh->memory + fh->offset + uint64_t(fh->position), size_t(n));
    fh->position += n;
    *count = n;
    return QERR_NONE;
}

// Room for `end` bytes of the window: the memory doubles past it, so a
// run of small writes resizes it rarely. Length and position are the
// caller's to change once this succeeded.
bool memory_grow(filehandle fh, uint64_t end) {
    if (fh->offset + end <= sysfile_allocated(fh))
        return true;
    if (end > (UINT64_MAX - fh->offset) / 2)
        return false;
    return sysmem_resizehandle(fh->memory, qlong(fh->offset + 2 * end)) == QERR_NONE;
}

qerr memory_write(filehandle fh, qlong *count, const void *bytes) {
    if (!(fh->flags & SYSFILE_WRITABLE))
        return QERR_GENERIC;
    const uint64_t pos = uint64_t(fh->position);
    uint64_t n = uint64_t(*count);
    if (pos > usable_length(fh) || n > usable_length(fh) - pos) {
        if (fh->flags & SYSFILE_GROWABLE) {
            if (!memory_grow(fh, pos + n))
                return QERR_GENERIC;
            fh->length = pos + n;
        } else {
            n = pos < usable_length(fh) ? usable_length(fh) - pos : 0;
        }
    }
    if (n > 0)
        std::memcpy(*fh->memory + fh->offset + pos, bytes, size_t(n));
    fh->position += int64_t(n);
    *count = qlong(n);
    return QERR_NONE;
}

// How much of `want` the window still holds at the file's position; 0 at
// or past its end.
qerr window_room(filehandle fh, qlong want, qlong *room) {
    int64_t absolute = 0;
    const qerr err = sysfile_filepos(fh, &absolute);
    if (err != QERR_NONE)
        return err;
    const uint64_t end = fh->offset + fh->length;
    const uint64_t at = uint64_t(absolute);
    *room = at >= end ? 0 : (uint64_t(want) < end - at ? want : qlong(end - at));
    return QERR_NONE;
}

qerr file_read(filehandle fh, qlong *count, void *bytes) {
    qlong want = cut(*count);
    if (sysfile_is_window(fh)) {
        const qerr err = window_room(fh, want, &want);
        if (err != QERR_NONE)
            return *count = 0, err;
        if (want == 0 && *count > 0)
            return *count = 0, SYSFILE_ERR_EOF;
    }
    qlong done = 0;
    const qerr err = platform_read(fh->fd, want, bytes, &done);
    *count = done;
    return err;
}

} // namespace

qerr sysfile_filepos(const _filestruct *fh, int64_t *absolute) {
    const off_t at = file_calls().lseek(fh->fd, 0, SEEK_CUR);
    if (at < 0)
        return file_error_from_errno(errno);
    *absolute = int64_t(at);
    return QERR_NONE;
}

qerr sysfile_readnocache(filehandle fh, qlong *count, void *bytes) {
    if (bad_transfer(fh, count, bytes))
        return SYSFILE_ERR_PARAM;
    qlong moved = *count;
    const qerr err = sysfile_read(fh, &moved, bytes);
    if (!sysfile_is_memory(fh) && moved > 0)
        ::posix_fadvise(fh->fd, 0, 0, POSIX_FADV_DONTNEED);
    return err;
}

qerr sysfile_writenocache(filehandle fh, qlong *count, const void *bytes) {
    if (bad_transfer(fh, count, bytes))
        return SYSFILE_ERR_PARAM;
    if (sysfile_has_length(fh))
        return QERR_GENERIC;
    qlong moved = 0;
    const qerr err = platform_write(fh->fd, cut(*count), bytes, &moved);
    // Advice only: pages still dirty stay cached until written out.
    if (moved > 0)
        ::posix_fadvise(fh->fd, 0, 0, POSIX_FADV_DONTNEED);
    return err;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_read(filehandle fh, qlong *count, void *bytes) {
    if (bad_transfer(fh, count, bytes))
        return SYSFILE_ERR_PARAM;
    return sysfile_is_memory(fh) ? memory_read(fh, count, bytes) : file_read(fh, count, bytes);
}

qerr sysfile_write(filehandle fh, qlong *count, const void *bytes) {
    if (bad_transfer(fh, count, bytes))
        return SYSFILE_ERR_PARAM;
    if (sysfile_is_memory(fh))
        return memory_write(fh, count, bytes);
    if (sysfile_is_window(fh))
        return QERR_GENERIC; // a window is read-only
    qlong done = 0;
    const qerr err = platform_write(fh->fd, cut(*count), bytes, &done);
    *count = done;
    return err;
}

} // extern "C"
