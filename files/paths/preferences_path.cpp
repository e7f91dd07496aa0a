/*
** files/paths/preferences_path.cpp
** Finding the preferences folder inside Application Support, making it
** and the folders above it when asked. Found again on every call, so a
** folder deleted while the program runs is made anew; and the named
** subfolders of a folder there.
*/
#include "files/paths/path_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/path.h"
#include "qor/preferences.h"

#include <cstring>

namespace qor {
namespace {

constexpr const char *kMaker = "Vantrell";
// The name the installation gives when the caller gives none. It has no
// resource file on this platform; the maker's name leads to the layout
// every installation shares.
constexpr const char *kInstalledName = kMaker;
constexpr const char *kLegacyName = "Qor 8 Preferences";

// The subfolder's id; with `create`, made when missing.
qerr subfolder(int16_t parent, const char *name, bool create, int16_t *id) {
    if (path_getpath(parent, name, id) == QERR_NONE)
        return QERR_NONE;
    if (!create)
        return QERR_GENERIC;
    return path_createfolder(parent, name, id);
}

} // namespace

qerr preferences_dopath(const char *name, qlong create, int16_t *path, qlong resource) {
    (void)resource; // the only list of names is the installation's own
    int16_t support = 0;
    auto find = paths_hooks().appsupportfolderpath;
    if (!find)
        return QERR_GENERIC;
    qerr err = find(&support);
    if (err != QERR_NONE || !support)
        return err != QERR_NONE ? err : qerr(QERR_GENERIC);
    const char *wanted = name && name[0] ? name : kInstalledName;
    if (std::strcmp(wanted, kLegacyName) == 0)
        wanted = kMaker;

    int16_t folder = 0;
    err = subfolder(support, wanted, create != 0, &folder);
    if (err != QERR_NONE && create && std::strcmp(wanted, kMaker) != 0) {
        wanted = kMaker;
        err = subfolder(support, wanted, true, &folder);
    }
    if (err != QERR_NONE)
        return err;
    if (std::strcmp(wanted, kMaker) != 0) {
        *path = folder;
        return QERR_NONE;
    }
    int16_t app = 0, settings = 0;
    if ((err = subfolder(folder, path_userqorfoldername(), create != 0, &app)) != QERR_NONE ||
        (err = subfolder(app, "Settings", create != 0, &settings)) != QERR_NONE)
        return err;
    *path = settings;
    return QERR_NONE;
}

} // namespace qor

extern "C" qerr preferences_path(const char *name, qlong create, int16_t *path) {
    if (!path)
        return QERR_GENERIC;
    *path = 0;
    return qor::preferences_dopath(name, create, path, 4013);
}

extern "C" qerr preferences_subpath(const char *name, int16_t folder, qlong create,
                                    int16_t *path) {
    if (!name || !*name || !path)
        return QERR_GENERIC;
    *path = 0;
    return qor::subfolder(folder, name, create != 0, path);
}
