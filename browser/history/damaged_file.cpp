/*
** browser/history/damaged_file.cpp
** Keeping an unreadable settings file aside before it is replaced.
*/
#include "browser/history/damaged_file.h"

#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysfile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qor::history {

// Probes for a settings file by opening it for reading and closing it at once, and moves an
// unreadable one out of the way by renaming it in place.
bool file_exists(const char *name, int16_t folder) {
    char copy[PATH_CHARS_MAX];
    std::snprintf(copy, sizeof copy, "%s", name);
    filehandle fh = nullptr;
    if (path_opensysfile(copy, folder, &fh, PATH_READ_PERM) != QERR_NONE)
        return false;
    sysfile_close(fh);
    return true;
}

void setaside_damaged(const char *who, const char *name, int16_t folder) {
    char full[PATH_CHARS_MAX] = "";
    // The rename is tried only once the full path is known. If either step fails, the error says
    // nothing of a kept copy.
    const bool kept = path_toabsolutesystempath(folder, name, full) == QERR_NONE &&
                      std::rename(full, (std::string(full) + ".damaged").c_str()) == 0;
    if (kept)
        object_error(nullptr, "%s: \"%s\" could not be read; it is kept as \"%s.damaged\"", who,
                     name, name);
    else
        object_error(nullptr, "%s: \"%s\" could not be read", who, name);
}

} // namespace qor::history
