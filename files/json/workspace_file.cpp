/*
** files/json/workspace_file.cpp
** Keeping the workspace across sessions: its data in "qorworkspace.json"
** in the preferences folder, written atomically, read back at start-up;
** a session mark that only a clean quit removes, so that a session that
** ended otherwise has its patchers restored.
*/
#include "files/json/workspace_file.h"
#include "files/json/json_file.h"
#include "files/handles/sysfile_atomic.h"

#include "runtime/workspace/workspace.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>

namespace qor {
namespace {

constexpr uint32_t kTextType = FOURCC('T', 'E', 'X', 'T');
constexpr int kAsideAttempts = 100;

bool settings_folder(int16_t *path) {
    return preferences_path(nullptr, 1, path) == QERR_NONE && *path;
}

// A file that could not be read keeps its bytes for the user, under the
// first free name beside it.
bool keep_aside(int16_t path, char *aside, size_t size) {
    for (int n = 1; n <= kAsideAttempts; ++n) {
        std::snprintf(aside, size, "qorworkspace.unreadable-%d.json", n);
        if (!path_exists(path, aside))
            return path_renamefile(kWorkspaceFileName, path, aside) == QERR_NONE;
    }
    return false;
}

dictionary *read_back(qorworkspace *ws, int16_t path) {
    if (!path_exists(path, kWorkspaceFileName))
        return nullptr;
    if (dictionary *d = json_readdictionary_file(kWorkspaceFileName, path))
        return d;
    char aside[64];
    if (keep_aside(path, aside, sizeof aside))
        object_error(reinterpret_cast<object *>(ws),
                     "%s could not be read: kept as %s; starting with an empty workspace",
                     kWorkspaceFileName, aside);
    else
        object_error(reinterpret_cast<object *>(ws),
                     "%s could not be read and could not be kept aside; starting with an "
                     "empty workspace",
                     kWorkspaceFileName);
    return nullptr;
}

void mark_session(int16_t path) {
    static const char text[] = "running\n";
    handle h = sysmem_newhandle(0);
    if (!h)
        return;
    if (sysmem_ptrandhand(text, h, static_cast<qlong>(std::strlen(text))) == QERR_NONE)
        sysfile_writetext_atomic(kWorkspaceSessionMark, path, kTextType, h, SYSFILE_TEXT_NATIVE);
    sysmem_freehandle(h);
}

} // namespace

qerr workspace_file_write(dictionary *d) {
    int16_t path = 0;
    if (!d || !settings_folder(&path))
        return QERR_GENERIC;
    return json_writedictionary_file(d, kWorkspaceFileName, path);
}

void workspace_file_endsession() {
    int16_t path = 0;
    if (settings_folder(&path) && path_exists(path, kWorkspaceSessionMark))
        path_deletefile(kWorkspaceSessionMark, path);
}

void workspace_file_startup() {
    qorworkspace *ws = qorworkspace_getglobal();
    int16_t path = 0;
    if (!ws || !settings_folder(&path))
        return;
    const bool unclean = path_exists(path, kWorkspaceSessionMark) != 0;
    qorworkspace_adopt(ws, read_back(ws, path), unclean);
    mark_session(path);
}

} // namespace qor
