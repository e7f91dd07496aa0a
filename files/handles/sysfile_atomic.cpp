/*
** files/handles/sysfile_atomic.cpp
** Whole files written through a temporary file that a rename puts in
** place.
*/
#include "files/handles/sysfile_atomic.h"
#include "files/handles/sysfile_internal.h"

#include "qor/path.h"

#include <algorithm>
#include <string>

namespace qor {
namespace {

// The target name is not touched until the last step, so a failure before then leaves an existing
// file as it was. The write callback gets an open handle and must not close it. The first error is
// the one returned.
template <typename Write>
qerr write_atomic(const char *name, int16_t path, uint32_t type, Write &&write) {
    // A dot first keeps the half-written file out of folder listings.
    std::string temp = std::string(".") + name + ".partial";
    // The dot and ".partial" add nine characters, so a long but valid name can outgrow the limit;
    // the fixed name takes over then.
    if (temp.size() >= PATH_FILENAME_MAX)
        temp = ".qor-partial-write";
    filehandle fh = nullptr;
    qerr err = path_createsysfile(temp.c_str(), path, type, &fh);
    if (err != QERR_NONE)
        return err;
    err = write(fh);
    // Data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    if (err == QERR_NONE)
        err = sysfile_sync(fh);
    // Closed even after a failed write; its error counts only if nothing failed earlier.
    qerr closed = sysfile_close(fh);
    if (err == QERR_NONE)
        err = closed;
    if (err == QERR_NONE && type) {
        // Where the file system keeps no type, the file goes without one.
        t_fileinfo info{};
        info.type = type;
        path_setfileinfo(temp.c_str(), path, &info);
    }
    if (err == QERR_NONE)
        err = path_overwritefile(temp.c_str(), path, name, type);
    if (err != QERR_NONE)
        path_deletefile(temp.c_str(), path);
    return err;
}

} // namespace

qerr sysfile_writetext_atomic(const char *name, int16_t path, uint32_t type, handle text,
                              qlong flags) {
    if (!name || !name[0] || !text)
        return QERR_GENERIC;
    return write_atomic(name, path, type,
                        [&](filehandle fh) { return sysfile_writetextfile(fh, text, flags); });
}

qerr sysfile_writebytes_atomic(const char *name, int16_t path, uint32_t type, const void *bytes,
                               size_t size, size_t piece) {
    if (!name || !name[0] || (!bytes && size))
        return QERR_GENERIC;
    // A piece of 0 means one single write. With size 10 and piece 4 the loop writes 4, 4 and 2
    // bytes; size 0 writes nothing and yields an empty file.
    if (!piece)
        piece = size ? size : 1;
    return write_atomic(name, path, type, [&](filehandle fh) -> qerr {
        const auto *at = static_cast<const char *>(bytes);
        for (size_t done = 0; done < size;) {
            const qlong want = qlong(std::min(piece, size - done));
            qlong count = want;
            const qerr err = sysfile_write(fh, &count, at + done);
            if (err != QERR_NONE)
                return err;
            if (count != want)
                return QERR_GENERIC;
            done += size_t(want);
        }
        return QERR_NONE;
    });
}

} // namespace qor
