/*
** files/handles/sysfile.cpp
** File handles: making them over descriptors, memory handles and memory
** blocks, windows, the owner told at close, closing by the handle's
** flags, and the errors of the layer as file error codes.
*/
#include "files/handles/sysfile_internal.h"
#include "files/handles/sysfile_record.h"
#include "platform/files/file_calls.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

extern "C" {
int16_t g_qor_fileerror = 0;
}

namespace qor {
namespace {

// The record comes from the C allocator, outside the memory layer's
// accounting: the path layer makes a handle right after creating a file,
// and a record refused there would leave that file behind.
_filestruct *new_record(uint32_t flags) {
    auto *fh = static_cast<_filestruct *>(std::calloc(1, sizeof(_filestruct)));
    if (fh) {
        fh->fd = -1;
        fh->flags = flags;
    }
    return fh;
}

// What closing does to the memory behind the handle; the memory pointer
// is gone afterwards.
void release_memory(_filestruct *fh) {
    const uint32_t f = fh->flags;
    const bool block = f & SYSFILE_MEMORY_BLOCK;
    if (!(f & SYSFILE_BORROWED)) {
        if (!block && (f & SYSFILE_GROWABLE))
            sysmem_resizehandle(fh->memory, qlong(fh->offset + fh->length));
        // No resource manager holds memory here: releasing a resource
        // handle gives it back to the allocator.
        if (!block && (f & (SYSFILE_RESOURCEHANDLE | SYSFILE_HANDOVER)))
            sysmem_freehandle(fh->memory);
    }
    if (block)
        sysmem_freeptr(fh->memory); // the holder; the block is the caller's
    fh->memory = nullptr;
}

qerr close_file(_filestruct *fh) {
    if (fh->fd < 0 || (fh->flags & SYSFILE_NOCLOSE))
        return QERR_NONE;
    const int result = file_calls().close(fh->fd);
    if (fh->flags & SYSFILE_RESOURCEFILE)
        return QERR_NONE;
    return result == 0 ? qerr(QERR_NONE) : file_error_from_errno(errno);
}

} // namespace

filehandle sysfile_adopt(int fd) {
    _filestruct *fh = new_record(0);
    if (!fh) {
        file_calls().close(fd);
        return nullptr;
    }
    fh->fd = fd;
    return fh;
}

int sysfile_descriptor(filehandle fh) { return fh ? fh->fd : -1; }

qerr sysfile_sync(filehandle fh) {
    if (!fh || fh->fd < 0)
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

qerr sysfile_subfile_64(filehandle fh, qlong offset, qlong length) {
    if (!fh || offset < 0 || length < 0)
        return SYSFILE_ERR_PARAM;
    if (sysfile_is_memory(fh) && (uint64_t(offset) > sysfile_allocated(fh) ||
                                  uint64_t(length) > sysfile_allocated(fh) - uint64_t(offset)))
        return QERR_GENERIC;
    fh->flags |= SYSFILE_SUBFILE;
    fh->offset = uint64_t(offset);
    fh->length = uint64_t(length);
    fh->position = 0;
    if (!sysfile_is_memory(fh) && file_calls().lseek(fh->fd, off_t(offset), SEEK_SET) < 0)
        return file_error_from_errno(errno);
    return QERR_NONE;
}

qerr sysfile_subfile(filehandle fh, qlong offset, qlong length) {
    return sysfile_subfile_64(fh, offset, length);
}

} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_openhandle(handle h, qlong flags, filehandle *fh) {
    if (fh)
        *fh = nullptr;
    if (!h || !fh)
        return SYSFILE_ERR_PARAM;
    _filestruct *made = new_record(uint32_t(flags) | SYSFILE_MEMORY_HANDLE);
    if (!made)
        return QERR_OUTOFMEM;
    made->memory = h;
    made->length = uint64_t(sysmem_handlesize(h));
    *fh = made;
    return QERR_NONE;
}

qerr sysfile_openptrsize(char *block, qlong size, qlong flags, filehandle *fh) {
    if (fh)
        *fh = nullptr;
    if (!fh || size < 0 || (!block && size > 0))
        return SYSFILE_ERR_PARAM;
    if (flags & SYSFILE_GROWABLE)
        return QERR_GENERIC;
    _filestruct *made = new_record(uint32_t(flags) | SYSFILE_MEMORY_BLOCK);
    auto **holder = made ? static_cast<char **>(sysmem_newptr(sizeof(char *))) : nullptr;
    if (!holder) {
        std::free(made);
        return QERR_OUTOFMEM;
    }
    static char empty = 0; // a usable address for an empty block
    *holder = block ? block : &empty;
    made->memory = holder;
    made->length = made->capacity = uint64_t(size);
    *fh = made;
    return QERR_NONE;
}

qerr sysfile_setobject(filehandle fh, object *owner) {
    if (!fh)
        return SYSFILE_ERR_PARAM;
    fh->owner = owner;
    return QERR_NONE;
}

qerr sysfile_close(filehandle fh) {
    if (!fh)
        return SYSFILE_ERR_PARAM;
    qerr result = QERR_NONE;
    if (sysfile_is_memory(fh))
        release_memory(fh);
    else
        result = close_file(fh);
    // Looked up so that an owner without the method is reported.
    if (fh->owner)
        getfn(fh->owner, gensym("fclose"))(fh->owner);
    std::free(fh);
    return result;
}

} // extern "C"
