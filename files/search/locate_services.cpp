/*
** files/search/locate_services.cpp
** What is built on the search: whether a file has moved, the extra
** folders of the work in progress, absolute names and "file://" URLs of
** found files, and the application object's search settings.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "files/paths/paths_hooks.h"
#include "files/search/locate_hooks.h"
#include "files/search/locate_internal.h"
#include "files/search/path_cache.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstring>
#include <string>

using namespace qor;

namespace {

std::atomic<bool> g_slow_search{false};

void slowsearch_message(object *, qlong on) { locatefile_setslowsearch(on); }
void enablepathcache_message(object *, qlong) {} // the cache is always on
qlong getenablepathcache_message(object *) { return 1; }
void dumppathcache_message(object *) { path_dumppathcache(); }

} // namespace

namespace qor {

void locate_addappmessages(qorclass *c) {
    class_addmethod(c, as_method(slowsearch_message), "useslowbutcompletesearching", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(enablepathcache_message), "enablepathcache", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(getenablepathcache_message), "getenablepathcache", ATOM_CANT, 0);
    class_addmethod(c, as_method(dumppathcache_message), "dumppathcache", 0);
}

} // namespace qor

extern "C" {

void locatefile_setslowsearch(qlong on) { g_slow_search.store(on != 0); }
qlong locatefile_getslowsearch(void) { return g_slow_search.load() ? 1 : 0; }

int16_t updatepath_pathhaschanged(const char *name, int16_t folder) {
    if (!name || !name[0] || std::strlen(name) >= PATH_CHARS_MAX)
        return 0;
    char now[PATH_CHARS_MAX];
    std::strcpy(now, name);
    int16_t where = 0;
    uint32_t type = 0;
    if (locatefile_extended_flags(now, &where, &type, nullptr, 0, LOCATEFILE_NO_COLLECTIVES) != 0)
        return 0;
    return std::strcmp(now, name) == 0 && where == folder ? 0 : where;
}

qlong path_getsearchpath_forcontext(qlong *count, int16_t **paths) {
    if (count)
        *count = 0;
    if (paths)
        *paths = nullptr;
    if (!count || !paths)
        return 0;
    auto current = paths_hooks().event_getproject;
    for (const eventcontext *c = eventcontext_get(); c; c = c->previous) {
        if (c->kind == EVENTCONTEXT_PASTE) {
            auto temppath = locate_hooks().collective_temppath;
            const int16_t folder = temppath && c->object ? temppath(c->object) : 0;
            if (!folder)
                continue;
            auto *array = static_cast<int16_t *>(sysmem_newptr(sizeof(int16_t)));
            if (!array)
                return 0;
            array[0] = folder;
            *paths = array;
            *count = 1;
            return 1;
        }
        void *project = current ? current(nullptr) : nullptr;
        if (project) {
            if (auto searchpath = locate_hooks().project_searchpath)
                searchpath(project, count, paths);
            if (!*paths)
                *count = 0;
            return *count;
        }
    }
    return 0;
}

qerr path_absolutepath(symbol **out, symbol *name, const uint32_t *typelist, int16_t count) {
    if (!out || !name || !name->name[0] || std::strlen(name->name) >= PATH_CHARS_MAX)
        return QERR_GENERIC;
    char found[PATH_CHARS_MAX];
    char full[PATH_CHARS_MAX];
    std::strcpy(found, name->name);
    int16_t folder = 0;
    uint32_t type = 0;
    if (locatefile_extended(found, &folder, &type, typelist, count) == 0) {
        if (path_topathname(folder, found, full) != 0)
            return QERR_GENERIC;
    } else if (nameinpath(name->name, &folder) == 0) {
        if (path_topathname(folder, "", full) != 0)
            return QERR_GENERIC;
    } else {
        char file[PATH_FILENAME_MAX];
        if (path_frompathname(name->name, &folder, file) != 0 ||
            path_nameconform(name->name, full, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE) != 0)
            return QERR_GENERIC;
    }
    *out = gensym(full);
    return QERR_NONE;
}

qerr path_tourl(const char *name, char *url) {
    if (!name || !url || !name[0] || std::strlen(name) >= PATH_CHARS_MAX)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        std::string text = name;
        size_t cut = text.find('#');
        if (cut == std::string::npos)
            cut = text.find('?');
        const std::string tail = cut == std::string::npos ? "" : text.substr(cut);
        text = text.substr(0, cut);
        char found[PATH_CHARS_MAX];
        std::strcpy(found, text.c_str());
        int16_t folder = 0;
        uint32_t type = 0;
        char full[PATH_CHARS_MAX], root[PATH_CHARS_MAX];
        if (!found[0] || locatefile_extended(found, &folder, &type, nullptr, 0) != 0 ||
            path_topathname(folder, found, full) != 0 ||
            path_nameconform(full, root, PATH_STYLE_SLASH, PATH_TYPE_ROOT) != 0)
            return QERR_GENERIC;
        std::string answer = "file://";
        for (const char *c = root; *c; ++c)
            if (*c == ' ')
                answer += "%20";
            else
                answer += *c;
        answer += tail;
        if (answer.size() >= PATH_CHARS_MAX)
            return QERR_GENERIC;
        std::strcpy(url, answer.c_str());
        return QERR_NONE;
    });
}

} // extern "C"
