/*
** files/handles/sysfile_position.cpp
** Positions and lengths of file handles: memory and windows hold their
** position inside their length, plain files leave it to the platform.
*/
#include "files/handles/sysfile_internal.h"
#include "files/handles/sysfile_record.h"
#include "platform/files/file_calls.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {
namespace {

// Moves and reports the position and length of a file handle along one of two paths. Memory and
// windows keep their length in the record, so moves over them are clamped to it and end in
// move_inside, which counts from the window's start. Plain files hand the request to the platform
// unclamped. Raw positions count from the start of the file or memory, and sysfile_getpos_64 takes
// the window's offset off again. The exported calls at the end only pass on to the _64 ones.
qerr plain_setpos(filehandle fh, qlong mode, qlong offset) {
    if (mode == SYSFILE_ATMARK)
        return QERR_NONE;
    // A mode that is neither the end nor the mark counts from the start.
    const int whence = mode == SYSFILE_FROMLEOF ? SEEK_END : mode == SYSFILE_FROMMARK ? SEEK_CUR : SEEK_SET;
    if (file_calls().lseek(fh->fd, off_t(offset), whence) < 0)
        return file_error_from_errno(errno);
    return QERR_NONE;
}

// Moves to `at`, counted from the window's start and already inside it.
qerr move_inside(filehandle fh, uint64_t at) {
    if (sysfile_is_memory(fh)) {
        fh->position = int64_t(at);
        return QERR_NONE;
    }
    // Reads of a window start at the descriptor's own position, so that is what has to move: place
    // 30 in a window starting at 100 seeks to 130.
    if (file_calls().lseek(fh->fd, off_t(fh->offset + at), SEEK_SET) < 0)
        return file_error_from_errno(errno);
    return QERR_NONE;
}

// Works in raw positions and clamps to the window. With offset 100, length 50 and raw position
// 120, a move of +10 lands at 30 in the window, +40 at its end (50) and -30 at its start (0).
qerr relative_setpos(filehandle fh, qlong offset) {
    qlong raw = 0;
    const qerr err = sysfile_getrawpos(fh, &raw);
    if (err != QERR_NONE)
        return err;
    const uint64_t end = fh->offset + fh->length;
    // From the end or beyond it no relative move is made, backward ones included, and the call
    // still succeeds.
    if (uint64_t(raw) >= end)
        return QERR_NONE;
    qlong target = 0;
    // An overflowing sum is pinned to the extreme on the side of the move, so the clamps below
    // still pick the right edge.
    if (__builtin_add_overflow(raw, offset, &target))
        target = offset < 0 ? INT64_MIN : INT64_MAX;
    // The sign is tested before the cast, since a negative target would turn into a huge unsigned
    // number and land at the end instead of the start.
    if (target >= 0 && uint64_t(target) >= end)
        return move_inside(fh, fh->length);
    if (target < 0 || uint64_t(target) < fh->offset)
        return move_inside(fh, 0);
    return move_inside(fh, uint64_t(target) - fh->offset);
}

} // namespace

qerr sysfile_getrawpos(filehandle fh, qlong *position) {
    if (!fh || !position)
        return SYSFILE_ERR_PARAM;
    if (sysfile_is_memory(fh)) {
        *position = qlong(fh->offset) + fh->position;
        return QERR_NONE;
    }
    int64_t at = 0;
    const qerr err = sysfile_filepos(fh, &at);
    if (err == QERR_NONE)
        *position = at;
    return err;
}

qerr sysfile_getpos_64(filehandle fh, qlong *position) {
    qlong raw = 0;
    // A null `position` is passed on as null, so that sysfile_getrawpos rejects it before the
    // result is stored.
    const qerr err = sysfile_getrawpos(fh, position ? &raw : nullptr);
    if (err == QERR_NONE)
        *position = raw - qlong(sysfile_is_memory(fh) || sysfile_is_window(fh) ? fh->offset : 0);
    return err;
}

qerr sysfile_setpos_64(filehandle fh, qlong mode, qlong offset) {
    if (!fh)
        return SYSFILE_ERR_PARAM;
    if (!sysfile_has_length(fh))
        return plain_setpos(fh, mode, offset);
    const qlong length = qlong(fh->length);
    switch (mode) {
    case SYSFILE_FROMSTART:
        return move_inside(fh, uint64_t(offset < 0 ? 0 : offset > length ? length : offset));
    case SYSFILE_FROMLEOF:
        // Offsets from the end count only when negative: with length 50, -10 gives 40, -80 gives 0
        // and +5 stays at 50.
        return move_inside(fh, uint64_t(length + (offset > 0 ? 0 : offset < -length ? -length : offset)));
    case SYSFILE_FROMMARK:
        return relative_setpos(fh, offset);
    default:
        return QERR_NONE;
    }
}

qerr sysfile_geteof_64(filehandle fh, qlong *length) {
    if (!fh || !length)
        return SYSFILE_ERR_PARAM;
    if (sysfile_has_length(fh)) {
        *length = qlong(fh->length);
        return QERR_NONE;
    }
    struct stat st;
    if (file_calls().fstat(fh->fd, &st) != 0)
        return file_error_from_errno(errno);
    *length = qlong(st.st_size);
    return QERR_NONE;
}

qerr sysfile_seteof_64(filehandle fh, qlong length) {
    if (!fh || length < 0)
        return SYSFILE_ERR_PARAM;
    if (sysfile_is_memory(fh)) {
        // The new length must fit behind the window's start: with offset 16 in 100 bytes of
        // memory, 84 is the largest accepted.
        if (fh->offset + uint64_t(length) > sysfile_allocated(fh))
            return QERR_GENERIC; // never grown here
        fh->length = uint64_t(length);
        // Keeps the position inside the length when the memory is cut shorter than it.
        if (fh->position > length)
            fh->position = length;
        return QERR_NONE;
    }
    // A window is read-only: cutting the whole file to the window's
    // length would destroy what lies around it.
    if (sysfile_is_window(fh))
        return QERR_GENERIC;
    // The descriptor's position stays where it was, even when the file now ends before it.
    if (file_calls().ftruncate(fh->fd, off_t(length)) != 0)
        return file_error_from_errno(errno);
    return QERR_NONE;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_getpos(filehandle fh, qlong *position) {
    qlong at = 0;
    const qerr err = sysfile_getpos_64(fh, &at);
    if (err == QERR_NONE)
        *position = at;
    return err;
}

qerr sysfile_setpos(filehandle fh, qlong mode, qlong position) {
    return sysfile_setpos_64(fh, mode, position);
}

qerr sysfile_geteof(filehandle fh, qlong *size) {
    // Cleared first, so a caller that ignores the error finds 0; a null `size` is left for the
    // inner call to reject.
    if (size)
        *size = 0;
    return sysfile_geteof_64(fh, size);
}

qerr sysfile_seteof(filehandle fh, qlong size) { return sysfile_seteof_64(fh, size); }

} // extern "C"
