/*
** files/search/search_path_startup.cpp
** The search path the installation gives at start-up: the support
** folder's resource folders, named like a package's folders, and the
** application folder; and the list heads and search functions published
** by name for plug-ins.
*/
#include "files/paths/path_internal.h"
#include "files/search/search_internal.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/symbol.h"

namespace {

// A package's search subfolders, in the order they are searched.
constexpr const char *kPackageFolders[] = {
    "devices",    "examples",   "extensions", "externals", "patchers", "help",    "interfaces",
    "java-classes", "jsextensions", "jsui",   "media",     "misc",     "docs",    "lessons",
    "clippings",  "javascript", "code",       "extras",    "tours",    "object-icons",
};

void publish(const char *name, void *what) { gensym(name)->thing = static_cast<object *>(what); }

} // namespace

namespace qor {

void path_getapppaths() {
    const int16_t app = path_getapppath();
    if (!app)
        return;
    const bool standalone = path_standalone();
    if (!path_isroot(app))
        path_build(path_searchlist(), app, standalone ? 0 : 1);
    if (!standalone)
        return;
    if (const int16_t resources = path_resourcespath()) {
        path_build(path_searchlist(), resources, 1);
        path_build(path_supportlist(), resources, 1);
    }
}

void path_buildresources() {
    const int16_t support = path_getsupportpath();
    if (!support)
        return;
    t_pathlink **list = path_searchlist();
    // The support folder stands for its package folders below; its other
    // subfolders are not searched.
    pathlink_add(list, support, support, 0);
    path_addtoskiplist(gensym("unibrowser"));
    path_skiplist_enable(true);
    for (const char *name : kPackageFolders) {
        int16_t sub = 0;
        if (path_getpath(support, name, &sub) != QERR_NONE || !sub)
            continue;
        pathlink_add(list, sub, support, support);
        path_eachdo(sub, pathlink_add, list, support);
    }
    path_skiplist_free();
}

void path_publishlists() {
    publish("__pathlist_search__", path_searchlist());
    publish("__pathlist_startup__", path_startuplist());
    publish("__pathlist_help__", path_helplist());
    publish("__pathlist_default__", path_defaultlist());
    publish("__locatefile_extended_flags__", reinterpret_cast<void *>(locatefile_extended_flags));
    publish("__path_getsearchpath_forcontext__", reinterpret_cast<void *>(path_getsearchpath_forcontext));
    // "__pref_resfile__" stays empty: there are no resource files here.
}

} // namespace qor
