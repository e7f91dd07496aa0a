/*
** files/handles/sysfile_whole.cpp
** Whole-handle transfers: a handle's contents into new memory, and the
** spool copy from one handle to another in small steps.
*/
#include "files/handles/sysfile_internal.h"
#include "files/handles/sysfile_record.h"

namespace qor {
namespace {

constexpr qlong kSpoolChunk = 4096;

// The handle's length, which is what the whole-handle reads allocate.
qlong length_of(filehandle fh) {
    qlong length = 0;
    return sysfile_geteof_64(fh, &length) == QERR_NONE ? length : 0;
}

} // namespace

qerr sysfile_spoolcopy_64(filehandle src, filehandle dst, qlong count) {
    if (!src || !dst || count < 0)
        return SYSFILE_ERR_PARAM;
    if (count == 0)
        count = length_of(src);
    char chunk[kSpoolChunk];
    // Exactly `count` bytes: a last whole chunk would carry bytes the
    // caller did not ask for into the destination.
    for (qlong copied = 0; copied < count;) {
        qlong n = count - copied < kSpoolChunk ? count - copied : kSpoolChunk;
        sysfile_read(src, &n, chunk);
        if (n <= 0)
            break;
        qlong written = n;
        sysfile_write(dst, &written, chunk);
        copied += n;
    }
    qlong end = 0;
    const qerr err = sysfile_getpos_64(dst, &end);
    return err != QERR_NONE ? err : sysfile_seteof_64(dst, end);
}

} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_readtohandle(filehandle fh, handle *h) {
    if (h)
        *h = nullptr;
    if (!fh || !h)
        return SYSFILE_ERR_PARAM;
    const qlong length = length_of(fh);
    handle made = sysmem_newhandle(length);
    if (!made)
        return QERR_GENERIC;
    *h = made;
    qlong count = length;
    return sysfile_read(fh, &count, *made);
}

qerr sysfile_readtoptr(filehandle fh, char **block) {
    if (block)
        *block = nullptr;
    if (!fh || !block)
        return SYSFILE_ERR_PARAM;
    const qlong length = length_of(fh);
    auto *made = static_cast<char *>(sysmem_newptr(length));
    if (!made)
        return QERR_GENERIC;
    *block = made;
    qlong count = length;
    return sysfile_read(fh, &count, made);
}

qerr sysfile_spoolcopy(filehandle src, filehandle dst, qlong count) {
    return sysfile_spoolcopy_64(src, dst, count);
}

} // extern "C"
