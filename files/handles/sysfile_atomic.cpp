/*
** files/handles/sysfile_atomic.cpp
** Whole text files written through a temporary file that a rename puts in
** place.
*/
#include "files/handles/sysfile_atomic.h"
#include "files/handles/sysfile_internal.h"

#include "qor/path.h"

#include <string>

namespace qor {

qerr sysfile_writetext_atomic(const char *name, int16_t path, uint32_t type, handle text,
                              qlong flags) {
    if (!name || !name[0] || !text)
        return QERR_GENERIC;
    // A dot first keeps the half-written file out of folder listings.
    std::string temp = std::string(".") + name + ".partial";
    if (temp.size() >= PATH_FILENAME_MAX)
        temp = ".qor-partial-write";
    filehandle fh = nullptr;
    qerr err = path_createsysfile(temp.c_str(), path, type, &fh);
    if (err != QERR_NONE)
        return err;
    err = sysfile_writetextfile(fh, text, flags);
    if (err == QERR_NONE)
        err = sysfile_sync(fh);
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

} // namespace qor
