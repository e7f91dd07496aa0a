/*
** files/formats/filekind_icons.cpp
** The icons of kinds: "<kind>_icon.png" in the folder "fileicons" of the
** installation's "interfaces" folder, loaded on first request through the
** drawing layer and kept by the kind. The folder is looked for until it
** is found, then kept.
*/
#include "files/formats/filekind_internal.h"
#include "files/formats/formats_hooks.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"

#include <cstdio>

namespace {

int16_t s_icons_folder = 0;

bool icons_folder(int16_t *path) {
    if (!s_icons_folder) {
        int16_t interfaces = 0, icons = 0;
        if (path_sysnameinpath("interfaces", &interfaces) != QERR_NONE ||
            path_nameinpath("fileicons", interfaces, &icons) != QERR_NONE)
            return false;
        s_icons_folder = icons;
    }
    *path = s_icons_folder;
    return true;
}

t_jsurface *load(const char *file) {
    auto create = qor::formats_hooks().image_surface_create_referenced;
    int16_t folder = 0;
    if (!create || !icons_folder(&folder))
        return nullptr;
    return create(file, folder);
}

} // namespace

void qor::filekind_forgeticonsfolder() { s_icons_folder = 0; }

extern "C" {

void filekind_loadiconfile(t_filekind *kind) {
    if (kind && !kind->icon && kind->iconfile->name[0])
        kind->icon = load(kind->iconfile->name);
}

t_jsurface *filekind_nametoicon(symbol *kind) {
    if (t_filekind *x = filekind_find(kind)) {
        if (!x->iconfile->name[0])
            return nullptr;
        filekind_loadiconfile(x);
        auto reference = qor::formats_hooks().surface_reference;
        return x->icon && reference ? reference(x->icon) : nullptr;
    }
    char file[256];
    std::snprintf(file, sizeof file, "%s_icon.png", kind ? kind->name : "bogus");
    return load(file);
}

} // extern "C"
