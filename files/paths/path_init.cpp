/*
** files/paths/path_init.cpp
** The path layer's start-up: the application file, the folder table, the
** application and support folders, the default path and the names other
** modules reach the path layer by.
*/
#include "files/files_entries.h"
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "files/paths/paths_hooks.h"
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/startup.h"
#include "qor/symbol.h"

namespace {

bool g_standalone = false;

} // namespace

namespace qor {

bool path_standalone() { return g_standalone; }

} // namespace qor

using namespace qor;

extern "C" {

// Early start-up, before path_init.
void path_getappfileref() { path_readappfile(); }

void path_init() {
    remoteqorpathsync_initclass();
    gensym("addpath");
    gensym("removepath");
    gensym("<none>");
    // Other modules reach the temporary folder by name.
    gensym("##temppath##")->thing = reinterpret_cast<object *>(path_tempfolder);
    path_getboot();
    path_setexistingfile(nullptr, 0);
    path_allocate_internal(path_table_initial_slots, true);
    path_initknownfolders();
    if (const int16_t app = path_getapppath())
        path_setdefault(app, 0);
    g_standalone = single_check() != 0;
    path_findsupport();
    path_buildresources();
    path_getapppaths();
    path_publishlists();
    get_qorversion();
}

} // extern "C"
