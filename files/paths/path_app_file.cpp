/*
** files/paths/path_app_file.cpp
** The application file found from code that may run outside the
** application's own bundle. On this platform the code runs in the
** application's process, so the running executable is the answer
** (platform/README.md); a process whose executable cannot be read has none.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_object.h"
#include "platform/system/os_facts.h"
#include "qor/post.h"

#include <cstring>
#include <mutex>
#include <string>

namespace qor {
namespace {

std::mutex g_found_lock;
int16_t g_found_folder = 0;
std::string *const g_found_name = new std::string;

void forget() {
    std::lock_guard<std::mutex> guard(g_found_lock);
    g_found_folder = 0;
    g_found_name->clear();
}

PathObject not_found() {
    cpost("Could not locate the Qor executable. The Qor installation is probably broken.\n");
    forget();
    return PathObject();
}

} // namespace

PathObject path_juv_apppath_of(const std::string &executable) {
    PlatformRef file;
    if (executable.empty() || !platformref_make(executable, file) || file.folder)
        return not_found();
    const size_t slash = file.native.rfind('/');
    const std::string name = file.native.substr(slash + 1);
    PathObject folder;
    if (name.empty() ||
        pathobject_fromnative(&folder, slash == 0 ? "/" : file.native.substr(0, slash)) !=
            QERR_NONE ||
        !pathobject_genpath_dir(folder))
        return not_found();
    std::lock_guard<std::mutex> guard(g_found_lock);
    g_found_folder = folder.id;
    *g_found_name = name;
    return folder;
}

PathObject path_juv_apppath() { return path_juv_apppath_of(platform::executable_path()); }

} // namespace qor

using namespace qor;

extern "C" {

qerr path_juv_getapppath(char *name) {
    if (!name)
        return QERR_GENERIC;
    name[0] = 0;
    return edge(QERR_GENERIC, [&]() -> qerr {
        int16_t folder;
        std::string file;
        {
            std::lock_guard<std::mutex> guard(g_found_lock);
            folder = g_found_folder;
            file = *g_found_name;
        }
        if (!folder) {
            if (!path_juv_apppath().id)
                return QERR_GENERIC;
            std::lock_guard<std::mutex> guard(g_found_lock);
            folder = g_found_folder;
            file = *g_found_name;
        }
        return folder ? path_topathname(folder, file.c_str(), name) : qerr(QERR_GENERIC);
    });
}

} // extern "C"
